// The bridge trace: what passes between the movies and the runtime, for finding out what a movie
// asked and what it was told. Every command with its form, decoded arguments, answer and the time
// it took; every refused request and command (and why); every call delivered into a movie (the
// handler and record calls of events, and the movie functions that modules call), with the
// transport it took.
//
// Off unless asked for: the runtime starts it when the environment variable VYN_BRIDGE_TRACE names
// a file. Each line of the file is one JSON object:
//   {"t":12.5,"what":"command","form":0,"command":"vyn.Application.settitle","arguments":["Hi"],
//    "reply":"","ms":0.02}
//   {"t":13.1,"what":"refused","form":0,"command":"vyn.Nothing.here","arguments":[],"reason":"...","ms":0.5}
//   {"t":20.0,"what":"delivered","form":0,"function":"onFormResize","arguments":["main","800",...],
//    "transport":"callVariable","ok":true}
// "t" is milliseconds since the trace began.
//
// It never shows the plain text of a secure variable: the answer of a method that returns one is
// replaced by "(secure variable)", and any other text that holds a secure variable's value (a
// movie may pass one on to another command) has each occurrence replaced by "(secure variable
// NAME)". The values are deciphered for that only while a line is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/movie_delivery.h"
#include "payload/protected_value.h"

namespace vyn::bridge {

class PlatformServices;

// Where the trace's lines go.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // One line of UTF-8 without its line break.
    virtual void writeLine(const std::string& line) = 0;
};

// A file that gets each line as it is written, so that the trace survives a crash.
std::unique_ptr<TraceSink> openTraceFile(const std::wstring& path);

class BridgeTrace {
public:
    using Secrets = std::map<payload::Text, payload::ProtectedValue>;

    // secrets: the project's secure variables, kept enciphered as the payload holds them.
    BridgeTrace(std::unique_ptr<TraceSink> sink, Secrets secrets);

    // A command that ran (a module method or a handshake command), or one that was refused:
    // refusal is then the reason and reply is not shown. secretReply hides the answer.
    void command(int32_t formId, const std::wstring& command, const std::vector<std::wstring>& arguments,
                 const std::wstring& reply, bool secretReply, const std::wstring& refusal, double milliseconds);
    // A request that is refused before any command is known.
    void refusedRequest(const std::wstring& request, const std::wstring& reason);
    // A call into a movie.
    void delivered(int32_t formId, const std::wstring& functionName, const std::vector<std::wstring>& arguments,
                   Transport transport, bool ok);

private:
    std::string text(const std::wstring& value) const;
    std::string texts(const std::vector<std::wstring>& values) const;
    std::string head(const char* what);
    void write(const std::string& line);

    std::unique_ptr<TraceSink> sink_;
    const Secrets secrets_;
    const std::chrono::steady_clock::time_point start_;
    std::mutex guard_;  // calls into movies may come from more than one thread
};

// The process's trace, or null while it is off.
BridgeTrace* bridgeTrace();

// Starts the process's trace when the platform's environment names a file in VYN_BRIDGE_TRACE
// (a trace started before is ended first); nothing otherwise. secrets: the project's secure
// variables. False when a file was named but cannot be written.
bool startBridgeTrace(PlatformServices& platform, const BridgeTrace::Secrets& secrets);

// Makes the given trace the process's one (null ends it); for tests and tools.
void setBridgeTrace(std::unique_ptr<BridgeTrace> trace);

inline const std::wstring kBridgeTraceVariable = L"VYN_BRIDGE_TRACE";

}  // namespace vyn::bridge
