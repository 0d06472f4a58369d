/*
 * Converts text between UTF-8, UTF-16 and the platform's wide characters. The two strict
 * converters build their result in a local string and move it into out at the end, so a failed
 * call leaves out as it was. fromUtf8 and toUtf8 wrap them and turn a failure into an empty text.
 * The wide conversions have no failure path, and an unpaired surrogate passes through them as a
 * unit of its own.
 */
#include "payload/text.h"

#include <cstdint>

namespace vyn::payload {

bool utf8ToUtf16(std::string_view utf8, Text& out) {
    Text result;
    result.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const uint8_t b0 = static_cast<uint8_t>(utf8[i]);
        if (b0 < 0x80) {
            result.push_back(b0);
            ++i;
            continue;
        }
        // extra counts the continuation bytes, cp gathers the payload bits, and minimum is the
        // smallest code point that needs this length.
        int extra;
        uint32_t cp;
        uint32_t minimum;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07;
            minimum = 0x10000;
        } else return false;
        // n - i includes the lead byte, so extra + 1 bytes must be left. E2 82 at the end gives 2
        // <= 2 and fails before the loop can read past the text.
        if (n - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t b = static_cast<uint8_t>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so this overlong zero
        // fails here.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
            // give DE00.
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    out = std::move(result);
    return true;
}

bool utf16ToUtf8(std::u16string_view text, std::string& out) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The length test comes first, so a high surrogate at the very end fails without
            // reading beyond it.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // U+00E9 gives C3 (0xC0 | 3) and then A9 (0x80 | 0x29).
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    out = std::move(result);
    return true;
}

Text fromUtf8(std::string_view utf8) {
    Text out;
    // An empty result can mean either empty or invalid input; callers that must tell them apart
    // need utf8ToUtf16.
    return utf8ToUtf16(utf8, out) ? out : Text();
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    return utf16ToUtf8(text, out) ? out : std::string();
}

Text fromWide(std::wstring_view wide) {
    if constexpr (sizeof(wchar_t) == 2) {
        return Text(wide.begin(), wide.end());
    } else {
        Text out;
        for (wchar_t w : wide) {
            uint32_t cp = static_cast<uint32_t>(w);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(cp));
            }
        }
        return out;
    }
}

std::wstring toWide(std::u16string_view text) {
    if constexpr (sizeof(wchar_t) == 2) {
        return std::wstring(text.begin(), text.end());
    } else {
        std::wstring out;
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t cp = text[i];
            // Only a complete pair is joined; a lone surrogate is copied as it is, where
            // utf16ToUtf8 would fail.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            out.push_back(static_cast<wchar_t>(cp));
        }
        return out;
    }
}

}  // namespace vyn::payload
