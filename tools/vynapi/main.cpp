// vynapi: writes the API reference of the scripting interface (Markdown pages and their JSON form)
// from the runtime's own tables, or checks that a folder holds exactly what it would write.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "reference.h"

namespace {

namespace fs = std::filesystem;

// Builds the whole reference in memory as a map from file name to content, then either writes that
// map to a folder or compares the folder with it. Both modes take the same map, so a folder just
// written passes the check as long as the tables stay the same. Command line mistakes end in usage
// with status 2, while write and check return 0 or 1, which main hands on as the exit status.
const char kHelp[] =
    "Usage: vynapi --out DIR\n"
    "       vynapi --check DIR\n"
    "\n"
    "Writes the API reference of the vyn scripting interface from the runtime's own tables: the\n"
    "methods of the built-in modules, the events, and the classes of the class descriptor. DIR gets\n"
    "README.md (the index, with the shape of the JSON), one page per module, events.md, classes.md\n"
    "and vyn-api.json.\n"
    "\n"
    "  --out DIR     write the files into DIR (made when missing); other files there are left alone\n"
    "  --check DIR   write nothing; exit 1 and name each file of DIR that differs from what --out\n"
    "                would write, is missing, or would not be written at all (a stale page)\n"
    "  -h, --help    this text\n"
    "\n"
    "Exit status: 0 when done (or when DIR is up to date), 1 when writing failed or DIR differs,\n"
    "2 on a usage error.\n";

int usage(const std::string& message) {
    std::fprintf(stderr, "vynapi: %s\n(run vynapi --help for usage)\n", message.c_str());
    return 2;
}

// False only when the file cannot be opened, and content is then left untouched. An empty file
// gives true with an empty text, so check reports it as different, not as missing.
bool readFile(const fs::path& path, std::string& content) {
    // Binary on both the reading and the writing side keeps line ends untranslated, so the
    // comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

// Stops at the first file that fails; those written before it stay in the folder.
int write(const fs::path& dir, const std::map<std::string, std::string>& files) {
    std::error_code error;
    // The error is not looked at here: without the folder, opening the first file fails and is
    // reported below.
    fs::create_directories(dir, error);
    for (const auto& [name, content] : files) {
        const fs::path path = dir / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        // Closing flushes what is still buffered, so the test after it also catches a write that
        // fails this late, such as on a full disk.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vynapi: %s: cannot write the file\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}

// Collects every difference before reporting, so one run names them all.
int check(const fs::path& dir, const std::map<std::string, std::string>& files) {
    std::vector<std::string> problems;
    for (const auto& [name, content] : files) {
        std::string present;
        if (!readFile(dir / name, present)) problems.push_back(name + ": missing");
        else if (present != content) problems.push_back(name + ": differs from what the tables give now");
    }
    // The reverse direction finds files that the map does not name. Only the top level is listed,
    // and subfolders are passed over.
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && files.count(it->path().filename().string()) == 0)
            problems.push_back(it->path().filename().string() + ": not written by vynapi any more (remove it)");
    // A folder that does not exist ends up here too, after each expected file was noted as
    // missing.
    if (error) problems.push_back("cannot list the folder: " + error.message());
    if (problems.empty()) return 0;
    for (const std::string& problem : problems)
        std::fprintf(stderr, "vynapi: %s/%s\n", dir.string().c_str(), problem.c_str());
    std::fprintf(stderr, "vynapi: the reference is out of date; write it again with: vynapi --out %s\n",
                 dir.string().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help wins wherever it stands, even in place of the folder: --out --help prints the text and
    // writes nothing.
    for (const std::string& arg : args)
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    if (args.size() != 2) return usage(args.empty() ? "no command given" : "expected --out DIR or --check DIR");
    const std::map<std::string, std::string> files = vyn::apidoc::referenceFiles();
    if (args[0] == "--out") return write(args[1], files);
    if (args[0] == "--check") return check(args[1], files);
    return usage("unknown option " + args[0]);
}
