// A packaged application whose runtime carries another player control than the stand-in: the
// probe, packed with vynpack and started as a process. The probe's record shows what the runtime
// did with it from activation to tear-down, and that its flash calls (a movie's handshake) were
// answered by the runtime inside the event. A runtime whose player control is damaged or
// missing fails at start-up with -1 and shows no window.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process_driver.h"

namespace {

using vyn::testing::Process;

constexpr DWORD kWaitMs = 60000;
constexpr DWORD kStartFailed = static_cast<DWORD>(-1);

std::wstring wide(const char* text) { return std::wstring(text, text + strlen(text)); }

std::wstring hostPath(const char* path) {
    std::wstring text = wide(path);
    for (auto& c : text) c = c == L'/' ? L'\\' : c;
    return text;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string readFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

// The visible form window of a process.
struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK findFormWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64];
    if (owner == search->process && IsWindowVisible(window) && GetClassNameW(window, name, 64) &&
        wcscmp(name, L"VYNTARN3WINDOW") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND mainWindowOf(DWORD process) {
    WindowSearch search{process, nullptr};
    EnumWindows(findFormWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs a command line in a directory with extra environment variables; while it runs, act is
// called now and then with its process id until it answers true. The exit code, or nothing when
// the process did not end in time (it is then killed).
std::optional<DWORD> run(const std::wstring& commandLine, const std::wstring& directory,
                         const std::map<std::wstring, std::wstring>& variables = {},
                         const std::function<bool(DWORD)>& act = nullptr) {
    Process process;  // killed, when still running, as it goes
    if (!process.start(commandLine, directory, variables)) return std::nullopt;
    const DWORD start = GetTickCount();
    bool acted = !act;
    while (!acted && GetTickCount() - start < kWaitMs && WaitForSingleObject(process.handle(), 50) == WAIT_TIMEOUT)
        acted = act(process.id());
    return process.waitForExit(kWaitMs);
}

class PackagedProbe : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::wstring(temp) + L"vyn-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + wide(info->name());
        CreateDirectoryW(dir_.c_str(), nullptr);
        temp_ = dir_ + L"\\temp";
        CreateDirectoryW(temp_.c_str(), nullptr);
        const std::string movie = readFile(hostPath(PROBE_MOVIE_FILE));
        ASSERT_FALSE(movie.empty());
        ASSERT_TRUE(writeFile(dir_ + L"\\probe.swf", movie));
        ASSERT_TRUE(writeFile(dir_ + L"\\project.json", R"({"applicationTitle": "Probe", "showInTaskbar": true,
            "forms": [{"name": "main", "title": "Probe", "width": 240, "height": 160,
                       "visibleAtStart": true, "movie": "probe.swf"}]})"));
    }
    void TearDown() override {
        for (const wchar_t* name : {L"\\record.txt", L"\\app.exe", L"\\probe.swf", L"\\project.json"})
            DeleteFileW((dir_ + name).c_str());
        RemoveDirectoryW(temp_.c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    // Packs the project with a runtime; the package's path.
    std::wstring pack(const char* runtime) {
        const std::wstring package = dir_ + L"\\app.exe";
        const std::wstring command = L"\"" + hostPath(PACK_TOOL) + L"\" build \"" + dir_ +
                                     L"\\project.json\" --runtime \"" + hostPath(runtime) + L"\" -o \"" + package +
                                     L"\"";
        EXPECT_EQ(run(command, dir_), std::optional<DWORD>(0));
        return package;
    }
    // Starts the package; once untilRecorded (when given) appears in the probe's record, the main
    // form is closed as a user would. The exit code, or nothing when the process did not end.
    std::optional<DWORD> start(const std::wstring& package, const std::string& untilRecorded = "") {
        return run(
            L"\"" + package + L"\"", dir_,
            {{L"TMP", temp_}, {L"TEMP", temp_}, {L"PROBE_CONTROL_RECORD", dir_ + L"\\record.txt"}}, [&](DWORD process) {
                if (untilRecorded.empty() || readFile(dir_ + L"\\record.txt").find(untilRecorded) == std::string::npos)
                    return false;
                HWND main = mainWindowOf(process);
                return main && PostMessageW(main, WM_CLOSE, 0, 0);
            });
    }
    // The record of the probe instance that was activated, without process id and number.
    std::vector<std::string> playerRecord() const {
        std::vector<std::string> all;
        for (const std::string& line : lines(readFile(dir_ + L"\\record.txt")))
            all.push_back(line.substr(line.find('\t') + 1));
        std::string player;
        for (const std::string& line : all)
            if (line.find("\tActivated\t") != std::string::npos) player = line.substr(0, line.find('\t'));
        std::vector<std::string> found;
        for (const std::string& line : all) {
            if (player.empty() || line.compare(0, player.size() + 1, player + "\t") != 0) continue;
            const std::string what = line.substr(player.size() + 1);
            if (what.rfind("Message\t", 0) == 0 || what == "Focus" || what.rfind("TranslateAccelerator\t", 0) == 0)
                continue;
            found.push_back(what);
        }
        return found;
    }

    std::wstring dir_, temp_;
};

TEST_F(PackagedProbe, TheRuntimePlaysAPackageCarryingAnotherPlayerControl) {
    const std::wstring package = pack(RUNTIME_WITH_PROBE);
    // Once the movie's handshake is answered, the user closes the application.
    EXPECT_EQ(start(package, "\tReply\tvyn.flash9ready\t"), std::optional<DWORD>(0));
    const std::vector<std::string> record = playerRecord();
    ASSERT_FALSE(record.empty()) << "the probe was never activated";

    // The container's part, compared whole; the replies are checked apart, and the events the
    // runtime delivers into the movie (variables set, functions called) are the forms' business.
    std::vector<std::string> got;
    std::vector<std::string> replies;
    bool baseSet = false;
    for (const std::string& line : record) {
        if (line.rfind("Reply\t", 0) == 0) replies.push_back(line);
        else if (line.rfind("put_Base\t", 0) == 0) baseSet = true;
        else if (line.rfind("SetReturnValue\t", 0) != 0 && line.rfind("SetVariable\t", 0) != 0 &&
                 line.rfind("CallFunction\t", 0) != 0)
            got.push_back(line);
    }
    EXPECT_TRUE(baseSet) << "a movie from memory gets the current directory as its base";
    const std::string size = std::to_string(readFile(dir_ + L"\\probe.swf").size());
    const std::vector<std::string> expected = {
        "Created",
        "SetClientSite",
        "InitNew",
        "put_WMode\topaque",
        "Advise",
        "DoVerb\t-5",
        "Activated\twindowed\t240x160",
        "InitNew",
        "Load\t" + size + "\tFWS\tv10",
        "put_Scale\tNoScale",
        "FlashCall\tvyn.hasEI",
        "FlashCall\tvyn.flash9ready",
        "Unadvise",
        "InPlaceDeactivate",
        "Close",
        "SetClientSite\tnull",
        "Destroyed",
    };
    EXPECT_EQ(got, expected);
    ASSERT_EQ(replies.size(), 2u);
    for (const std::string& reply : replies) {
        EXPECT_NE(reply.find("\t<string>"), std::string::npos) << reply << ": answered inside the event";
    }
    const std::string text = readFile(dir_ + L"\\record.txt");
    EXPECT_EQ(text.find("VIOLATION"), std::string::npos) << text;
    EXPECT_EQ(text.find("\tUnused\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("\tInvoke\t"), std::string::npos) << text;
}

TEST_F(PackagedProbe, StartUpFailsWithMinusOneWhenThePlayerControlIsDamagedOrMissing) {
    for (const char* runtime : {RUNTIME_WITH_DAMAGED_PLAYER, RUNTIME_WITHOUT_PLAYER}) {
        SCOPED_TRACE(runtime);
        const std::wstring package = pack(runtime);
        EXPECT_EQ(start(package), std::optional<DWORD>(kStartFailed));
        // Nothing of the start stays behind: no workspace in the temporary directory.
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((temp_ + L"\\wrd*.~lk").c_str(), &entry);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        DeleteFileW(package.c_str());
    }
}

}  // namespace
