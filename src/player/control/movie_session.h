// One stand-in player instance: the movie it holds, its properties and variables, the movie
// script it runs, and the record of every operation it receives.
#pragma once

#include "player/control_abi.h"
#include "player/movie_script.h"
#include "player/swf_header.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyn::player {

class MovieSession : public MovieHost {
public:
    MovieSession(const VynControlHost& host, int playerNumber);
    ~MovieSession() override;

    // Handles one kit operation (see control_abi.h); the result is the operation's status.
    HRESULT invoke(const VynControlOp& op);

    // The window that carries the session's timers and posted work; set once it exists.
    void setClockWindow(HWND window) { clock_ = window; }
    // Called by the clock window for its timer and its posted resume message.
    void onClock();

    // Input that reached the control (context-menu clicks), in client coordinates.
    void onContextMenu(int x, int y);

    // What the painting shows.
    std::wstring caption() const;
    std::wstring detail() const;
    COLORREF backgroundColour() const;  // as a GDI colour (0x00BBGGRR)

    void record(const std::vector<std::string>& fields) override;

    // MovieHost
    std::string externalCall(const std::string& request) override;
    bool fetch(const std::string& url, std::string& bytes, std::string& reason) override;
    void setMovieVariable(const std::string& name, const std::string& value) override;
    bool movieVariable(const std::string& name, std::string& value) override;

    static constexpr UINT kResumeMessage = WM_APP + 0x31;

private:
    bool readResource(const std::wstring& url, const std::wstring& relativeTo, std::vector<uint8_t>& bytes,
                      std::string& reason);
    void loadBytes(const std::vector<uint8_t>& bytes, const std::wstring& name, const std::wstring& path,
                   std::map<std::string, std::string> inherited);
    void loadUrl(const std::wstring& url, std::map<std::string, std::string> inherited);
    void startScript(const MovieScript& script, std::map<std::string, std::string> vars);
    void scheduleResume();
    void runScript();
    void retireRunner();
    HRESULT copyOut(const std::string& value, const VynControlOp& op);

    VynControlHost host_;
    int number_;
    HWND clock_ = nullptr;

    // Properties.
    std::wstring scale_, base_, flashVars_, wmode_;
    long scaleMode_ = 0, alignMode_ = 0;
    long overrideColour_ = -1;  // 0x00RRGGBB from BackgroundColor / BGColor, -1 none
    bool contextMenu_ = false;
    bool stopped_ = false;

    // The movie in level 0.
    bool hasMovie_ = false;
    bool movieValid_ = false;
    SwfInfo info_;
    std::wstring movieName_;
    std::string movieError_;
    std::map<std::string, std::string> variables_;
    std::unique_ptr<ScriptRunner> runner_;
    // Runners replaced while one of them may still be on the stack (a movie reloaded from inside
    // its own flash call); freed on the next clock tick.
    std::vector<std::unique_ptr<ScriptRunner>> retired_;
    bool resumePosted_ = false;
    bool timerSet_ = false;

    // The flash call being notified, innermost last.
    struct PendingCall {
        bool given = false;
        std::string reply;
    };
    std::vector<PendingCall> calls_;
};

}  // namespace vyn::player
