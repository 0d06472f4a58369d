/*
 * Turns the fields of an operation into one line and back. traceLine escapes each field before
 * joining them with tabs, so a tab left in the line is a separator; splitFields relies on that and
 * undoes both steps in one pass, for narrow and wide text.
 */
#include "player/trace_text.h"

namespace vyn::player {

std::string escapeTraceField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    // Going byte by byte is fine for UTF-8, whose multi-byte characters contain no ASCII bytes.
    for (char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string traceLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += escapeTraceField(fields[i]);
    }
    return line;
}

namespace {

template <typename Char>
std::vector<std::basic_string<Char>> splitFields(std::basic_string_view<Char> line) {
    // Starts with one field, so an empty line gives one empty field.
    std::vector<std::basic_string<Char>> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const Char c = line[i];
        if (c == Char('\t')) {
            fields.emplace_back();
        } else if (c == Char('\\') && i + 1 < line.size()) {
            // Consuming both characters keeps an escaped backslash followed by t from becoming a
            // tab. A lone backslash at the line's end is kept.
            const Char e = line[++i];
            fields.back() += e == Char('t') ? Char('\t') : e == Char('n') ? Char('\n') : e == Char('r') ? Char('\r') : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::vector<std::string> splitTraceLine(std::string_view line) { return splitFields(line); }
std::vector<std::wstring> splitTraceLine(std::wstring_view line) { return splitFields(line); }

}  // namespace vyn::player
