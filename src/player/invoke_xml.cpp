/*
 * Writes calls and values as small XML texts and reads such texts back by plain text search,
 * without an XML parser. Writing goes through xmlEscape. Reading goes through readValue, which
 * takes one value element at a cursor and hands string content to xmlUnescape, which tries
 * decodeReference at each ampersand. parseInvokeRequest runs readValue in a loop over the
 * arguments, while decodeReplyValue runs it once on a reply. The functions share no state: the
 * cursor is passed by reference, and a failed read leaves it where it was.
 */
#include "player/invoke_xml.h"

#include <cstdlib>

namespace vyn::player {

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// decodeReference has already refused zero, surrogates and values above 0x10FFFF, so four bytes
// are enough here. For example 0x20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 | 0x02 and
// 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the reference starting at text[i] == '&'; returns its length, 0 when it is none.
size_t decodeReference(std::string_view text, size_t i, std::string& out) {
    static const struct {
        std::string_view name;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& n : kNamed) {
        if (text.compare(i, n.name.size(), n.name) == 0) {
            out += n.c;
            return n.name.size();
        }
    }
    if (i + 2 < text.size() && text[i + 1] == '#') {
        size_t semi = text.find(';', i + 2);
        // semi - i is the length of the reference without its semicolon. The bound leaves at most
        // ten characters between "&#" and ";", so a stray "&#" is not joined to a semicolon far
        // behind it.
        if (semi == std::string_view::npos || semi - i > 12) return 0;
        std::string digits(text.substr(i + 2, semi - i - 2));
        int base = 10;
        if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
            base = 16;
            digits.erase(0, 1);
        }
        if (digits.empty()) return 0;
        char* end = nullptr;
        unsigned long cp = std::strtoul(digits.c_str(), &end, base);
        // strtoul stops at the first character that is no digit of the base, so *end shows whether
        // the whole text was read. A number too large for it comes back as ULONG_MAX, which the
        // range test refuses too. For "&#x41;" cp is 65 and the length returned is 6.
        if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        appendUtf8(out, cp);
        return semi - i + 1;
    }
    return 0;
}

// Decodes one value element starting at text[pos] == '<'; sets pos after it.
bool readValue(std::string_view text, size_t& pos, std::string& value) {
    auto startsAt = [&](std::string_view s) { return text.compare(pos, s.size(), s) == 0; };
    static const struct {
        std::string_view tag;
        std::string_view value;
    } kEmpty[] = {{"<true/>", "true"}, {"<false/>", "false"}, {"<null/>", "null"}, {"<undefined/>", "undefined"}};
    for (const auto& e : kEmpty) {
        if (startsAt(e.tag)) {
            value = std::string(e.value);
            pos += e.tag.size();
            return true;
        }
    }
    static const struct {
        std::string_view open, close;
        bool unescape;
    } kText[] = {{"<string>", "</string>", true}, {"<number>", "</number>", false}};
    for (const auto& t : kText) {
        if (startsAt(t.open)) {
            size_t begin = pos + t.open.size();
            size_t end = text.find(t.close, begin);
            if (end == std::string_view::npos) return false;
            std::string_view content = text.substr(begin, end - begin);
            value = t.unescape ? xmlUnescape(content) : std::string(content);
            pos = end + t.close.size();
            return true;
        }
    }
    if (startsAt("<string/>")) {
        value.clear();
        pos += 9;
        return true;
    }
    return false;
}

}  // namespace

std::string xmlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
            size_t used = decodeReference(text, i, out);
            if (used) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string buildInvokeRequest(std::string_view name, const std::vector<InvokeArgument>& args) {
    std::string out = "<invoke name=\"" + xmlEscape(name) + "\" returntype=\"xml\"><arguments>";
    for (const auto& a : args) {
        if (a.kind == InvokeArgument::Kind::Null) {
            out += "<null/>";
        } else {
            out += "<string>" + xmlEscape(a.text) + "</string>";
        }
    }
    out += "</arguments></invoke>";
    return out;
}

bool parseInvokeRequest(std::string_view text, InvokeRequest& out) {
    out = InvokeRequest{};
    size_t invoke = text.find("<invoke");
    if (invoke == std::string_view::npos) return false;
    size_t tagEnd = text.find('>', invoke);
    if (tagEnd == std::string_view::npos) return false;
    std::string_view tag = text.substr(invoke, tagEnd - invoke);
    // The leading space keeps an attribute whose name merely ends in "name" from matching; 7 is
    // the length of the searched text.
    size_t nameAt = tag.find(" name=\"");
    if (nameAt == std::string_view::npos) return false;
    nameAt += 7;
    size_t nameEnd = tag.find('"', nameAt);
    if (nameEnd == std::string_view::npos) return false;
    out.name = xmlUnescape(tag.substr(nameAt, nameEnd - nameAt));
    if (tag.size() && tag.back() == '/') return true;  // <invoke .../>: no arguments
    size_t pos = text.find("<arguments>", tagEnd);
    if (pos == std::string_view::npos) return true;
    pos += 11;
    // The cursor must stand exactly on an element each time round: white space between arguments
    // makes readValue fail and the parse with it. out then keeps the name and the arguments read
    // so far, so a caller has to look at the result first.
    while (pos < text.size() && text.compare(pos, 12, "</arguments>") != 0) {
        std::string value;
        if (!readValue(text, pos, value)) return false;
        out.args.push_back(std::move(value));
    }
    // Still inside the text means the loop stopped at the closing tag; running off the end means
    // the tag was missing.
    return pos < text.size();
}

std::string decodeReplyValue(std::string_view reply) {
    size_t pos = 0;
    while (pos < reply.size() && (reply[pos] == ' ' || reply[pos] == '\n' || reply[pos] == '\r' || reply[pos] == '\t'))
        ++pos;
    std::string value;
    // What follows the first value is ignored.
    if (pos < reply.size() && readValue(reply, pos, value)) return value;
    return "undefined";
}

}  // namespace vyn::player
