// The probe control's script: what the probe does, and when. A test writes it to a file and names
// the file in the environment variable PROBE_CONTROL_SCRIPT; each probe instance reads it when it
// is made. Without a script the probe plays the default one below.
//
// One rule per line, fields separated by tabs; empty lines and lines starting with # are skipped:
//   [@N <TAB>] WHEN <TAB> WHAT [<TAB> ARGUMENT]...
// @N limits the rule to the control its container names "player N" (the display-name ambient
// property); a rule without it applies to every instance.
//
// WHEN, the moment the probe acts, always synchronously inside that call:
//   load            once a movie is loaded, from the probe's own window procedure (a posted message)
//   put:NAME        inside the property call put_NAME (Movie, Scale, WMode, ...)
//   function:NAME   inside CallFunction of the function NAME; the function is then offered
//                   (function:NAME:TEXT: only a call whose request text holds TEXT)
//   variable:NAME   inside SetVariable of NAME
//   message:N       inside its window procedure (with a window) or OnWindowMessage (windowless),
//                   for the window message N
//   close           inside Close
//   unsite          inside SetClientSite(null)
// WHAT:
//   call NAME ARG...      a FlashCall of NAME with text arguments; its reply is recorded
//   event KIND            progress (100), readystate (4) or fscommand ("probe", "hello")
//   fetch MODE URL        asks for URL: site (the site's bind host), sync (a blocking stream),
//                         async (an asynchronous bind nobody waits for: it may outlive the
//                         control) or thread (a blocking stream on a thread of its own)
//   answer TEXT           what CallFunction answers (an XML value text), for function: rules
//   focus                 asks its site for the focus, as a control does when it is clicked
#pragma once

#include <string>
#include <vector>

namespace probe {

struct Rule {
    int player = 0;  // 0: every instance
    std::wstring when;
    std::wstring what;
    std::vector<std::wstring> arguments;
};

// The rules of a script text; malformed lines (no WHAT) are skipped.
inline std::vector<Rule> parseRules(const std::wstring& text) {
    std::vector<Rule> rules;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty() || line[0] == L'#') continue;
        std::vector<std::wstring> fields;
        size_t from = 0;
        for (;;) {
            const size_t tab = line.find(L'\t', from);
            fields.push_back(line.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from));
            if (tab == std::wstring::npos) break;
            from = tab + 1;
        }
        Rule rule;
        size_t at = 0;
        if (fields[0].size() > 1 && fields[0][0] == L'@') {
            rule.player = _wtoi(fields[0].c_str() + 1);
            ++at;
        }
        if (fields.size() < at + 2) continue;
        rule.when = fields[at];
        rule.what = fields[at + 1];
        rule.arguments.assign(fields.begin() + static_cast<std::ptrdiff_t>(at + 2), fields.end());
        rules.push_back(rule);
    }
    return rules;
}

// What the probe does without a script: once its movie is loaded it reports its progress, then
// makes the first two calls of a movie's handshake.
inline const wchar_t kDefaultScript[] =
    L"load\tevent\tprogress\n"
    L"load\tevent\treadystate\n"
    L"load\tevent\tfscommand\n"
    L"load\tcall\tvyn.hasEI\n"
    L"load\tcall\tvyn.flash9ready\t0\n";

}  // namespace probe
