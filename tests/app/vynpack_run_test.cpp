// vynpack run on Windows: the project packed into a temporary file, started with the arguments
// after --, its exit code handed back, the bridge trace of the run (with the player's trace
// beside it), and nothing left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "packaged_app_fixture.h"

namespace vyn::testing {
namespace {

class VynpackRun : public PackagedAppTest {
protected:
    VynpackRun() : PackagedAppTest("Run") {}

    // Runs vynpack run with the project of these settings and forms; its exit code, or nothing
    // when it did not end in time.
    std::optional<DWORD> run(const std::string& settings, const std::string& options) {
        const std::wstring project = dir_ + L"\\project.json";
        EXPECT_TRUE(writeFile(project, "{" + settings + "}"));
        const std::wstring command = L"\"" + hostPath(VYN_PACK_PATH) + L"\" run \"" + project + L"\" --runtime \"" +
                                     hostPath(VYN_RUNTIME_PATH) + L"\" " + widen(options);
        Process vynpack;
        if (!vynpack.start(command, dir_, {{L"TMP", temp_}, {L"TEMP", temp_}})) return std::nullopt;
        return vynpack.waitForExit(120000);
    }

    // Whatever vynpack or the runtime left in the temporary folder.
    std::vector<std::wstring> leftInTemp() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((temp_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
};

TEST_F(VynpackRun, RunsTheProjectWithItsArgumentsAndTracesTheBridge) {
    std::string script = "call vyn.hasEI\n";
    script += callLine("vyn.Application.getCMDParams", {"1"}) + "expect-reply \"\\\"alpha\\\"\"\n";
    script += callLine("vyn.Application.getCMDParams", {"2"}) + "expect-reply \"\\\"two words\\\"\"\n";
    script += callLine("vyn.Application.getSecureVar", {"licence"});
    // The movie passes the secret on; the trace must not show it there either.
    script += "call vyn.Application.settitle 0 \"<{tarn}>\\\"key ${reply}\\\"\"\n";
    script += callLine("vyn.Application.settitle", {"nobody"}, "9");
    script += callLine("vyn.Application.exitWithCode", {"7"});
    const std::string settings = R"("applicationTitle": "Run", "secureVariables": {"licence": "TOP-SECRET-42"},
        "forms": [)" + scriptedForm("main", script, R"("x": 40, "y": 40, "width": 240, "height": 160)") +
                                 "]";
    const std::wstring bridgeTrace = dir_ + L"\\bridge-trace.txt";
    ASSERT_EQ(run(settings, "--trace \"" + narrow(bridgeTrace) + "\" -- alpha \"two words\""), std::optional<DWORD>(7));

    const std::string bridge = readText(bridgeTrace);
    EXPECT_NE(bridge.find(R"("what":"command","form":0,"command":"vyn.hasEI","arguments":[],"reply":"000000")"),
              std::string::npos)
        << bridge;
    EXPECT_NE(bridge.find(R"("command":"vyn.Application.getCMDParams","arguments":["2"],"reply":"\"two words\"")"),
              std::string::npos)
        << bridge;
    EXPECT_NE(bridge.find(
                  R"j("command":"vyn.Application.getSecureVar","arguments":["licence"],"reply":"(secure variable)")j"),
              std::string::npos)
        << bridge;
    EXPECT_NE(bridge.find(R"j("arguments":["key (secure variable licence)"])j"), std::string::npos) << bridge;
    EXPECT_NE(bridge.find(R"("what":"refused","form":9,"command":"vyn.Application.settitle")"), std::string::npos)
        << bridge;
    EXPECT_NE(bridge.find(R"("what":"delivered","form":0)"), std::string::npos) << "events into the movie: " << bridge;
    EXPECT_EQ(bridge.find("TOP-SECRET-42"), std::string::npos) << bridge;

    const std::string player = readText(dir_ + L"\\bridge-trace.player.txt");
    EXPECT_NE(player.find("FlashCall"), std::string::npos) << "the player's trace lies beside the bridge's";
    EXPECT_EQ(player.find("ScriptFail"), std::string::npos) << player;
    EXPECT_EQ(leftInTemp(), std::vector<std::wstring>{}) << "the package and the workspace are gone";
}

// A start that fails ends the application with -1, which vynpack hands back whole on Windows.
TEST_F(VynpackRun, AFailedStartComesBackAsMinusOne) {
    const std::string settings = R"("forms": [{"movie": ")" + escaped(dir_ + L"\\main.swf") +
                                 R"("}], "playerControl": ")" + escaped(hostPath(VYN_LIBRARY_FIXTURE)) + R"(")";
    ASSERT_TRUE(writeFile(dir_ + L"\\main.swf", scriptedMovie("")));
    EXPECT_EQ(run(settings, ""), std::optional<DWORD>(0xFFFFFFFF));
    EXPECT_EQ(leftInTemp(), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace vyn::testing
