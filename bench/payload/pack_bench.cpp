// Packing a project that embeds 256 MB of files with vynpack, against copying the package's
// bytes with cp, in the same run.
//
//   pack_bench [--megabytes N] [--rounds N] [--dir PATH]
//
// The project's files are written once into PATH (default in the temporary folder). Each round
// packs the project (the runtime's resources rewritten: title, version, icon) into a new file,
// then copies that file with cp; both are separate processes started the same way. The median
// of the rounds is reported, and their ratio.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
extern char** environ;

namespace {

bool writeFile(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The project: embedded files of 4 MB of random bytes each, one form, and the keys that make
// vynpack rewrite the runtime's resources.
bool writeProject(const fs::path& dir, size_t megabytes) {
    fs::create_directories(dir / "files");
    std::mt19937 random(1);
    std::string files;
    const size_t fileSize = 4u << 20;
    for (size_t i = 0; i * fileSize < (megabytes << 20); ++i) {
        std::vector<char> bytes(fileSize);
        for (auto& b : bytes) b = char(random());
        const std::string name = "file" + std::to_string(i) + ".bin";
        if (!writeFile(dir / "files" / name, bytes)) return false;
        files += (files.empty() ? "" : ", ") + std::string("\"") + name + "\": \"files/" + name + "\"";
    }
    const std::string movie("FWS\x09\x0f\0\0\0\0\0\x0c\x01\0\0\0", 15);
    if (!writeFile(dir / "main.swf", std::vector<char>(movie.begin(), movie.end()))) return false;
    std::ofstream project(dir / "project.json");
    project << R"({"applicationTitle": "Benchmark", "fileVersion": "1.0.0.1", "companyName": "Bench",
  "icon": ")"
            << VYN_PE_FIXTURES << R"(/fixture.ico",
  "forms": [{"name": "main", "movie": "main.swf"}],
  "embeddedFiles": {)"
            << files << "}}\n";
    return bool(project);
}

// Runs a program to its end; seconds taken, or a negative number when it failed.
double run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = 256;
    int rounds = 5;
    fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "vyn-pack-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--megabytes" && i + 1 < argc) megabytes = std::stoul(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::stoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else {
            std::printf("usage: %s [--megabytes N] [--rounds N] [--dir PATH]\n", argv[0]);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    if (!fs::exists(dir / "project.json") && !writeProject(dir, megabytes)) {
        std::fprintf(stderr, "cannot write the project into %s\n", dir.c_str());
        return 1;
    }
    const std::string package = (dir / "app.exe").string(), copy = (dir / "copy.exe").string();
    std::vector<double> packing, copying;
    for (int round = 0; round <= rounds; ++round) {
        fs::remove(package);
        fs::remove(copy);
        const double packed = run({VYNPACK_PATH, "build", (dir / "project.json").string(), "--runtime",
                                   std::string(VYN_PE_FIXTURES) + "/fixture-x86_64.pe", "-o", package});
        const double copied = run({"cp", package, copy});
        if (packed < 0 || copied < 0) {
            std::fprintf(stderr, "round %d failed (vynpack %s, cp %s)\n", round, packed < 0 ? "failed" : "ok",
                         copied < 0 ? "failed" : "ok");
            return 1;
        }
        if (round == 0) continue;  // warms the page cache for both
        packing.push_back(packed);
        copying.push_back(copied);
    }
    const double size = double(fs::file_size(package)) / (1 << 20);
    const double pack = median(packing), cp = median(copying);
    std::printf("package of %.0f MB, median of %d rounds\n", size, rounds);
    std::printf("  vynpack build: %.3f s (%.0f MB/s)\n", pack, size / pack);
    std::printf("  cp of the package: %.3f s (%.0f MB/s)\n", cp, size / cp);
    std::printf("ratio vynpack / cp: %.2f\n", pack / cp);
    fs::remove(package);
    fs::remove(copy);
    return 0;
}
