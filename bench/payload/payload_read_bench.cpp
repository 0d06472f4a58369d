// Reading a packaged file that carries 256 MB of embedded files, against a plain sequential read
// of the same file in the same run, and the reader's peak memory.
//
//   payload_read_bench [--megabytes N] [--rounds N] [--file PATH]
//
// The package is written once (to PATH, default in the temporary folder). Each measurement runs
// in a child process of its own so that its peak resident memory is its own.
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

bool writePackage(const std::string& path, size_t megabytes) {
    ProjectSettings s;
    FormDefinition form;
    form.movie = Blob::fromPlain(BlobKind::Movie, Bytes{'F', 'W', 'S', 9, 0, 0, 0, 0});
    s.forms.push_back(form);
    std::mt19937 random(1);
    const size_t fileSize = 4u << 20;  // 4 MB per embedded file
    for (size_t i = 0; i * fileSize < megabytes << 20; ++i) {
        Bytes bytes(fileSize);
        for (auto& b : bytes) b = uint8_t(random());
        FileEntry e;
        e.bytes = Blob::fromPlain(BlobKind::File, bytes);
        s.embeddedFiles.put(fromUtf8("file" + std::to_string(i) + ".bin"), std::move(e));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    FileOutput out(f);
    const Bytes image(64 << 10, 0x90);  // stands for the runtime image
    bool ok = out.write(image.data(), image.size()) && writePayload(out, s);
    return std::fclose(f) == 0 && ok;
}

// One measurement, run in a fresh process: prints the seconds it took.
int runMeasurement(int mode, const std::string& path) {
    const auto start = Clock::now();
    bool ok;
    if (mode == 2) {
        // Plain read into one buffer of the file's size: what holding every byte costs at least.
        std::vector<uint8_t> all;
        ok = readWholeFile(fromUtf8(path), all) && !all.empty();
    } else if (mode == 1) {
        ProjectSettings s;
        ok = readPayload(fromUtf8(path), s) && !s.embeddedFiles.entries().empty();
    } else {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ok = f != nullptr;
        std::vector<char> buffer(1 << 20);
        size_t total = 0, n;
        while (f && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        if (f) std::fclose(f);
        ok = ok && total > 0;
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
    const char* modeFlag = mode == 1 ? "--measure-reader" : mode == 2 ? "--measure-whole" : "--measure-plain";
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
    std::string path =
        (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) + "/vyn-payload-bench.exe";
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) return writePackage(argv[2], std::stoul(argv[3])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--measure-plain") == 0) return runMeasurement(0, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--measure-reader") == 0) return runMeasurement(1, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--measure-whole") == 0) return runMeasurement(2, argv[2]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--megabytes" && i + 1 < argc) megabytes = std::stoul(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::stoi(argv[++i]);
        else if (a == "--file" && i + 1 < argc) path = argv[++i];
        else {
            std::printf("usage: %s [--megabytes N] [--rounds N] [--file PATH]\n", argv[0]);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // The package is written by a child too: a child's peak memory starts at its parent's, so
    // the parent must never hold the package itself.
    const std::string megabyteText = std::to_string(megabytes);
    char* const writerArgs[] = {argv[0], const_cast<char*>("--write"), const_cast<char*>(path.c_str()),
                                const_cast<char*>(megabyteText.c_str()), nullptr};
    pid_t writer = 0;
    int status = 0;
    if (posix_spawn(&writer, argv[0], nullptr, nullptr, writerArgs, environ) != 0 || waitpid(writer, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const char* names[3] = {"plain sequential read (1 MB buffer)", "payload reader",
                            "plain read into one whole-file buffer"};
    std::vector<double> seconds[3];
    long peak[3] = {};
    for (int r = 0; r < rounds; ++r) {  // interleaved, so that all see the same page cache
        for (int mode = 0; mode < 3; ++mode) {
            double s;
            long kb;
            if (!measure(argv[0], mode, path, s, kb)) return 1;
            seconds[mode].push_back(s);
            peak[mode] = std::max(peak[mode], kb);
        }
    }
    double median[3];
    std::printf("package: %zu MB of embedded files, %d rounds (medians)\n", megabytes, rounds);
    for (int mode = 0; mode < 3; ++mode) {
        std::sort(seconds[mode].begin(), seconds[mode].end());
        median[mode] = seconds[mode][seconds[mode].size() / 2];
        std::printf("%-40s %.3f s, peak %ld MB\n", names[mode], median[mode], peak[mode] / 1024);
    }
    std::printf("ratio reader / plain sequential read: %.2f\n", median[1] / median[0]);
    std::printf("ratio reader / whole-file read:       %.2f\n", median[1] / median[2]);
    if (!std::getenv("VYN_BENCH_KEEP")) std::remove(path.c_str());
    return 0;
}
