// Opening a package that carries 256 MB of embedded files, against opening the same package
// without them, both as the runtime opens them (the entries stay in the file); the peak memory of
// both; and extracting a 256 MB embedded file against copying the same bytes with plain buffered
// reads and writes. All in one run, interleaved, medians of the rounds.
//
//   payload_read_bench [--megabytes N] [--rounds N] [--dir PATH]
//
// The packages are written once (in PATH, default the temporary folder). Each measurement runs in
// a child process of its own so that its peak resident memory is its own.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"

using namespace vyn::payload;
using Clock = std::chrono::steady_clock;
extern char** environ;

namespace {

constexpr size_t kMovieBytes = 4u << 20;  // the movie every form carries, held in memory when opened

// The package with one 4 MB movie and, when megabytes > 0, one embedded file of that size; the
// plain bytes of that file also go to plainPath, for the copy that extraction is measured against.
bool writePackage(const std::string& path, size_t megabytes, const std::string& plainPath) {
    ProjectSettings s;
    FormDefinition form;
    Bytes movie(kMovieBytes, 0);
    movie[0] = 'F', movie[1] = 'W', movie[2] = 'S', movie[3] = 9;
    form.movie = Blob::fromPlain(BlobKind::Movie, movie);
    s.forms.push_back(form);
    if (megabytes > 0) {
        std::mt19937 random(1);
        Bytes bytes(megabytes << 20);
        for (auto& b : bytes) b = uint8_t(random());
        if (!writeWholeFile(fromUtf8(plainPath), bytes.data(), bytes.size())) return false;
        FileEntry e;
        e.bytes = Blob::fromPlain(BlobKind::File, std::move(bytes));
        s.embeddedFiles.put(u"big.bin", std::move(e));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    FileOutput out(f);
    const Bytes image(64 << 10, 0x90);  // stands for the runtime image
    bool ok = out.write(image.data(), image.size()) && writePayload(out, s);
    return std::fclose(f) == 0 && ok;
}

enum Mode { kOpenFull, kOpenBare, kExtract, kCopy, kModes };
const char* const kModeFlags[kModes] = {"--open-full", "--open-bare", "--extract", "--copy"};

// One measurement, run in a fresh process: prints the seconds it took.
int runMeasurement(int mode, const std::string& dir) {
    const std::string full = dir + "/vyn-bench-full.exe", bare = dir + "/vyn-bench-bare.exe";
    const std::string plain = dir + "/vyn-bench-plain.bin", out = dir + "/vyn-bench-out.bin";
    const auto start = Clock::now();
    bool ok = false;
    if (mode == kOpenFull || mode == kOpenBare) {
        ProjectSettings s;
        ok = readPayload(fromUtf8(mode == kOpenFull ? full : bare), s, EntryStorage::LeftInPackage) && !s.forms.empty();
    } else if (mode == kExtract) {
        ProjectSettings s;
        ok = readPayload(fromUtf8(full), s, EntryStorage::LeftInPackage);
        s.embeddedFiles.extractFile(u"big.bin", fromUtf8(out));
    } else {
        std::FILE* in = std::fopen(plain.c_str(), "rb");
        std::FILE* to = std::fopen(out.c_str(), "wb");
        ok = in && to;
        std::vector<char> buffer(1 << 20);
        size_t n;
        while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            ok = std::fwrite(buffer.data(), 1, n, to) == n;
        if (in) std::fclose(in);
        if (to) ok = std::fclose(to) == 0 && ok;
    }
    std::printf("%.6f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return ok ? 0 : 1;
}

// Starts this program again for one measurement (a new process, so that its peak resident
// memory is its own); returns seconds and the child's peak resident kilobytes.
bool measure(const char* self, int mode, const std::string& path, double& seconds, long& peakKb) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return false;
    // posix_spawn starts the child without a copy of this process's pages, which fork would
    // count into the child's peak.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const char* modeFlag = kModeFlags[mode];
    char* const childArgs[] = {const_cast<char*>(self), const_cast<char*>(modeFlag), const_cast<char*>(path.c_str()),
                               nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, childArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return false;
    }
    close(pipeFd[1]);
    char text[64] = {};
    const ssize_t got = read(pipeFd[0], text, sizeof text - 1);
    close(pipeFd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    seconds = std::atof(text);
    peakKb = usage.ru_maxrss;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = 256;
    int rounds = 5;
    std::string dir = std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp");
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return writePackage(argv[2], std::stoul(argv[3]), argv[4]) ? 0 : 1;
    for (int mode = 0; mode < kModes; ++mode)
        if (argc == 3 && std::strcmp(argv[1], kModeFlags[mode]) == 0) return runMeasurement(mode, argv[2]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--megabytes" && i + 1 < argc) megabytes = std::stoul(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::stoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else {
            std::printf("usage: %s [--megabytes N] [--rounds N] [--dir PATH]\n", argv[0]);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // The packages are written by children too: a child's peak memory starts at its parent's, so
    // the parent must never hold a package itself.
    const std::string full = dir + "/vyn-bench-full.exe", bare = dir + "/vyn-bench-bare.exe";
    const std::string plain = dir + "/vyn-bench-plain.bin";
    const std::string megabyteText = std::to_string(megabytes);
    for (const auto& [path, size] : {std::pair<std::string, std::string>{full, megabyteText}, {bare, "0"}}) {
        char* const writerArgs[] = {argv[0],
                                    const_cast<char*>("--write"),
                                    const_cast<char*>(path.c_str()),
                                    const_cast<char*>(size.c_str()),
                                    const_cast<char*>(plain.c_str()),
                                    nullptr};
        pid_t writer = 0;
        int status = 0;
        if (posix_spawn(&writer, argv[0], nullptr, nullptr, writerArgs, environ) != 0 ||
            waitpid(writer, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const char* names[kModes] = {"open, 256 MB of embedded files", "open, the same without them",
                                 "extract the 256 MB file", "copy the same bytes (1 MB buffer)"};
    std::vector<double> seconds[kModes];
    long peak[kModes] = {};
    for (int r = 0; r < rounds; ++r) {  // interleaved, so that all see the same page cache
        for (int mode = 0; mode < kModes; ++mode) {
            double s;
            long kb;
            if (!measure(argv[0], mode, dir, s, kb)) return 1;
            seconds[mode].push_back(s);
            peak[mode] = std::max(peak[mode], kb);
        }
    }
    double median[kModes];
    std::printf("package: %zu MB embedded file, a %zu MB movie, %d rounds (medians)\n", megabytes, kMovieBytes >> 20,
                rounds);
    for (int mode = 0; mode < kModes; ++mode) {
        std::sort(seconds[mode].begin(), seconds[mode].end());
        median[mode] = seconds[mode][seconds[mode].size() / 2];
        std::printf("%-40s %.4f s, peak %.1f MB\n", names[mode], median[mode], peak[mode] / 1024.0);
    }
    std::printf("ratio open with / without the embedded files: %.2f (goal <= 1.2)\n",
                median[kOpenFull] / median[kOpenBare]);
    std::printf("peak memory of the open above the package without them: %+.1f MB (goal <= 16)\n",
                (peak[kOpenFull] - peak[kOpenBare]) / 1024.0);
    std::printf("ratio extract / plain copy: %.2f (goal <= 1.5)\n", median[kExtract] / median[kCopy]);
    if (!std::getenv("VYN_BENCH_KEEP"))
        for (const std::string& f : {full, bare, plain, dir + "/vyn-bench-out.bin"}) std::remove(f.c_str());
    return 0;
}
