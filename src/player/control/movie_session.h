// One stand-in player instance: the movie it holds, its properties and variables, the movie
// script it runs, and the record of every operation it receives.
#pragma once

#include "player/movie_script.h"
#include "player/swf_header.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyn::player {

// What a session needs of the control object that holds it.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    // Raises the movie's ExternalInterface call to the container (the FlashCall event). The reply
    // the container gives meanwhile arrives as an SetReturnValue operation.
    virtual void raiseFlashCall(const std::wstring& request) = 0;
    // Fetches a URL through the container's URL machinery. how names the way it was fetched (for
    // the record); on failure, reason says why.
    virtual bool fetchUrl(const std::wstring& url, const std::string& mode, DWORD timeoutMs, std::vector<uint8_t>& bytes,
                          std::string& how, std::string& reason) = 0;
    // One recorded line, "P<n>\t<Operation>..." without the process id.
    virtual void observe(const std::wstring& line) = 0;
    // The picture changed.
    virtual void invalidate() = 0;
    // The movie finished loading (ready state complete).
    virtual void movieLoaded() = 0;
};

// One operation on the movie, as the control's interface delivers it.
enum class SessionOpCode {
    Movie,            // text1
    Scale,            // text1
    ScaleMode,        // number
    AlignMode,        // number
    BackgroundColor,  // number
    BGColor,          // text1
    Base,             // text1
    FlashVars,        // text1
    WMode,            // text1
    LoadMovie,        // number = layer, text1 = url
    LoadMemory,       // data, size
    Stop,
    GotoFrame,       // number
    TGotoLabel,      // text1 = target, text2 = label
    SetVariable,     // text1 = name, text2 = value
    GetVariable,     // text1 = name; reply = value
    CallFunction,    // text1 = request; reply = the movie's reply
    SetReturnValue,  // text1 = reply
    RunScript,       // text1 = script text (test hook)
    MovieCall,       // text1 = request text; reply (test hook: the movie calls out)
};

struct SessionOp {
    explicit SessionOp(SessionOpCode c) : code(c) {}
    SessionOpCode code;
    std::wstring text1;
    std::wstring text2;
    long number = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::wstring* reply = nullptr;  // where GetVariable, CallFunction and MovieCall answer
};

class MovieSession : public MovieHost {
public:
    MovieSession(SessionHost& host, int playerNumber);
    ~MovieSession() override;

    // Handles one operation; the result is the operation's status.
    HRESULT invoke(const SessionOp& op);

    // The number the record names the player by ("P<n>"), known once the container has given
    // the control its site.
    void setPlayerNumber(int number) { number_ = number; }
    // The window that carries the session's timers and posted work; set once it exists.
    void setClockWindow(HWND window) { clock_ = window; }
    // Called by the clock window for its timer and its posted resume message.
    void onClock();

    // A context-menu click reached the movie, in client coordinates.
    void onContextMenu(int x, int y);
    // A key reached the movie through the container's accelerator translation.
    void onAccelerator(const MSG& message);

    // What the painting shows.
    std::wstring caption() const;
    std::wstring detail() const;
    COLORREF backgroundColour() const;  // as a GDI colour (0x00BBGGRR)
    bool loaded() const { return hasMovie_ && movieValid_; }
    const std::wstring& moviePath() const { return movieUrl_; }
    const std::wstring& property(SessionOpCode code) const;
    long numberProperty(SessionOpCode code) const;
    long overrideColour() const { return overrideColour_; }
    unsigned frameCount() const { return movieValid_ ? info_.frameCount : 0; }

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
    std::string fetchMode() const;
    DWORD fetchTimeout() const;

    SessionHost& host_;
    int number_;
    HWND clock_ = nullptr;

    // Properties.
    std::wstring scale_, base_, flashVars_, wmode_, bgColor_;
    long scaleMode_ = 0, alignMode_ = 0;
    long overrideColour_ = -1;  // 0x00RRGGBB from BackgroundColor / BGColor, -1 none
    bool stopped_ = false;

    // The movie in level 0.
    bool hasMovie_ = false;
    bool movieValid_ = false;
    SwfInfo info_;
    std::wstring movieName_;
    std::wstring movieUrl_;  // as set by Movie or LoadMovie into level 0
    std::string movieError_;
    std::map<std::string, std::string> variables_;
    std::unique_ptr<ScriptRunner> runner_;
    // Runners replaced while one of them may still be on the stack (a movie reloaded from inside
    // its own flash call); freed on the next clock tick.
    std::vector<std::unique_ptr<ScriptRunner>> retired_;
    bool resumePosted_ = false;
    bool timerSet_ = false;
    // A runner is running now (it may wait in a nested message loop, as a fetch does): the clock
    // then only notes that it ticked, and the script resumes once that runner is out.
    int running_ = 0;
    bool clockMissed_ = false;

    // The flash call being notified, innermost last.
    struct PendingCall {
        bool given = false;
        std::string reply;
    };
    std::vector<PendingCall> calls_;
};

}  // namespace vyn::player
