// Packaged applications for the end-to-end tests: each test gets a folder of its own (with its own
// temporary folder, so that workspaces of tests running side by side stay apart), forms whose
// movies are scripts for the stand-in player, and the project packed with vynpack and started
// as a process with the player's trace switched on.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "process_driver.h"
#include "scripted_movie.h"
#include "test_files.h"
#include "util/shell.h"

namespace vyn::testing {

inline std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
inline std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A path written inside a JSON string or a quoted word of a movie script: backslashes doubled.
inline std::string escaped(const std::wstring& path) {
    std::string out;
    for (char c : narrow(path)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// A call of a module method from form 0 with text arguments, as a line of a movie script.
inline std::string callLine(const std::string& command, const std::vector<std::string>& arguments,
                            const std::string& form = "0") {
    std::string text = "\"<{tarn}>";
    for (size_t i = 0; i < arguments.size(); ++i) text += (i ? "," : "") + std::string("\\\"") + arguments[i] + "\\\"";
    return "call " + command + " " + form + " " + text + "\"\n";
}

class PackagedAppTest : public ::testing::Test {
protected:
    // The application's title; forms are captioned "<title> <form name>".
    explicit PackagedAppTest(std::string title) : title_(std::move(title)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = util::tempDirectory() + L"vyn-" + widen(title_) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               widen(info->name());
        CreateDirectoryW(dir_.c_str(), nullptr);
        temp_ = dir_ + L"\\temp";
        CreateDirectoryW(temp_.c_str(), nullptr);
    }
    void TearDown() override { util::deleteTree(dir_); }

    // A form definition whose movie is a script for the stand-in player; `geometry` holds the
    // position and size keys.
    std::string scriptedForm(const std::string& name, const std::string& script, const std::string& geometry) {
        const std::wstring movie = dir_ + L"\\" + widen(name) + L".swf";
        EXPECT_TRUE(writeFile(movie, scriptedMovie(script)));
        return R"({"name": ")" + name + R"(", "title": ")" + title_ + " " + name + R"(", )" + geometry +
               R"(, "visibleAtStart": true, "movie": ")" + escaped(movie) + R"("})";
    }

    // Packs a project of these forms, with further settings ahead of them ("key": value, ...),
    // and starts it with extra command-line arguments and environment variables.
    bool start(Process& app, const std::string& forms, const std::string& moreSettings = "",
               const std::wstring& arguments = L"", std::map<std::wstring, std::wstring> variables = {}) {
        const std::wstring project = dir_ + L"\\project.json";
        EXPECT_TRUE(writeFile(
            project, R"({"applicationTitle": ")" + title_ + R"(", )" + moreSettings + R"("forms": [)" + forms + "]}"));
        const std::wstring exe = dir_ + L"\\" + exeName_;
        const std::wstring command = L"\"" + hostPath(VYN_PACK_PATH) + L"\" build \"" + project + L"\" --runtime \"" +
                                     hostPath(VYN_RUNTIME_PATH) + L"\" -o \"" + exe + L"\"";
        Process packer;
        if (!packer.start(command, dir_) || packer.waitForExit(60000) != std::optional<DWORD>(0)) return false;
        variables[L"TMP"] = temp_;
        variables[L"TEMP"] = temp_;
        variables[L"VYN_PLAYER_TRACE"] = tracePath();
        return app.start(L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments), dir_, variables);
    }

    std::wstring tracePath() const { return dir_ + L"\\trace.txt"; }
    std::string trace() const { return readText(tracePath()); }

    const std::string title_;
    std::wstring exeName_ = L"app.exe";  // the package's file name in dir_
    std::wstring dir_;
    std::wstring temp_;
};

}  // namespace vyn::testing
