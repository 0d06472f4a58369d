/*
 * Turns script text into commands and runs them one after another against a MovieHost.
 * parseMovieScript checks verbs, argument counts and literal numbers up front but leaves escapes
 * and ${name} in the tokens, because expand resolves them when the command runs. resume calls
 * execute until a command yields, fails or ends the script; a waiting command keeps its place and
 * is run again on the next resume. The note methods only append to events_, and the wait commands
 * read that queue from cursor_ on, so a driver notes an event first and resumes afterwards.
 */
#include "player/movie_script.h"

#include "player/invoke_xml.h"

#include <cstdlib>

namespace vyn::player {

namespace {

// The argument counts leave out the verb itself, and both bounds are inclusive.
struct VerbRule {
    const char* verb;
    size_t minArgs;
    size_t maxArgs;
    int numericArg;  // index of an argument that must be a literal number, or -1
};

// The largest size_t, so the upper bound can never be exceeded.
constexpr size_t kMany = static_cast<size_t>(-1);

const VerbRule kVerbs[] = {
    // clang-format off
    {"call", 1, kMany, -1},      {"expect-reply", 1, 1, -1}, {"callback", 1, 2, -1},
    {"setvar", 2, 2, -1},        {"expect-var", 2, 2, -1},   {"wait", 1, 1, 0},
    {"wait-var", 1, 2, -1},      {"wait-call", 1, 2, -1},    {"timeout", 1, 1, 0},
    {"let", 2, 2, -1},           {"request", 1, 1, -1},      {"loadmovie", 1, 1, -1},
    {"log", 0, kMany, -1},       {"quit", 0, 0, -1},
    // clang-format on
};

const VerbRule* findVerb(const std::string& verb) {
    for (const auto& v : kVerbs) {
        if (verb == v.verb) return &v;
    }
    return nullptr;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Nine digits at most keep the value below one billion, so converting it and adding it to the
// clock in execute has ample room. Signs, spaces and the empty string are refused.
bool isNumber(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string lineError(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

}  // namespace

// After a failure script still holds the commands read before the bad line, so it is to be used
// only when the result is true. Empty text is valid and gives a script without commands.
bool parseMovieScript(const std::string& text, MovieScript& script, std::string& error) {
    script = MovieScript{};
    error.clear();
    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    int lineNumber = 0;
    // start may equal the size, for empty text or after a final newline. That pass sees an empty
    // line and leaves through the test of end.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        ScriptCommand command;
        command.line = lineNumber;
        size_t i = 0;
        std::vector<ScriptToken> tokens;
        while (true) {
            while (i < line.size() && isSpace(line[i])) ++i;
            if (i >= line.size()) break;
            if (tokens.empty() && line[i] == '#') break;  // a comment line
            ScriptToken token;
            if (line[i] == '"') {
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i];
                    // The pair is kept as written, so that an escaped quote does not close the
                    // argument and expand can decode it later. A lone backslash at the end of the
                    // line leaves the quote unclosed.
                    if (c == '\\') {
                        if (i + 1 >= line.size()) break;
                        token.text += c;
                        token.text += line[i + 1];
                        i += 2;
                        continue;
                    }
                    if (c == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    token.text += c;
                    ++i;
                }
                if (!closed) {
                    error = lineError(lineNumber, "unclosed quote");
                    return false;
                }
                if (i < line.size() && !isSpace(line[i])) {
                    error = lineError(lineNumber, "a quoted argument must be followed by a space");
                    return false;
                }
            } else {
                while (i < line.size() && !isSpace(line[i])) token.text += line[i++];
            }
            // A pair of quotes with nothing between them is pushed too, which is how a script
            // passes an empty argument.
            tokens.push_back(std::move(token));
        }
        if (tokens.empty()) {
            if (end == text.size()) break;
            continue;
        }
        command.verb = tokens.front().text;
        command.args.assign(tokens.begin() + 1, tokens.end());
        // A quoted first word is never a command, even when its text equals a verb.
        const VerbRule* rule = tokens.front().quoted ? nullptr : findVerb(command.verb);
        if (!rule) {
            error = lineError(lineNumber, "unknown command \"" + command.verb + "\"");
            return false;
        }
        if (command.args.size() < rule->minArgs || command.args.size() > rule->maxArgs) {
            error = lineError(lineNumber, "wrong number of arguments for " + command.verb);
            return false;
        }
        // This looks at the text before substitution: "wait 500" passes, while "wait ${ms}" is
        // refused whatever ms holds.
        if (rule->numericArg >= 0 && !isNumber(command.args[rule->numericArg].text)) {
            error = lineError(lineNumber, command.verb + " needs a number of milliseconds");
            return false;
        }
        script.commands.push_back(std::move(command));
        if (end == text.size()) break;
    }
    return true;
}

// Runs without recursion by remembering only the latest star. For a*c against abcc, the star first
// holds nothing, then b. The first c then matches but text is left over, so the star takes bc and
// the last c completes the match.
bool globMatch(const std::string& pattern, const std::string& text) {
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            // Goes back to just after the star and lets it hold one character more than last time.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The host is kept by reference and must outlive the runner, while the script and the variables
// become the runner's own.
ScriptRunner::ScriptRunner(MovieScript script, MovieHost& host, std::map<std::string, std::string> vars)
    : script_(std::move(script)), host_(host), vars_(std::move(vars)) {}

void ScriptRunner::noteSetVariable(const std::string& name, const std::string& value) {
    events_.push_back({false, name, value});
}

// A call with the arguments 1 and 2 is stored as "1,2", the text that the pattern of wait-call is
// matched against.
void ScriptRunner::noteFunctionCall(const std::string& name, const std::vector<std::string>& args) {
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) joined += ',';
        joined += args[i];
    }
    events_.push_back({true, name, joined});
}

bool ScriptRunner::callbackReply(const std::string& name, std::string& replyValueText) const {
    auto it = callbacks_.find(name);
    if (it == callbacks_.end()) return false;
    replyValueText = it->second;
    return true;
}

// Values are inserted as they are and not scanned again, so a ${ inside a value stays plain text.
// In a quoted token a backslash makes the next character literal, apart from n, t and r, so \${x}
// yields ${x}. In an unquoted token a backslash is an ordinary character.
bool ScriptRunner::expand(const ScriptToken& token, std::string& out) {
    out.clear();
    const std::string& s = token.text;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (token.quoted && c == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            continue;
        }
        if (c == '$' && i + 1 < s.size() && s[i + 1] == '{') {
            size_t close = s.find('}', i + 2);
            if (close == std::string::npos) {
                failure_ = "unclosed ${ in \"" + s + "\"";
                return false;
            }
            std::string name = s.substr(i + 2, close - i - 2);
            auto it = vars_.find(name);
            if (it == vars_.end()) {
                failure_ = "unknown variable ${" + name + "}";
                return false;
            }
            out += it->second;
            i = close;
            continue;
        }
        out += c;
    }
    return true;
}

// message may be failure_ itself, as when expand has failed; the new text is complete before it
// replaces the old. Once the state is Failed, resume runs nothing more.
bool ScriptRunner::fail(const ScriptCommand& command, const std::string& message) {
    failure_ = "line " + std::to_string(command.line) + ": " + message;
    state_ = State::Failed;
    host_.record({"ScriptFail", failure_});
    return false;
}

// Runs one command. yield is set when the script must wait; the result is false when it failed.
bool ScriptRunner::execute(const ScriptCommand& command, uint64_t nowMs, bool& yield) {
    yield = false;
    std::vector<std::string> a(command.args.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (!expand(command.args[i], a[i])) return fail(command, failure_);
    }
    const std::string& verb = command.verb;

    if (verb == "call") {
        std::vector<InvokeArgument> args;
        for (size_t i = 1; i < a.size(); ++i) {
            InvokeArgument arg;
            // The quotes decide here: an unquoted %null sends a null, a quoted one sends those
            // five characters. a and command.args share their indexes, and index 0 is the function
            // name.
            if (!command.args[i].quoted && a[i] == "%null") {
                arg.kind = InvokeArgument::Kind::Null;
            } else {
                arg.text = a[i];
            }
            args.push_back(std::move(arg));
        }
        // The host may note events or call resume again before this returns. New events just queue
        // up, and inResume_ turns the nested resume away.
        std::string reply = host_.externalCall(buildInvokeRequest(a[0], args));
        lastReply_ = decodeReplyValue(reply);
        vars_["reply"] = lastReply_;
    } else if (verb == "expect-reply") {
        if (!globMatch(a[0], lastReply_))
            return fail(command, "reply \"" + lastReply_ + "\" does not match \"" + a[0] + "\"");
    } else if (verb == "callback") {
        // Stored ready to send, as reply value text, so callbackReply only has to look it up.
        // Without a second argument the function answers undefined.
        callbacks_[a[0]] = a.size() > 1 ? "<string>" + xmlEscape(a[1]) + "</string>" : "<undefined/>";
    } else if (verb == "setvar") {
        host_.setMovieVariable(a[0], a[1]);
    } else if (verb == "expect-var") {
        std::string value;
        if (!host_.movieVariable(a[0], value)) return fail(command, "variable " + a[0] + " is not set");
        if (!globMatch(a[1], value))
            return fail(command, "variable " + a[0] + " is \"" + value + "\", not \"" + a[1] + "\"");
    } else if (verb == "wait") {
        // waitArmed_ tells the first run of this command from its repeats, so the end is fixed
        // once. "wait 500" begun at 1000 sets wakeAt_ to 1500; a resume at 1200 yields again and
        // one at 1500 goes on.
        if (!waitArmed_) {
            waitArmed_ = true;
            wakeAt_ = nowMs + std::strtoull(a[0].c_str(), nullptr, 10);
        }
        if (nowMs < wakeAt_) {
            yield = true;
            return true;
        }
        waitArmed_ = false;
    } else if (verb == "wait-var" || verb == "wait-call") {
        bool wantCall = verb == "wait-call";
        // Events that came before the wait began count too. A match also uses up the unmatched
        // events ahead of it, so later waits see only what followed. The search comes before the
        // deadline test, so an event that is already queued wins even when the resume is late.
        for (size_t i = cursor_; i < events_.size(); ++i) {
            const Event& e = events_[i];
            if (e.isCall == wantCall && e.name == a[0] && (a.size() < 2 || globMatch(a[1], e.value))) {
                cursor_ = i + 1;
                waitArmed_ = false;
                lastReply_ = e.value;
                vars_["reply"] = e.value;
                return true;
            }
        }
        if (!waitArmed_) {
            waitArmed_ = true;
            waitDeadline_ = nowMs + timeoutMs_;
        }
        // With a timeout of 0 this is true on the first run, so the command only checks what is
        // queued already.
        if (nowMs >= waitDeadline_) {
            waitArmed_ = false;
            std::string what = (wantCall ? "a call of " : "a setting of ") + a[0];
            if (a.size() > 1) what += " matching \"" + a[1] + "\"";
            return fail(command, "timed out waiting for " + what);
        }
        wakeAt_ = waitDeadline_;
        yield = true;
    } else if (verb == "timeout") {
        timeoutMs_ = std::strtoull(a[0].c_str(), nullptr, 10);
    } else if (verb == "let") {
        vars_[a[0]] = a[1];
    } else if (verb == "request") {
        std::string bytes, reason;
        // A failed fetch does not fail the script: it goes on with an empty reply and "failed" in
        // ${status}, which the script can test.
        bool ok = host_.fetch(a[0], bytes, reason);
        lastReply_ = ok ? bytes : "";
        vars_["reply"] = lastReply_;
        vars_["status"] = ok ? "ok" : "failed";
    } else if (verb == "loadmovie") {
        pendingMovie_ = a[0];
        state_ = State::LoadMovie;
        yield = true;
    } else if (verb == "log") {
        std::string text;
        for (size_t i = 0; i < a.size(); ++i) text += (i ? " " : "") + a[i];
        host_.record({"ScriptLog", text});
    } else if (verb == "quit") {
        pc_ = script_.commands.size();
    }
    return true;
}

ScriptRunner::State ScriptRunner::resume(uint64_t nowMs) {
    // Stopped states are final. A call from inside a running command gets the present state back,
    // because a second loop would run the command at pc_ twice.
    if (inResume_ || state_ == State::Finished || state_ == State::Failed || state_ == State::LoadMovie) return state_;
    inResume_ = true;
    state_ = State::Running;
    while (pc_ < script_.commands.size()) {
        const ScriptCommand& command = script_.commands[pc_];
        bool yield = false;
        if (!execute(command, nowMs, yield)) {
            inResume_ = false;
            return state_;
        }
        if (state_ == State::LoadMovie) {
            // The script is over once it asks for another movie. This path returns before the
            // ScriptEnd record, which is kept for scripts that reach their end.
            pc_ = script_.commands.size();
            inResume_ = false;
            return state_;
        }
        if (yield) {
            state_ = State::Waiting;
            inResume_ = false;
            return state_;
        }
        // quit has already moved pc_ to the end, and it must not be pushed past it.
        if (pc_ < script_.commands.size()) ++pc_;
    }
    state_ = State::Finished;
    host_.record({"ScriptEnd"});
    inResume_ = false;
    return state_;
}

}  // namespace vyn::player
