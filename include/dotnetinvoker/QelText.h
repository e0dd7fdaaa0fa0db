// UTF-8 to and from the host's UTF-16 text, header-only, for hosts that keep
// their own text in UTF-8. Malformed UTF-8 and lone surrogates become U+FFFD
// rather than failing, so that a text always converts. Each function returns
// a new string the caller owns and keeps nothing of its argument; an empty
// text gives an empty one. A zero byte or code unit inside a string is kept
// (the pointer overload reads up to the first one).
#pragma once

#include <cstdint>
#include <string>

#include "QelTypes.h"

namespace DotNetNS {

namespace qeltext_detail {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace qeltext_detail

// Each malformed sequence (a stray or missing continuation byte, an overlong
// form, an encoded surrogate, a value beyond U+10FFFF) gives one U+FFFD.
inline QelString Utf8ToQel(const std::string& text) {
    using namespace qeltext_detail;
    QelString out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        char32_t least;
        if (c < 0x80) {
            cp = c;
            extra = 0;
            least = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            least = 0x10000;
        } else {
            out.push_back(static_cast<QelChar>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        int taken = 0;
        for (; taken < extra && j < text.size() && IsContinuation(static_cast<unsigned char>(text[j])); ++taken, ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        // A sequence cut short ends before the byte that broke it.
        i = j;
        if (taken < extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(static_cast<QelChar>(kReplacement));
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<QelChar>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<QelChar>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<QelChar>(cp));
        }
    }
    return out;
}

// A high surrogate joins only a low one right after it.
inline std::string QelToUtf8(const QelString& text) {
    using namespace qeltext_detail;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// A null text reads as empty.
inline std::string QelToUtf8(const QelChar* text) { return text ? QelToUtf8(QelString(text)) : std::string(); }

}  // namespace DotNetNS
