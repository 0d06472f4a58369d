/*
 * Turns operations from the containing control into stored properties, loaded movies and script
 * runs, and logs them as it goes. A load travels from invoke() through loadUrl() and
 * readResource() to loadBytes(), which parses the header, spreads FlashVars into variables_ and
 * hands an embedded script to startScript(). Scripts never start inside the operation that asked
 * for them: scheduleResume() posts to the clock window, and onClock() later enters runScript().
 * Because container calls and fetches can re-enter this object while a runner is on the stack,
 * replaced runners are parked in retired_, and running_ and calls_ track what is still in
 * progress.
 */
#include "player/control/movie_session.h"

#include "player/control/url_fetch.h"
#include "player/invoke_xml.h"
#include "player/trace_sink.h"
#include "player/trace_text.h"
#include "player/win_text.h"
#include "util/win32_owners.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace vyn::player {

namespace {

// Negative values mean no colour and are written in decimal, so -1 stays "-1". Others are cut to
// 24 bits and padded to six digits: 255 becomes "0x0000FF".
std::string hexColour(long rgb) {
    if (rgb < 0) return std::to_string(rgb);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06lX", static_cast<unsigned long>(rgb) & 0xFFFFFFul);
    return buffer;
}

bool hasScheme(const std::wstring& url) {
    size_t colon = url.find(L"://");
    if (colon == std::wstring::npos || colon < 2) return false;  // "C:\..." has a one-letter "scheme"
    for (size_t i = 0; i < colon; ++i) {
        if (!iswalpha(url[i])) return false;
    }
    return true;
}

// A colon in second place counts whatever letter precedes it, and so does one leading slash of
// either kind, which covers network paths too.
bool isAbsolutePath(const std::wstring& path) {
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

// The result has no trailing separator: "C:\a\b.swf" gives "C:\a", and a bare "b.swf" gives an
// empty string. Callers add the backslash themselves.
std::wstring directoryOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring fileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A dot counts only after the last separator: in "C:\v1.2\movie" the dot at 5 lies before the
// slash at 7, so the path comes back whole.
std::wstring withoutExtension(const std::wstring& path) {
    size_t dot = path.find_last_of(L'.');
    size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// When the buffer is too small the API returns the size it needs rather than a length, so a count
// at or above the buffer size is treated as failure, as 0 is. Failure gives an empty string.
std::wstring currentDirectory() {
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, buffer);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : std::wstring();
}

// On failure reason is filled in, and bytes may already have been resized, so callers must go by
// the result.
bool readFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::string& reason) {
    util::OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        reason = "cannot open (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    LARGE_INTEGER size{};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxMovieBytes) {
        reason = "cannot read its size, or it is too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read. Otherwise a single read must deliver the whole size,
    // so a file that shrinks in between is reported as failed.
    const bool ok =
        bytes.empty() ||
        (ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
    if (!ok) reason = "read failed";
    return ok;
}

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Decodes complete %XX pairs only: "a%20b" becomes "a b", while "100%" and "%zz" pass through
// unchanged. A plus sign is kept as it is.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// The clock window is not known yet, so nothing can be scheduled until setClockWindow() has been
// called.
MovieSession::MovieSession(SessionHost& host, int playerNumber) : host_(host), number_(playerNumber) {}

MovieSession::~MovieSession() {
    if (clock_ && timerSet_) KillTimer(clock_, 1);
}

// Puts the player number in front and sends the same line to both the host and the trace, so the
// two agree in content and order.
void MovieSession::record(const std::vector<std::string>& fields) {
    std::vector<std::string> all;
    all.reserve(fields.size() + 1);
    all.push_back("P" + std::to_string(number_));
    all.insert(all.end(), fields.begin(), fields.end());
    const std::string line = traceLine(all);
    host_.observe(toUtf16(line));
    recordTraceLine(line);
}

// Moves the runner aside instead of destroying it, since this may be called from within that
// runner's own resume(). onClock() frees it once nothing can be using it.
void MovieSession::retireRunner() {
    if (runner_) retired_.push_back(std::move(runner_));
}

// Returns a reference, so codes without a text value need the static empty string, which outlives
// the call.
const std::wstring& MovieSession::property(SessionOpCode code) const {
    static const std::wstring none;
    switch (code) {
    case SessionOpCode::Scale:
        return scale_;
    case SessionOpCode::Base:
        return base_;
    case SessionOpCode::FlashVars:
        return flashVars_;
    case SessionOpCode::WMode:
        return wmode_;
    case SessionOpCode::BGColor:
        return bgColor_;
    case SessionOpCode::Movie:
        return movieUrl_;
    default:
        return none;
    }
}

long MovieSession::numberProperty(SessionOpCode code) const {
    switch (code) {
    case SessionOpCode::ScaleMode:
        return scaleMode_;
    case SessionOpCode::AlignMode:
        return alignMode_;
    case SessionOpCode::BackgroundColor:
        return overrideColour_;
    default:
        return 0;
    }
}

// Container operations are recorded before their arguments are checked, so rejected ones show up
// in the log too. The script hook logs its outcome instead, and a movie call is logged by
// externalCall().
HRESULT MovieSession::invoke(const SessionOp& op) {
    const std::wstring& text1 = op.text1;
    const std::wstring& text2 = op.text2;
    const std::string t1 = toUtf8(text1), t2 = toUtf8(text2);
    switch (op.code) {
    case SessionOpCode::Movie:
        record({"Movie", t1});
        movieUrl_ = text1;
        loadUrl(text1, {});
        return S_OK;
    case SessionOpCode::Scale:
        record({"Scale", t1});
        scale_ = text1;
        return S_OK;
    case SessionOpCode::ScaleMode:
        record({"ScaleMode", std::to_string(op.number)});
        scaleMode_ = op.number;
        return S_OK;
    case SessionOpCode::AlignMode:
        record({"AlignMode", std::to_string(op.number)});
        alignMode_ = op.number;
        return S_OK;
    case SessionOpCode::BackgroundColor:
        record({"BackgroundColor", hexColour(op.number)});
        // Any negative number clears the override and lets the movie's own background show again;
        // other values keep their low 24 bits.
        overrideColour_ = op.number < 0 ? -1 : (op.number & 0xFFFFFF);
        host_.invalidate();
        return S_OK;
    case SessionOpCode::BGColor: {
        record({"BGColor", t1});
        // The leading # is optional, but exactly six hex digits must follow: "#FF8000" gives
        // 0xFF8000. Both members are assigned only after the whole text has passed, so a bad value
        // leaves the old colour in place.
        std::wstring hex = text1.size() && text1[0] == L'#' ? text1.substr(1) : text1;
        long value = 0;
        if (hex.size() != 6) return E_INVALIDARG;
        for (wchar_t c : hex) {
            int d = hexDigit(c);
            if (d < 0) return E_INVALIDARG;
            value = value * 16 + d;
        }
        bgColor_ = text1;
        overrideColour_ = value;
        host_.invalidate();
        return S_OK;
    }
    case SessionOpCode::Base:
        record({"Base", t1});
        base_ = text1;
        return S_OK;
    case SessionOpCode::FlashVars:
        record({"FlashVars", t1});
        flashVars_ = text1;
        return S_OK;
    case SessionOpCode::WMode:
        record({"WMode", t1});
        wmode_ = text1;
        return S_OK;
    case SessionOpCode::LoadMovie:
        record({"LoadMovie", std::to_string(op.number), t1});
        // Only layer 0 is loaded; a load into another layer is recorded and reported as successful
        // without touching the current movie.
        if (op.number == 0) {
            movieUrl_ = text1;
            loadUrl(text1, {});
        }
        return S_OK;
    case SessionOpCode::LoadMemory:
        record({"LoadMovieFromMemory", std::to_string(op.size)});
        // Null data with size 0 is let through and becomes an empty buffer, which the header
        // parser then judges.
        if (!op.data && op.size) return E_INVALIDARG;
        movieUrl_.clear();
        loadBytes(std::vector<uint8_t>(op.data, op.data + op.size), L"movie from memory", std::wstring(), {});
        return S_OK;
    case SessionOpCode::Stop:
        record({"Stop"});
        // Affects only the text from detail(): a running script goes on, and the next loadBytes()
        // clears the flag.
        stopped_ = true;
        host_.invalidate();
        return S_OK;
    case SessionOpCode::GotoFrame:
        record({"GotoFrame", std::to_string(op.number)});
        return S_OK;
    case SessionOpCode::TGotoLabel:
        record({"TGotoLabel", t1, t2});
        return S_OK;
    case SessionOpCode::SetVariable:
        record({"SetVariable", t1, t2});
        // Stored before the runner is told, so a script that resumes because of this call already
        // finds the new value.
        variables_[t1] = t2;
        if (runner_) {
            runner_->noteSetVariable(t1, t2);
            scheduleResume();
        }
        return S_OK;
    case SessionOpCode::GetVariable: {
        record({"GetVariable", t1});
        auto it = variables_.find(t1);
        // An unknown name fails, which lets the caller tell it from a variable that holds empty
        // text.
        if (it == variables_.end()) return E_FAIL;
        if (op.reply) *op.reply = toUtf16(it->second);
        return S_OK;
    }
    case SessionOpCode::CallFunction: {
        record({"CallFunction", t1});
        InvokeRequest request;
        std::string reply;
        bool offered = false;
        // The call is noted first, so a script waiting for it can go on, and the reply is looked
        // up next. A malformed request, no running script or no prepared reply all end in E_FAIL.
        if (parseInvokeRequest(t1, request) && runner_) {
            runner_->noteFunctionCall(request.name, request.args);
            offered = runner_->callbackReply(request.name, reply);
            scheduleResume();
        }
        if (!offered) return E_FAIL;
        if (op.reply) *op.reply = toUtf16(reply);
        return S_OK;
    }
    case SessionOpCode::SetReturnValue:
        record({"SetReturnValue", t1});
        // A return value makes sense only while externalCall() is waiting for the container. It
        // goes to the innermost call, and a second one replaces the first.
        if (calls_.empty()) return E_UNEXPECTED;
        calls_.back().given = true;
        calls_.back().reply = t1;
        return S_OK;
    case SessionOpCode::RunScript: {
        MovieScript script;
        std::string error;
        if (!parseMovieScript(t1, script, error)) {
            record({"ScriptFail", error});
            return E_INVALIDARG;
        }
        // The variables are copied before startScript() retires the old runner, so the new script
        // carries on with them.
        std::map<std::string, std::string> vars = runner_ ? runner_->vars() : std::map<std::string, std::string>{};
        startScript(script, std::move(vars));
        return S_OK;
    }
    case SessionOpCode::MovieCall: {
        const std::string reply = externalCall(t1);
        if (op.reply) *op.reply = toUtf16(reply);
        return S_OK;
    }
    }
    return E_NOTIMPL;
}

// The way the movie's script asked for URLs to be fetched ("let fetchmode ..."), if it did.
std::string MovieSession::fetchMode() const {
    // An empty string means the script stated no preference, or that no script is running.
    if (!runner_) return std::string();
    auto it = runner_->vars().find("fetchmode");
    return it == runner_->vars().end() ? std::string() : it->second;
}

// How long an asynchronous fetch waits ("let fetchtimeout MS"), if the script said.
DWORD MovieSession::fetchTimeout() const {
    if (runner_) {
        auto it = runner_->vars().find("fetchtimeout");
        if (it != runner_->vars().end()) {
            // Text that is not a number parses as 0, so "abc" and "0" both fall through to the
            // default.
            const unsigned long value = std::strtoul(it->second.c_str(), nullptr, 10);
            if (value > 0) return static_cast<DWORD>(value);
        }
    }
    return kDefaultFetchTimeoutMs;
}

// URLs go through the host and everything else is read as a file; relativeTo matters only for
// files. Either way one Resource line is recorded, with the byte count on success or the reason on
// failure.
bool MovieSession::readResource(const std::wstring& url, const std::wstring& relativeTo, std::vector<uint8_t>& bytes,
                                std::string& reason) {
    const std::string u = toUtf8(url);
    if (hasScheme(url)) {
        std::string how;
        const bool ok = host_.fetchUrl(url, fetchMode(), fetchTimeout(), bytes, how, reason);
        record({"Resource", u, how, ok ? "ok" : "failed", ok ? std::to_string(bytes.size()) : reason});
        return ok;
    }
    std::wstring path = url;
    // With relativeTo "C:\m", "a.swf" becomes "C:\m\a.swf". If relativeTo is empty, the system
    // resolves the name against the current directory.
    if (!isAbsolutePath(path) && !relativeTo.empty()) path = relativeTo + L"\\" + path;
    bool ok = readFile(path, bytes, reason);
    record({"Resource", u, "file", ok ? "ok" : "failed", ok ? std::to_string(bytes.size()) : reason});
    return ok;
}

void MovieSession::loadUrl(const std::wstring& url, std::map<std::string, std::string> inherited) {
    std::vector<uint8_t> bytes;
    std::string reason;
    std::wstring relativeTo = base_;
    if (!readResource(url, relativeTo, bytes, reason)) {
        // A failed load still counts as having a movie, an invalid one, so that caption() can show
        // its name and error.
        hasMovie_ = true;
        movieValid_ = false;
        movieName_ = fileNameOf(url);
        movieError_ = "cannot be read: " + reason;
        // The previous movie's script must not go on running behind the error.
        retireRunner();
        record({"MovieError", toUtf8(url), movieError_});
        host_.invalidate();
        return;
    }
    std::wstring path = url;
    // Builds the full path the script will see. With base "m" and url "a.swf" the first step gives
    // "m\a.swf" and the second puts the current directory in front. URLs pass through untouched.
    if (!hasScheme(url) && !isAbsolutePath(url) && !base_.empty()) path = base_ + L"\\" + url;
    if (!hasScheme(url) && !isAbsolutePath(path)) path = currentDirectory() + L"\\" + path;
    loadBytes(bytes, fileNameOf(url), path, std::move(inherited));
}

// An empty path marks a movie that came from memory. The inherited variables reach the new script
// only if the movie has one that parses.
void MovieSession::loadBytes(const std::vector<uint8_t>& bytes, const std::wstring& name, const std::wstring& path,
                             std::map<std::string, std::string> inherited) {
    hasMovie_ = true;
    movieName_ = name;
    stopped_ = false;
    retireRunner();
    std::string error;
    // info_ describes a usable movie only while movieValid_ is true, which is why the accessors
    // test the flag first.
    movieValid_ = parseSwf(bytes.data(), bytes.size(), info_, error);
    movieError_ = movieValid_ ? std::string() : error;
    if (!movieValid_) {
        record({"MovieError", toUtf8(name), error});
    } else {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", info_.frameRate());
        record({"MovieHeader", info_.compressed ? "CWS" : "FWS", "v" + std::to_string(info_.version),
                std::to_string(info_.widthPixels()) + "x" + std::to_string(info_.heightPixels()), rate,
                std::to_string(info_.frameCount), info_.hasBackground ? hexColour(info_.backgroundRgb) : "none",
                info_.hasScript ? "script" : "no-script"});
        // FlashVars become variables of the root timeline, as the player defines them before the
        // first frame runs.
        std::string vars = toUtf8(flashVars_);
        // Pairs are split before they are decoded, so an encoded ampersand stays in its value:
        // "user=A%26B&x" sets user to "A&B" and x to an empty string. Empty pairs are skipped.
        // Variables from earlier loads remain unless a pair overwrites them.
        size_t start = 0;
        while (start < vars.size()) {
            size_t amp = vars.find('&', start);
            if (amp == std::string::npos) amp = vars.size();
            std::string pair = vars.substr(start, amp - start);
            size_t eq = pair.find('=');
            if (!pair.empty()) {
                variables_[percentDecode(pair.substr(0, eq))] =
                    eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
            }
            start = amp + 1;
        }
        if (info_.hasScript) {
            MovieScript script;
            if (!parseMovieScript(info_.script, script, error)) {
                record({"ScriptFail", error});
            } else {
                // A movie from memory has no directory of its own, so Base stands in, and the
                // current directory if Base is empty.
                std::wstring dir = path.empty() ? (base_.empty() ? currentDirectory() : base_) : directoryOf(path);
                // These three are assigned last, so they replace the values inherited from the
                // movie that loaded this one.
                inherited["movie"] = toUtf8(path.empty() ? name : path);
                inherited["moviedir"] = toUtf8(dir);
                inherited["moviebase"] = toUtf8(path.empty() ? dir + L"\\movie" : withoutExtension(path));
                startScript(script, std::move(inherited));
            }
        }
    }
    host_.invalidate();
    // Reported after the script is set up. Its first run is only posted, so the host hears of the
    // load before any script command executes.
    if (movieValid_) host_.movieLoaded();
}

void MovieSession::startScript(const MovieScript& script, std::map<std::string, std::string> vars) {
    retireRunner();
    runner_ = std::make_unique<ScriptRunner>(script, *this, std::move(vars));
    record({"ScriptStart", std::to_string(script.commands.size())});
    // The movie's first frame runs once the container is back in its message loop.
    scheduleResume();
}

// At most one resume message is outstanding, however many operations ask for one. If posting fails
// the flag stays false, so a later request tries again.
void MovieSession::scheduleResume() {
    if (clock_ && !resumePosted_) {
        resumePosted_ = PostMessageW(clock_, kResumeMessage, 0, 0) != 0;
    }
}

void MovieSession::onClock() {
    // Cleared first, so that anything done during this tick can post a fresh message.
    resumePosted_ = false;
    if (running_ > 0) {
        clockMissed_ = true;
        return;
    }
    // With no runner active and no call waiting on the container, no retired runner can still be
    // on the stack, so this is where they are freed.
    if (calls_.empty()) retired_.clear();
    runScript();
}

void MovieSession::runScript() {
    if (!runner_) return;
    // Windows timers repeat, so the timer is stopped on entry and set again only if the script
    // still has to wait.
    if (timerSet_) {
        KillTimer(clock_, 1);
        timerSet_ = false;
    }
    ScriptRunner* runner = runner_.get();  // a runner replaced meanwhile is retired, not freed
    ++running_;
    const ScriptRunner::State state = runner->resume(GetTickCount64());
    // If the runner was replaced during resume(), its state no longer matters: startScript() has
    // already scheduled its successor.
    if (runner == runner_.get()) {
        if (state == ScriptRunner::State::Waiting && clock_) {
            uint64_t now = GetTickCount64();
            uint64_t wake = runner_->wakeAt();
            // The wait is capped at 0x7FFFFFFF ms and is at least 1. With now at 1000, a wake time
            // of 1250 gives 250, and one of 900 gives 1.
            UINT delay = wake > now ? static_cast<UINT>(wake - now < 0x7FFFFFFF ? wake - now : 0x7FFFFFFF) : 1;
            timerSet_ = SetTimer(clock_, 1, delay ? delay : 1, nullptr) != 0;
        } else if (state == ScriptRunner::State::LoadMovie) {
            // Address and variables are copied out first, because loadUrl() retires the runner
            // that owns them. The load happens while running_ is still raised, so a tick that
            // arrives during a slow fetch is only noted.
            std::wstring url = toUtf16(runner_->pendingMovie());
            std::map<std::string, std::string> vars = runner_->vars();
            record({"LoadMovie", "0", toUtf8(url)});
            loadUrl(url, std::move(vars));
        }
    }
    --running_;
    // A tick missed meanwhile becomes a new posted message rather than a direct call, so scripts
    // do not nest.
    if (clockMissed_ && running_ == 0) {
        clockMissed_ = false;
        scheduleResume();
    }
}

// Works as a stack: an entry is pushed, the host raises the event, and a SetReturnValue arriving
// before it returns fills in that entry. Calls made from within the handler push and pop their own
// entries on top. Without an answer the log shows "<undefined/>", but the caller gets an empty
// string.
std::string MovieSession::externalCall(const std::string& request) {
    record({"FlashCall", request});
    calls_.emplace_back();
    host_.raiseFlashCall(toUtf16(request));
    PendingCall done = calls_.back();
    calls_.pop_back();
    record({"FlashReply", done.given ? done.reply : "<undefined/>"});
    return done.given ? done.reply : std::string();
}

// Relative names are resolved against Base if it is set, otherwise against the script's moviedir.
// On failure bytes is left unchanged.
bool MovieSession::fetch(const std::string& url, std::string& bytes, std::string& reason) {
    std::vector<uint8_t> data;
    std::wstring relativeTo = base_;
    if (runner_) {
        auto it = runner_->vars().find("moviedir");
        if (relativeTo.empty() && it != runner_->vars().end()) relativeTo = toUtf16(it->second);
    }
    if (!readResource(toUtf16(url), relativeTo, data, reason)) return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

// Unlike the SetVariable operation, this neither records the change nor wakes the script, since it
// is the script's own side that sets the value.
void MovieSession::setMovieVariable(const std::string& name, const std::string& value) { variables_[name] = value; }

bool MovieSession::movieVariable(const std::string& name, std::string& value) {
    auto it = variables_.find(name);
    if (it == variables_.end()) return false;
    value = it->second;
    return true;
}

// The container decides whether right clicks reach the movie at all; one that arrives shows the
// movie's menu.
void MovieSession::onContextMenu(int x, int y) { record({"ContextMenuShown", std::to_string(x), std::to_string(y)}); }

// Messages other than these five are ignored. For the key messages wParam is a virtual-key code,
// for WM_CHAR a character code, so the number has to be read together with its kind.
void MovieSession::onAccelerator(const MSG& message) {
    const char* kind = message.message == WM_KEYDOWN      ? "keydown"
                       : message.message == WM_KEYUP      ? "keyup"
                       : message.message == WM_CHAR       ? "char"
                       : message.message == WM_SYSKEYDOWN ? "syskeydown"
                       : message.message == WM_SYSKEYUP   ? "syskeyup"
                                                          : nullptr;
    if (!kind) return;
    record({"Key", kind, std::to_string(static_cast<unsigned>(message.wParam))});
}

std::wstring MovieSession::caption() const {
    if (!hasMovie_) return L"stand-in player: no movie loaded";
    if (!movieValid_) return L"stand-in player: " + movieName_ + L" - " + toUtf16(movieError_);
    return L"stand-in player: " + movieName_ + L", SWF v" + std::to_wstring(info_.version);
}

// A stopped 550 by 400 movie with one frame at 24 fps reads "550x400, 24 fps, 1 frame, stopped. "
// before the fixed sentence; without a valid movie only that sentence is returned.
std::wstring MovieSession::detail() const {
    std::wstring text;
    if (hasMovie_ && movieValid_) {
        wchar_t buffer[128];
        std::swprintf(buffer, 128, L"%dx%d, %g fps, %u frame%ls%ls. ", info_.widthPixels(), info_.heightPixels(),
                      info_.frameRate(), info_.frameCount, info_.frameCount == 1 ? L"" : L"s",
                      stopped_ ? L", stopped" : L"");
        text = buffer;
    }
    return text + L"Flash content is not played here.";
}

// An override wins over the movie's own colour, and white is the fallback. Stored colours have red
// in the high byte and GDI wants it in the low one, so 0xFF8000 becomes 0x0080FF.
COLORREF MovieSession::backgroundColour() const {
    long rgb = overrideColour_ >= 0                   ? overrideColour_
               : (movieValid_ && info_.hasBackground) ? static_cast<long>(info_.backgroundRgb)
                                                      : 0xFFFFFF;
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace vyn::player
