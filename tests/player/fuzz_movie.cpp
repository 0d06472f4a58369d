// Fuzz target: a movie from arbitrary bytes, the script it carries, and the same bytes read as a
// container's request and as a reply, all of which reach the stand-in player from outside.
#include <cstddef>
#include <cstdint>
#include <string>

#include "player/invoke_xml.h"
#include "player/movie_script.h"
#include "player/swf_header.h"

using namespace vyn::player;

namespace {

// Runs a script against a player that answers nothing, so that every command path executes.
class QuietPlayer : public MovieHost {
public:
    std::string externalCall(const std::string& request) override { return request.size() % 2 ? "<true/>" : ""; }
    bool fetch(const std::string& url, std::string& bytes, std::string&) override {
        bytes = url;
        return !url.empty();
    }
    void setMovieVariable(const std::string&, const std::string&) override {}
    bool movieVariable(const std::string& name, std::string& value) override {
        value = name;
        return name.size() % 2 == 0;
    }
    void record(const std::vector<std::string>&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SwfInfo info;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string script = parseSwf(data, size, info, error) && info.hasScript ? info.script : text;
    MovieScript parsed;
    if (parseMovieScript(script, parsed, error)) {
        QuietPlayer player;
        ScriptRunner runner(parsed, player, {{"moviebase", "m"}});
        runner.noteSetVariable("a", text);
        runner.noteFunctionCall("b", {text});
        // A bounded number of steps with the clock jumping past every wait.
        for (uint64_t now = 0; now < 5 && runner.resume(now * 20000) == ScriptRunner::State::Waiting; ++now) {}
    }
    InvokeRequest request;
    parseInvokeRequest(text, request);
    decodeReplyValue(text);
    xmlUnescape(text);
    return 0;
}
