// UTF-8 and the host's UTF-16 in both directions: the ends of each encoded
// length, surrogate pairs, lone surrogates and malformed UTF-8, which become
// U+FFFD rather than failing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dotnetinvoker/QelText.h"

namespace {

using DotNetNS::QelToUtf8;
using DotNetNS::Utf8ToQel;

// U+FFFD in UTF-8: the bits of 0xFFFD split 4, 6 and 6 into 1111, 111111 and 111101, giving EF BF
// BD.
const char* const kReplacement = "\xEF\xBF\xBD";

// Shows code units as hex, so lone surrogates stay readable in failure messages: "A" becomes "0041
// ". Each unit takes five characters and a terminator, which fits the buffer.
std::string Units(const QelString& s) {
    std::string out;
    char buf[8];
    for (QelChar c : s) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

TEST(QelText, Utf16ToUtf8) {
    const struct {
        QelString units;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"A", "A"},
        {QelString(1, 0x7F), "\x7F"},
        {QelString(1, 0x80), "\xC2\x80"},
        {QelString(1, 0x7FF), "\xDF\xBF"},
        {QelString(1, 0x800), "\xE0\xA0\x80"},
        {QelString(1, 0xD7FF), "\xED\x9F\xBF"},
        {QelString(1, 0xE000), "\xEE\x80\x80"},
        {QelString(1, 0xFFFF), "\xEF\xBF\xBF"},
        {QelString{0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
        {QelString{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {QelString{u'a', 0xD83D, 0xDE00, u'b'},
         "a\xF0\x9F\x98\x80"
         "b"},
        // Lone surrogates: a high one before anything but a low one, at the
        // end, or a low one on its own.
        {QelString{0xD800, u'A'}, std::string(kReplacement) + "A"},
        {QelString{0xDBFF, 0xE000}, std::string(kReplacement) + "\xEE\x80\x80"},
        {QelString{u'A', 0xD800}, std::string("A") + kReplacement},
        {QelString{0xDC00, u'A'}, std::string(kReplacement) + "A"},
        {QelString{0xDFFF}, kReplacement},
        {QelString{0xDC00, 0xD800}, std::string(kReplacement) + kReplacement},
        {QelString{0xD800, 0xD800, 0xDC00}, std::string(kReplacement) + "\xF0\x90\x80\x80"},
        {QelString{0xD800, 0}, std::string(kReplacement) + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(QelToUtf8(c.units), c.utf8) << Units(c.units);
    // A null text reads as empty.
    EXPECT_EQ(QelToUtf8(static_cast<const QelChar*>(nullptr)), "");
}

TEST(QelText, Utf8ToUtf16) {
    const QelChar r = 0xFFFD;
    const struct {
        std::string utf8;
        QelString units;
    } cases[] = {
        {"", u""},
        {"Az", u"Az"},
        {"\x7F", QelString(1, 0x7F)},
        {"\xC2\x80", QelString(1, 0x80)},
        {"\xDF\xBF", QelString(1, 0x7FF)},
        {"\xE0\xA0\x80", QelString(1, 0x800)},
        {"\xEF\xBF\xBF", QelString(1, 0xFFFF)},
        {"\xF0\x90\x80\x80", QelString{0xD800, 0xDC00}},
        {"\xF4\x8F\xBF\xBF", QelString{0xDBFF, 0xDFFF}},
        // Encoded surrogates, overlong forms, beyond U+10FFFF, stray and
        // missing continuation bytes.
        {"\xED\xA0\x80", QelString(1, r)},
        {"\xED\xBF\xBF"
         "A",
         QelString{r, u'A'}},
        {"\xC0\x80", QelString(1, r)},
        {"\xE0\x9F\xBF", QelString(1, r)},
        {"\xF4\x90\x80\x80", QelString(1, r)},
        {"\x80"
         "A",
         QelString{r, u'A'}},
        {"\xFF", QelString(1, r)},
        {"\xE2\x82"
         "A",
         QelString{r, u'A'}},
        {"\xF0\x9F\x98", QelString(1, r)},
    };
    for (const auto& c : cases) EXPECT_EQ(Units(Utf8ToQel(c.utf8)), Units(c.units)) << c.utf8;
}

TEST(QelText, EveryScalarValueRoundTrips) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values and would come back as U+FFFD.
        if (cp >= 0xD800 && cp < 0xE000) continue;
        // Above FFFF the pair is built by hand: 1F600 less 10000 is F600, whose top bits 3D give
        // D83D and low ten bits 200 give DE00.
        QelString units = cp < 0x10000 ? QelString(1, static_cast<QelChar>(cp))
                                       : QelString{static_cast<QelChar>(0xD800 + ((cp - 0x10000) >> 10)),
                                                   static_cast<QelChar>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        // ASSERT stops at the first mismatch; EXPECT could print over a million failures.
        ASSERT_EQ(Utf8ToQel(QelToUtf8(units)), units) << std::hex << static_cast<uint32_t>(cp);
    }
}

}  // namespace
