/*
 * Builds one JSON line for each bridge event and appends it to a trace file. The public calls
 * assemble a line from head(), text() and texts() on the calling thread, and write() alone takes
 * the lock, around the sink. Strings that come from outside pass through text(), which masks
 * secure values before escaping. One process-wide trace is owned by owner() and read through the
 * atomic current, so a disabled trace costs its callers a pointer load.
 */
#include "bridge/bridge_trace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "bridge/platform_services.h"
#include "bridge/text_rules.h"
#include "payload/file_io.h"
#include "util/json_text.h"

namespace vyn::bridge {

namespace {

class FileSink final : public TraceSink {
public:
    // Takes over an open, non-null file, which the destructor closes.
    explicit FileSink(std::FILE* file) : file_(file) {}
    ~FileSink() override { std::fclose(file_); }
    void writeLine(const std::string& line) override {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

// Three decimals, without quotes: 12.5 becomes 12.500.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

const char* transportName(Transport transport) {
    switch (transport) {
    case Transport::CallVariable:
        return "callVariable";
    case Transport::EventCallback:
        return "eventCallback";
    case Transport::Invoke:
        return "invoke";
    }
    return "";
}

// A borrowed pointer to the object that owner() keeps alive; the release store and acquire load
// let a thread that sees it also see the finished trace.
std::atomic<BridgeTrace*> current{nullptr};
std::unique_ptr<BridgeTrace>& owner() {
    static std::unique_ptr<BridgeTrace> trace;
    return trace;
}

}  // namespace

std::unique_ptr<TraceSink> openTraceFile(const std::wstring& path) {
    // "wb" empties an existing file and keeps each line break a single byte.
    std::FILE* file = payload::openFile(payload::fromWide(path), "wb");
    if (file == nullptr) return nullptr;
    return std::make_unique<FileSink>(file);
}

BridgeTrace::BridgeTrace(std::unique_ptr<TraceSink> sink, Secrets secrets)
    : sink_(std::move(sink)), secrets_(std::move(secrets)), start_(std::chrono::steady_clock::now()) {}

// Masking comes before JSON escaping, because a secret containing a quote or backslash would no
// longer match its escaped form. The result already carries its quotes.
std::string BridgeTrace::text(const std::wstring& value) const {
    std::wstring shown = value;
    for (const auto& [name, secret] : secrets_) {
        payload::Text plain = secret.getText();
        std::wstring wide = payload::toWide(plain);
        if (!wide.empty()) replaceAll(shown, wide, L"(secure variable " + payload::toWide(name) + L")");
        // The plain text is kept no longer than this comparison needs it.
        std::fill(plain.begin(), plain.end(), u'\0');
        std::fill(wide.begin(), wide.end(), L'\0');
    }
    return util::jsonString(payload::toUtf8(payload::fromWide(shown)));
}

std::string BridgeTrace::texts(const std::vector<std::wstring>& values) const {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + text(values[i]);
    return out + "]";
}

// Leaves the object open, so each caller must append the closing brace. what goes in unescaped and
// must be a plain literal.
std::string BridgeTrace::head(const char* what) {
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    return "{\"t\":" + number(elapsed) + ",\"what\":\"" + what + "\"";
}

void BridgeTrace::write(const std::string& line) {
    std::lock_guard<std::mutex> hold(guard_);
    if (sink_) sink_->writeLine(line);
}

void BridgeTrace::command(int32_t formId, const std::wstring& command, const std::vector<std::wstring>& arguments,
                          const std::wstring& reply, bool secretReply, const std::wstring& refusal,
                          double milliseconds) {
    std::string line = head(refusal.empty() ? "command" : "refused");
    line +=
        ",\"form\":" + std::to_string(formId) + ",\"command\":" + text(command) + ",\"arguments\":" + texts(arguments);
    // A secret reply never reaches text(); a fixed string takes its place.
    if (!refusal.empty()) line += ",\"reason\":" + text(refusal);
    else line += ",\"reply\":" + (secretReply ? util::jsonString("(secure variable)") : text(reply));
    write(line + ",\"ms\":" + number(milliseconds) + "}");
}

void BridgeTrace::refusedRequest(const std::wstring& request, const std::wstring& reason) {
    write(head("refused") + ",\"form\":null,\"request\":" + text(request) + ",\"reason\":" + text(reason) + "}");
}

void BridgeTrace::delivered(int32_t formId, const std::wstring& functionName,
                            const std::vector<std::wstring>& arguments, Transport transport, bool ok) {
    write(head("delivered") + ",\"form\":" + std::to_string(formId) + ",\"function\":" + text(functionName) +
          ",\"arguments\":" + texts(arguments) + ",\"transport\":\"" + transportName(transport) +
          "\",\"ok\":" + (ok ? "true" : "false") + "}");
}

BridgeTrace* bridgeTrace() { return current.load(std::memory_order_acquire); }

// The new pointer is published before the assignment destroys the old trace, so later
// bridgeTrace() calls cannot return the old one. Pointers fetched earlier become invalid.
void setBridgeTrace(std::unique_ptr<BridgeTrace> trace) {
    current.store(trace.get(), std::memory_order_release);
    owner() = std::move(trace);
}

bool startBridgeTrace(PlatformServices& platform, const BridgeTrace::Secrets& secrets) {
    const std::wstring path = platform.environmentVariable(kBridgeTraceVariable);
    if (path.empty()) return true;
    // Opened before the running trace is replaced, so a failure leaves that one in place.
    std::unique_ptr<TraceSink> sink = openTraceFile(path);
    if (!sink) return false;
    setBridgeTrace(std::make_unique<BridgeTrace>(std::move(sink), secrets));
    return true;
}

}  // namespace vyn::bridge
