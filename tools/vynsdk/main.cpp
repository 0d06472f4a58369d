// vynsdk: writes the C table of the form operations (src/sdk/form_operations_c.h) from the list
// of the form interface's operations, or checks that a file holds exactly what it would write.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "c_table.h"

namespace {

const char kHelp[] =
    "Usage: vynsdk [--out FILE | --check FILE]\n"
    "\n"
    "Writes the C table of the form operations for the C-level extension interface from the list of\n"
    "the form interface's operations (src/sdk/form_operations.h): one function pointer per slot, in\n"
    "slot order, with texts as pointer and length and every number and flag as a 32-bit integer.\n"
    "Without an option the header goes to standard output.\n"
    "\n"
    "  --out FILE    write the header to FILE (src/sdk/form_operations_c.h)\n"
    "  --check FILE  write nothing; exit 1 when FILE differs from what --out would write\n"
    "  -h, --help    this text\n"
    "\n"
    "Exit status: 0 when done (or when FILE is up to date), 1 when writing failed or FILE differs,\n"
    "2 on a usage error.\n";

// Returns the exit status as well, so that main can report the mistake and leave in one statement.
int usage(const std::string& message) {
    std::fprintf(stderr, "vynsdk: %s\n(run vynsdk --help for usage)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The header is built before the options are read, since printing, writing and checking all
    // use this same text.
    const std::string header = vyn::sdkgen::formOperationsHeader();
    if (argc == 1) {
        std::fwrite(header.data(), 1, header.size(), stdout);
        return 0;
    }
    const std::string option = argv[1];
    if (option == "-h" || option == "--help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // The name is tested before the argument count, so a mistyped option is reported as unknown
    // even when no file follows it.
    if (option != "--out" && option != "--check") return usage("unknown option " + option);
    if (argc != 3) return usage(option + " takes one file");
    const std::string path = argv[2];
    if (option == "--out") {
        // Binary mode keeps the line ends as "\n" on Windows too, so the file has the same bytes
        // on every host.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << header;
        // Closing flushes what is still buffered, so the test below also catches a write that
        // fails only then, as on a full disk.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vynsdk: %s: cannot write the file\n", path.c_str());
            return 1;
        }
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream present;
    present << in.rdbuf();
    // A file that could not be opened counts as different, and so does an empty one. The
    // comparison is byte for byte, so a copy with "\r\n" line ends fails as well.
    if (!in || present.str() != header) {
        std::fprintf(stderr, "vynsdk: %s differs from what the list of form operations gives now; run vynsdk --out %s\n",
                     path.c_str(), path.c_str());
        return 1;
    }
    return 0;
}
