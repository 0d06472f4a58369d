// Packaged applications, packed with vynpack and started as processes, whose runtime carries
// either player control: the project's own stand-in (the shipped runtime) or the probe, which
// forgives nothing. The container's path end to end with both: activation, the movie's
// handshake, its calls and the runtime's events into it, the resources it asks for, a form closed
// while its movie's call is still under way, and the tear-down. The probe's record also shows
// what the runtime did with it from activation to tear-down, and what a windowless control learns
// of its focus. A runtime whose player control is damaged or missing fails at start-up with -1.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process_driver.h"
#include "scripted_movie.h"
#include "window_driver.h"

namespace {

using vyn::testing::className;
using vyn::testing::Process;
using vyn::testing::topLevelWindows;
using vyn::testing::waitForWindow;
using vyn::testing::windowText;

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

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The visible form window of a process with that caption, or its first one.
HWND formWindowOf(DWORD process, const wchar_t* caption = nullptr) {
    for (HWND window : topLevelWindows(process, L"VYNTARN3WINDOW", true))
        if (!caption || windowText(window) == caption) return window;
    return nullptr;
}

// Runs a command line in a directory with extra environment variables; while it runs, act is
// called now and then with the process until it answers true. The exit code, or nothing when
// the process did not end in time (it is then killed).
std::optional<DWORD> run(const std::wstring& commandLine, const std::wstring& directory,
                         const std::map<std::wstring, std::wstring>& variables = {},
                         const std::function<bool(Process&)>& act = nullptr) {
    Process process;  // killed, when still running, as it goes
    if (!process.start(commandLine, directory, variables)) return std::nullopt;
    const DWORD start = GetTickCount();
    bool acted = !act;
    while (!acted && GetTickCount() - start < kWaitMs && WaitForSingleObject(process.handle(), 50) == WAIT_TIMEOUT)
        acted = act(process);
    return process.waitForExit(kWaitMs);
}

// Waits, within the run's time, until the condition holds.
bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// A project folder of its own for each test, with its own temporary folder.
class PackagedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::wstring name = wide(info->name());
        for (auto& c : name) c = c == L'/' ? L'-' : c;
        dir_ = std::wstring(temp) + L"vyn-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
        CreateDirectoryW(dir_.c_str(), nullptr);
        temp_ = dir_ + L"\\temp";
        CreateDirectoryW(temp_.c_str(), nullptr);
    }
    void TearDown() override {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((dir_ + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do DeleteFileW((dir_ + L"\\" + entry.cFileName).c_str());
            while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryW(temp_.c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    // Packs the project with a runtime; the package's path.
    std::wstring pack(const char* runtime, const std::string& project) {
        EXPECT_TRUE(writeFile(dir_ + L"\\project.json", project));
        const std::wstring package = dir_ + L"\\app.exe";
        const std::wstring command = L"\"" + hostPath(PACK_TOOL) + L"\" build \"" + dir_ +
                                     L"\\project.json\" --runtime \"" + hostPath(runtime) + L"\" -o \"" + package +
                                     L"\"";
        EXPECT_EQ(run(command, dir_), std::optional<DWORD>(0));
        return package;
    }
    std::optional<DWORD> start(const std::wstring& package, std::map<std::wstring, std::wstring> variables,
                               const std::function<bool(Process&)>& act) {
        variables[L"TMP"] = temp_;
        variables[L"TEMP"] = temp_;
        return run(L"\"" + package + L"\"", dir_, variables, act);
    }

    std::wstring dir_, temp_;
};

// ----- Either control ------------------------------------------------------------------------------

// What one form's movie does once it is loaded, told to either control in its own way, and what
// it got, read back from that control's record in one shape.
class PackagedMovies {
public:
    virtual ~PackagedMovies() = default;
    virtual const char* runtime() const = 0;
    // Steps of the movie of the form whose player is the n-th made (1 for the main form).
    virtual void call(int player, const std::string& function, const std::vector<std::string>& arguments) = 0;
    virtual void fetch(int player, const std::string& url) = 0;
    // Once an event whose handler call starts with the text reaches the movie, it makes the call.
    virtual void onEvent(int player, const std::string& event, const std::string& function,
                         const std::vector<std::string>& arguments) = 0;
    // Writes the movies (and whatever else the control reads) into the folder; the form's
    // "movie" value of each player.
    virtual std::map<int, std::string> write(const std::wstring& folder) = 0;
    virtual std::map<std::wstring, std::wstring> environment(const std::wstring& folder) const = 0;
    // Of one player: "ok <content>" or "failed" per fetch; "<function> <reply>" per call.
    virtual std::vector<std::string> fetches(const std::wstring& folder, int player) const = 0;
    virtual std::vector<std::string> replies(const std::wstring& folder, int player) const = 0;
    // The player's control was closed by its container.
    virtual bool closed(const std::wstring& folder, int player) const = 0;
    // What a real control would have refused or crashed on.
    virtual std::vector<std::string> complaints(const std::wstring& folder) const = 0;
};

std::string escapedJson(const std::wstring& path) {
    std::string out;
    for (wchar_t c : path) out += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    return out;
}

// The stand-in: a script inside each movie; its trace file.
class StandInMovies final : public PackagedMovies {
public:
    const char* runtime() const override { return RUNTIME_WITH_STAND_IN; }
    void call(int player, const std::string& function, const std::vector<std::string>& arguments) override {
        scripts_[player] += "call " + quoted(function);
        for (const auto& a : arguments) scripts_[player] += " " + quoted(a);
        scripts_[player] += "\n";
    }
    void fetch(int player, const std::string& url) override {
        scripts_[player] += "let fetchmode site\nrequest " + quoted(url) + "\nlog fetched ${status} ${reply}\n";
    }
    void onEvent(int player, const std::string& event, const std::string& function,
                 const std::vector<std::string>& arguments) override {
        scripts_[player] += "callback VYNAS3EVENTCALLBACK\nwait-call VYNAS3EVENTCALLBACK " + quoted(event + "*") + "\n";
        call(player, function, arguments);
    }
    std::map<int, std::string> write(const std::wstring& folder) override {
        std::map<int, std::string> movies;
        for (int player : {1, 2}) {
            const std::wstring path = folder + L"\\movie" + std::to_wstring(player) + L".swf";
            writeFile(path, vyn::testing::scriptedMovie("timeout 60000\n" + scripts_[player]));
            movies[player] = escapedJson(path);
        }
        return movies;
    }
    std::map<std::wstring, std::wstring> environment(const std::wstring& folder) const override {
        return {{L"VYN_PLAYER_TRACE", folder + L"\\trace.txt"}, {L"VYN_PLAYER_STRICT", L"1"}};
    }
    std::vector<std::string> fetches(const std::wstring& folder, int player) const override {
        std::vector<std::string> found;
        for (const auto& f : trace(folder, player))
            if (f[0] == "ScriptLog" && f.size() > 1 && f[1].rfind("fetched ", 0) == 0)
                found.push_back(f[1].rfind("fetched ok ", 0) == 0 ? f[1].substr(8) : "failed");
        return found;
    }
    std::vector<std::string> replies(const std::wstring& folder, int player) const override {
        std::vector<std::string> found;
        std::string name;
        for (const auto& f : trace(folder, player)) {
            if (f[0] == "FlashCall" && f.size() > 1) {
                const size_t at = f[1].find("name=\"") + 6;
                name = f[1].substr(at, f[1].find('"', at) - at);
            } else if (f[0] == "FlashReply" && f.size() > 1) {
                found.push_back(name + " " + f[1]);
            }
        }
        return found;
    }
    bool closed(const std::wstring& folder, int player) const override {
        for (const auto& f : trace(folder, player))
            if (f[0] == "Destroy") return true;
        return false;
    }
    std::vector<std::string> complaints(const std::wstring& folder) const override {
        std::vector<std::string> found;
        for (const std::string& line : lines(readFile(folder + L"\\trace.txt")))
            if (line.find("\tStrictViolation\t") != std::string::npos || line.find("\tScriptFail\t") != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    static std::string quoted(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // The fields after the process id and the player's number, of one player's lines.
    static std::vector<std::vector<std::string>> trace(const std::wstring& folder, int player) {
        std::vector<std::vector<std::string>> found;
        for (const std::string& line : lines(readFile(folder + L"\\trace.txt"))) {
            std::vector<std::string> f = fieldsOf(line);
            if (f.size() >= 3 && f[1] == "P" + std::to_string(player)) found.emplace_back(f.begin() + 2, f.end());
        }
        return found;
    }
    std::map<int, std::string> scripts_;
};

// The probe: one script of its own for every player, each rule for the player its container names
// "player N"; its record.
class ProbeMovies final : public PackagedMovies {
public:
    const char* runtime() const override { return RUNTIME_WITH_PROBE; }
    void call(int player, const std::string& function, const std::vector<std::string>& arguments) override {
        rule(player, "load\tcall\t" + function, arguments);
    }
    void fetch(int player, const std::string& url) override { rule(player, "load\tfetch\tsite\t" + url, {}); }
    void onEvent(int player, const std::string& event, const std::string& function,
                 const std::vector<std::string>& arguments) override {
        rule(player, "function:VYNAS3EVENTCALLBACK\tanswer\t<undefined/>", {});  // offered for every event
        rule(player, "function:VYNAS3EVENTCALLBACK:" + event + "\tcall\t" + function, arguments);
    }
    // Any rule of the probe's script (probe_script.h), for one player.
    void rule(int player, const std::string& text, const std::vector<std::string>& arguments) {
        script_ += "@" + std::to_string(player) + "\t" + text;
        for (const auto& a : arguments) script_ += "\t" + a;
        script_ += "\n";
    }
    std::map<int, std::string> write(const std::wstring& folder) override {
        writeFile(folder + L"\\probe.swf", readFile(hostPath(PROBE_MOVIE_FILE)));
        writeFile(folder + L"\\script.txt", script_);
        return {{1, escapedJson(folder + L"\\probe.swf")}, {2, escapedJson(folder + L"\\probe.swf")}};
    }
    std::map<std::wstring, std::wstring> environment(const std::wstring& folder) const override {
        return {{L"PROBE_CONTROL_RECORD", folder + L"\\record.txt"}, {L"PROBE_CONTROL_SCRIPT", folder + L"\\script.txt"}};
    }
    std::vector<std::string> fetches(const std::wstring& folder, int player) const override {
        std::vector<std::string> found;
        for (const auto& f : record(folder, player))
            if (f[0] == "Fetch" && f.size() >= 4) found.push_back(f[3] == "ok" && f.size() > 4 ? "ok " + f[4] : "failed");
        return found;
    }
    std::vector<std::string> replies(const std::wstring& folder, int player) const override {
        std::vector<std::string> found;
        for (const auto& f : record(folder, player))
            if (f[0] == "Reply" && f.size() >= 3) found.push_back(f[1] + " " + f[2]);
        return found;
    }
    bool closed(const std::wstring& folder, int player) const override {
        for (const auto& f : record(folder, player))
            if (f[0] == "Destroyed") return true;
        return false;
    }
    std::vector<std::string> complaints(const std::wstring& folder) const override {
        std::vector<std::string> found;
        for (const std::string& line : lines(readFile(folder + L"\\record.txt")))
            if (line.find("\tVIOLATION\t") != std::string::npos || line.find("\tUnused\t") != std::string::npos ||
                line.find("\tInvoke\t") != std::string::npos)
                found.push_back(line);
        return found;
    }

    // The lines of the instance that became player n (made in that order, after the one the
    // kit makes and releases at loading), without process id and instance.
    static std::vector<std::vector<std::string>> record(const std::wstring& folder, int player) {
        std::vector<std::string> activated;
        const std::vector<std::string> all = lines(readFile(folder + L"\\record.txt"));
        for (const std::string& line : all) {
            const std::vector<std::string> f = fieldsOf(line);
            if (f.size() >= 3 && f[2] == "Activated") activated.push_back(f[1]);
        }
        std::vector<std::vector<std::string>> found;
        if (static_cast<int>(activated.size()) < player) return found;
        for (const std::string& line : all) {
            std::vector<std::string> f = fieldsOf(line);
            if (f.size() >= 3 && f[1] == activated[player - 1]) found.emplace_back(f.begin() + 2, f.end());
        }
        return found;
    }

private:
    std::string script_;
};

std::unique_ptr<PackagedMovies> moviesFor(const std::string& control) {
    if (control == "StandIn") return std::unique_ptr<PackagedMovies>(new StandInMovies);
    return std::unique_ptr<PackagedMovies>(new ProbeMovies);
}

class PackagedEitherControl : public PackagedFolder, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        PackagedFolder::SetUp();
        movies_ = moviesFor(GetParam());
    }
    std::string form(int player, const std::string& name, const std::string& more = "") {
        return R"({"name": ")" + name + R"(", "title": "Either )" + name +
               R"(", "width": 240, "height": 160, "visibleAtStart": true, "movie": ")" + movies_->write(dir_)[player] +
               "\"" + more + "}";
    }
    std::optional<DWORD> startForms(const std::string& forms, const std::function<bool(Process&)>& act) {
        const std::wstring package =
            pack(movies_->runtime(), R"({"applicationTitle": "Either", "showInTaskbar": true, "forms": [)" + forms + "]}");
        return start(package, movies_->environment(dir_), act);
    }

    std::unique_ptr<PackagedMovies> movies_;
};

// Activation, the handshake, calls and their replies, an event into the movie, resources under
// the internal prefix (what the folder holds is served, what it does not is not found, and never
// asked of the network), and a tear-down after exitWithCode that leaves the exit code.
TEST_P(PackagedEitherControl, AMoviePlaysFromItsHandshakeToTheEndOfTheApplication) {
    ASSERT_TRUE(writeFile(dir_ + L"\\data.txt", "served from the folder"));
    movies_->call(1, "vyn.hasEI", {});
    movies_->call(1, "vyn.flash9ready", {"0"});
    movies_->call(1, "vyn.Application.settitle", {"0", "<{tarn}>\"both controls\""});
    movies_->fetch(1, "http://vynapp/data.txt");
    movies_->fetch(1, "http://vynapp/missing.txt");
    movies_->onEvent(1, "onFormResize", "vyn.Application.exitWithCode", {"0", "<{tarn}>\"7\""});
    std::wstring title;
    HWND main = nullptr;
    const auto exit = startForms(form(1, "main"), [&](Process& app) {
        if (!main) {
            if (movies_->fetches(dir_, 1).size() < 2 || !(main = formWindowOf(app.id()))) return false;
            title = windowText(main);
            // The user makes the window larger: the movie hears of it and ends the application.
            SetWindowPos(main, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return false;
        }
        const std::vector<std::string> replies = movies_->replies(dir_, 1);
        if (replies.empty() || replies.back().rfind("vyn.Application.exitWithCode ", 0) != 0) return false;
        // The close came inside a sent message (the resize): a posted one lets the message loop
        // see it, whether or not it notices a close by itself.
        return PostMessageW(main, WM_NULL, 0, 0) != FALSE;
    });
    EXPECT_EQ(exit, std::optional<DWORD>(7));
    EXPECT_EQ(title, L"both controls");
    const std::vector<std::string> replies = movies_->replies(dir_, 1);
    ASSERT_GE(replies.size(), 3u);
    EXPECT_EQ(replies[0].rfind("vyn.hasEI <string>", 0), 0u) << replies[0] << ": answered inside the event";
    const std::vector<std::string> fetched = {"ok served from the folder", "failed"};
    EXPECT_EQ(movies_->fetches(dir_, 1), fetched);
    EXPECT_TRUE(movies_->closed(dir_, 1));
    EXPECT_EQ(movies_->complaints(dir_), std::vector<std::string>{});
}

// The child form's movie calls a method that does not exist; while the runtime's error box of
// that call is up, the user closes the child form with Alt+F4. The player window goes, the
// control stays until its call has returned, and only then is closed and let go.
TEST_P(PackagedEitherControl, AFormClosedWhileItsMoviesCallShowsAnErrorBoxLetsGoOfTheControlAfterTheCall) {
    movies_->call(2, "vyn.Application.nosuchmethod", {"1", "<{tarn}>"});
    bool boxAnswered = false;
    const auto exit = startForms(form(1, "main") + ", " + form(2, "child", R"(, "altF4Closes": true)"),
                                 [&](Process& app) {
        HWND box = waitForWindow(app.id(), L"#32770", L"RUNTIME ERROR", 200, app.handle());
        HWND child = formWindowOf(app.id(), L"Either child");
        if (!box || !child) return false;
        PostMessageW(child, WM_SYSKEYDOWN, VK_F4, 1 << 29);
        EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(child); })) << "Alt+F4 closes the child form";
        vyn::testing::pressButton(box, IDOK);
        boxAnswered = waitUntil([&] { return !IsWindow(box); });
        EXPECT_TRUE(waitUntil([&] { return movies_->closed(dir_, 2); }));
        HWND main = formWindowOf(app.id(), L"Either main");
        return main && PostMessageW(main, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(boxAnswered);
    EXPECT_EQ(exit, std::optional<DWORD>(0));
    const std::vector<std::string> replies = movies_->replies(dir_, 2);
    ASSERT_EQ(replies.size(), 1u) << "the call returned to the movie";
    EXPECT_EQ(replies[0].rfind("vyn.Application.nosuchmethod ", 0), 0u);
    EXPECT_TRUE(movies_->closed(dir_, 2));
    EXPECT_EQ(movies_->complaints(dir_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Controls, PackagedEitherControl, ::testing::Values("StandIn", "Probe"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ----- The probe's record ----------------------------------------------------------------------------

class PackagedProbe : public PackagedFolder {
protected:
    void SetUp() override {
        PackagedFolder::SetUp();
        ASSERT_TRUE(writeFile(dir_ + L"\\probe.swf", readFile(hostPath(PROBE_MOVIE_FILE))));
    }
    std::string project(const std::string& more = "") const {
        return R"({"applicationTitle": "Probe", "showInTaskbar": true,
            "forms": [{"name": "main", "title": "Probe", "width": 240, "height": 160,
                       "visibleAtStart": true, "movie": "probe.swf")" +
               more + "}]}";
    }
    std::map<std::wstring, std::wstring> environment() const {
        return {{L"PROBE_CONTROL_RECORD", dir_ + L"\\record.txt"}};
    }
    // The record of the probe instance that became the main form's player, without process id
    // and number; input and focus left out unless asked for.
    std::vector<std::string> playerRecord(bool withInput = false) const {
        std::vector<std::string> found;
        for (const auto& f : ProbeMovies::record(dir_, 1)) {
            std::string what = f[0];
            for (size_t i = 1; i < f.size(); ++i) what += "\t" + f[i];
            if (!withInput && (what.rfind("Message\t", 0) == 0 || what == "Focus" || what == "FocusLost" ||
                               what.rfind("TranslateAccelerator\t", 0) == 0 || what.rfind("Draw\t", 0) == 0))
                continue;
            found.push_back(what);
        }
        return found;
    }
};

TEST_F(PackagedProbe, TheRuntimePlaysAPackageCarryingAnotherPlayerControl) {
    const std::wstring package = pack(RUNTIME_WITH_PROBE, project());
    // Once the movie's handshake is answered, the user closes the application.
    const auto exit = start(package, environment(), [&](Process& app) {
        if (readFile(dir_ + L"\\record.txt").find("\tReply\tvyn.flash9ready\t") == std::string::npos) return false;
        HWND main = formWindowOf(app.id());
        return main && PostMessageW(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(exit, std::optional<DWORD>(0));
    const std::vector<std::string> record = playerRecord();
    ASSERT_FALSE(record.empty()) << "the probe was never activated";
    // Run from a file copy of its own, as every control but the stand-in is.
    EXPECT_NE(readFile(dir_ + L"\\record.txt").find("\t#0\tClassObject\tfile"), std::string::npos);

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

// A control clicked asks its container for the focus, and learns that it has it from the focus
// messages: a windowless one (in a transparent form) only through its container, which passes
// them on; one with a window of its own through that window, under the form's subclass.
TEST_F(PackagedProbe, AClickedControlLearnsThatItHasTheFocusInEitherKindOfForm) {
    for (const char* kind : {"transparent", "ordinary"}) {
        SCOPED_TRACE(kind);
        const bool transparent = std::string(kind) == "transparent";
        ASSERT_TRUE(writeFile(dir_ + L"\\script.txt", "load\tcall\tvyn.hasEI\nmessage:513\tfocus\n"));
        DeleteFileW((dir_ + L"\\record.txt").c_str());
        const std::wstring package = pack(RUNTIME_WITH_PROBE, project(transparent ? R"(, "formKind": 3)" : ""));
        std::map<std::wstring, std::wstring> variables = environment();
        variables[L"PROBE_CONTROL_SCRIPT"] = dir_ + L"\\script.txt";
        bool focused = false;
        const auto exit = start(package, variables, [&](Process& app) {
            if (readFile(dir_ + L"\\record.txt").find("\tReply\tvyn.hasEI\t") == std::string::npos) return false;
            // The window the control's input arrives at: the layered player of a transparent
            // form, the control's own window in an ordinary one.
            HWND input = nullptr;
            for (HWND window : topLevelWindows(app.id(), nullptr, true))
                if (className(window).rfind(L"f_in_box__", 0) == 0) input = window;
            HWND main = formWindowOf(app.id());
            if (!transparent && main) input = FindWindowExW(FindWindowExW(main, nullptr, nullptr, nullptr), nullptr, nullptr, nullptr);
            if (!input || !main) return false;
            PostMessageW(input, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(input, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            // Once its form's subclass is in place (before the movie is loaded): what the control
            // heard while its window was made does not count.
            focused = waitUntil([&] {
                const std::vector<std::string> r = playerRecord(true);
                const auto load = std::find_if(r.begin(), r.end(), [](const std::string& l) { return l.rfind("Load\t", 0) == 0; });
                return std::find(load, r.end(), "Focus") != r.end();
            }, 5000);
            return PostMessageW(main, WM_CLOSE, 0, 0) != FALSE;
        });
        EXPECT_EQ(exit, std::optional<DWORD>(0));
        const std::vector<std::string> record = playerRecord(true);
        EXPECT_NE(std::find(record.begin(), record.end(), "Message\t513"), record.end()) << "the click reached it";
        EXPECT_TRUE(focused) << "the control never learned that it has the focus";
        DeleteFileW(package.c_str());
    }
}

TEST_F(PackagedProbe, StartUpFailsWithMinusOneWhenThePlayerControlIsDamagedOrMissing) {
    for (const char* runtime : {RUNTIME_WITH_DAMAGED_PLAYER, RUNTIME_WITHOUT_PLAYER}) {
        SCOPED_TRACE(runtime);
        const std::wstring package = pack(runtime, project());
        EXPECT_EQ(start(package, environment(), nullptr), std::optional<DWORD>(kStartFailed));
        // Nothing of the start stays behind: no workspace in the temporary directory.
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((temp_ + L"\\wrd*.~lk").c_str(), &entry);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        DeleteFileW(package.c_str());
    }
}

}  // namespace
