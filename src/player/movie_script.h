// The movie script: how a test or a demo acts as the movie inside the stand-in player.
//
// A script is UTF-8 text, one command per line; see docs/stand-in-player.md for the language.
// This file holds the parser and the runner. The runner never blocks: it runs commands until one
// must wait (for time, or for a call the runtime makes into the movie), and tells its driver
// when to resume. The driver (the stand-in control) feeds it the runtime's calls as they arrive.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vyn::player {

struct ScriptToken {
    std::string text;
    bool quoted = false;
};

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<ScriptToken> args;
};

struct MovieScript {
    std::vector<ScriptCommand> commands;
};

// Fails with "line N: reason" on an unknown command, a wrong number of arguments, an unclosed
// quote or a bad number.
bool parseMovieScript(const std::string& text, MovieScript& script, std::string& error);

// What the runner needs from the player it runs in.
class MovieHost {
public:
    virtual ~MovieHost() = default;
    // An ExternalInterface call: sends the request and returns the reply value text the container
    // gave ("<string>..</string>" and so on), empty when it gave none.
    virtual std::string externalCall(const std::string& request) = 0;
    // Fetches a resource for the movie; false with a reason when it cannot be had.
    virtual bool fetch(const std::string& url, std::string& bytes, std::string& reason) = 0;
    virtual void setMovieVariable(const std::string& name, const std::string& value) = 0;
    virtual bool movieVariable(const std::string& name, std::string& value) = 0;
    // One record for the trace (fields as for traceLine).
    virtual void record(const std::vector<std::string>& fields) = 0;
};

class ScriptRunner {
public:
    enum class State { Running, Waiting, LoadMovie, Finished, Failed };

    // vars: the script variables it starts with (the ${name} substitutions), for example those
    // inherited from the movie that loaded this one.
    ScriptRunner(MovieScript script, MovieHost& host, std::map<std::string, std::string> vars);

    // Runs commands until the script must wait or stops. nowMs is a monotonic clock.
    State resume(uint64_t nowMs);
    State state() const { return state_; }
    // While Waiting: the clock value at which to resume at the latest.
    uint64_t wakeAt() const { return wakeAt_; }
    // In state LoadMovie: the URL to load into level 0; the driver loads it and starts its script.
    const std::string& pendingMovie() const { return pendingMovie_; }
    const std::map<std::string, std::string>& vars() const { return vars_; }
    const std::string& failure() const { return failure_; }

    // Calls the runtime makes into the movie, in the order they arrive.
    void noteSetVariable(const std::string& name, const std::string& value);
    void noteFunctionCall(const std::string& name, const std::vector<std::string>& args);
    // The reply of a function the script offers with "callback"; false when it offers none.
    bool callbackReply(const std::string& name, std::string& replyValueText) const;

private:
    struct Event {
        bool isCall;
        std::string name;
        std::string value;  // variable value, or the call's arguments joined by ","
    };
    bool expand(const ScriptToken& token, std::string& out);
    bool fail(const ScriptCommand& command, const std::string& message);
    bool execute(const ScriptCommand& command, uint64_t nowMs, bool& yield);

    MovieScript script_;
    MovieHost& host_;
    std::map<std::string, std::string> vars_;
    std::map<std::string, std::string> callbacks_;
    std::vector<Event> events_;
    size_t cursor_ = 0;
    size_t pc_ = 0;
    bool waitArmed_ = false;
    uint64_t waitDeadline_ = 0;
    uint64_t timeoutMs_ = 10000;
    uint64_t wakeAt_ = 0;
    std::string lastReply_ = "undefined";
    std::string pendingMovie_;
    std::string failure_;
    State state_ = State::Running;
    bool inResume_ = false;
};

// Whole-text match where '*' stands for any run of characters and '?' for any one character.
bool globMatch(const std::string& pattern, const std::string& text);

}  // namespace vyn::player
