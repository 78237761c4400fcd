// SPDX-License-Identifier: Apache-2.0
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Decodes one UTF-8 character; -1 when `s` is not exactly one well-formed character.
long decode_one(std::string_view s) {
    if (s.empty()) return -1;
    // Plain char may be signed, and a lead byte such as 0xE2 would then be negative and pass the
    // test below for ASCII.
    const auto b0 = static_cast<unsigned char>(s[0]);
    // The high bits of the lead byte give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. A continuation byte (10xxxxxx) in first place matches none of them and gives 0.
    // Comparing the length with the whole string also rejects a cut-off character or a second one
    // behind it.
    size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 0 || len != s.size()) return -1;
    long cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94 and ends as
        // 0x2500.
        cp = cp << 6 | (b & 0x3F);
    }
    return cp;
}

TEST(Cp437, GlyphsOfTheControlRangeAndTheGraphics) {
    const struct {
        uint8_t code;
        char32_t cp;
    } cases[] = {
        {0x0A, 0x25D9}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x7F, 0x2302}, {0xF9, 0x2219}, {0xFA, 0x00B7},
        {0xB0, 0x2591}, {0xC4, 0x2500}, {0xCD, 0x2550}, {0xF0, 0x2261}, {0xF7, 0x2248}, {0xDF, 0x2580},
        {0x01, 0x263A}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x00, 0x0020}, {0x41, 'A'},    {0x80, 0x00C7},
        {0xE1, 0x00DF}, {0xFF, 0x00A0}, {0xC9, 0x2554}, {0xBC, 0x255D}, {0xDB, 0x2588}, {0x9E, 0x20A7},
    };
    // Each code is checked both as a code point and as UTF-8 text, so the two lookups cannot drift
    // apart unnoticed.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<long>(platform::cp437_to_unicode(c.code)), static_cast<long>(c.cp)) << "code " << int(c.code);
        EXPECT_EQ(decode_one(platform::cp437_utf8(c.code)), static_cast<long>(c.cp)) << "code " << int(c.code);
    }
    // Compared with a literal, this does not depend on decode_one being right.
    EXPECT_EQ(platform::cp437_utf8(0xC4), "\u2500");
}

TEST(Cp437, EveryCodeIsOneVisibleCharacterAndMapsBack) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const std::string_view utf8 = platform::cp437_utf8(static_cast<uint8_t>(code));
        const char32_t cp = platform::cp437_to_unicode(static_cast<uint8_t>(code));
        ASSERT_EQ(decode_one(utf8), static_cast<long>(cp)) << "code " << code;
        // A terminal would act on a control byte instead of drawing it. Code 0x0A, for one, has to
        // come out as the three bytes of U+25D9 and not as a line feed.
        for (char ch : utf8) {
            const auto b = static_cast<unsigned char>(ch);
            EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte in the glyph of code " << code;
        }
        // Without this skip, code 0 would put U+0020 into the set and the insert for code 0x20
        // would fail.
        if (code == 0) continue;  // shows as a blank, which reads back as the space
        EXPECT_TRUE(seen.insert(cp).second) << "two codes share U+" << std::hex << static_cast<long>(cp);
        // 0xFF must come back as 0xFF from U+00A0, although it looks like the space.
        EXPECT_EQ(platform::unicode_to_cp437(cp), code);
    }
    EXPECT_EQ(platform::unicode_to_cp437(platform::cp437_to_unicode(0)), 0x20);
}

TEST(Cp437, CodePage437TerminalsGetTheCodesButNeverAControlByte) {
    for (int code = 0; code < 256; ++code) {
        // The cast keeps codes from 0x80 up comparable with the int loop variable where char is
        // signed.
        const auto sent = static_cast<unsigned char>(platform::cp437_byte(static_cast<uint8_t>(code)));
        const bool control = code < 0x20 || code == 0x7F;
        // Only the control codes and 0xFF are replaced, by the same look-alikes that cp437_ascii
        // gives; 0x20 to 0x7E and 0x80 to 0xFE go out unchanged.
        if (control || code == 0xFF)
            EXPECT_EQ(sent, static_cast<unsigned char>(platform::cp437_ascii(static_cast<uint8_t>(code)))) << code;
        else
            EXPECT_EQ(sent, code);
        // This holds the rule without relying on cp437_ascii, which the comparison above takes as
        // its reference.
        EXPECT_FALSE(sent < 0x20 || sent == 0x7F || sent == 0xFF) << "code " << code << " sent as " << int(sent);
    }
    // The glyphs of the control range that the screens draw, and the blanks.
    const struct {
        uint8_t code;
        char sent;
    } stand_ins[] = {{0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'},
                     {0x1E, '^'}, {0x1F, 'v'}, {0x00, ' '}, {0xFF, ' '}, {0x07, '*'}, {0x7F, '^'}};
    // The loop above only shows that two functions agree; these literals fix which characters they
    // agree on.
    for (const auto& c : stand_ins) EXPECT_EQ(platform::cp437_byte(c.code), c.sent) << int(c.code);
}

TEST(Cp437, AsciiLookAlikes) {
    for (int code = 0; code < 256; ++code) {
        const char c = platform::cp437_ascii(static_cast<uint8_t>(code));
        // Both bounds matter: where char is signed, a byte above 0x7F is negative and fails the
        // lower one.
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "code " << code;
        // 0x7F is left out because its glyph is a drawing, for which the table above expects '^'.
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(c, code) << "ASCII stays itself";
        }
    }
    // Every line and corner of the box-drawing range: | for vertical lines, - for
    // horizontal ones, + where lines meet.
    const std::string vertical = "\xB3\xBA";
    const std::string horizontal = "\xC4\xCD";
    // The range stops short of the shade blocks 0xB0 to 0xB2 and the full block 0xDB, which the
    // table below expects as '#'. Four of its codes are straight lines; the rest, such as 0xC5,
    // must give '+'.
    for (int code = 0xB3; code <= 0xDA; ++code) {
        const char want = vertical.find(static_cast<char>(code)) != std::string::npos     ? '|'
                          : horizontal.find(static_cast<char>(code)) != std::string::npos ? '-'
                                                                                          : '+';
        EXPECT_EQ(platform::cp437_ascii(static_cast<uint8_t>(code)), want) << std::hex << code;
    }
    const struct {
        uint8_t code;
        char ascii;
    } cases[] = {{0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'}, {0xFE, '#'}, {0x11, '<'},
                 {0x10, '>'}, {0xAE, '<'}, {0xAF, '>'}, {0x82, 'e'}, {0x9A, 'U'}, {0xE1, 'B'}, {0xF0, '='},
                 {0xF7, '~'}, {0xF9, '*'}, {0xFA, '.'}, {0x00, ' '}, {0xFF, ' '}};
    for (const auto& c : cases) EXPECT_EQ(platform::cp437_ascii(c.code), c.ascii) << std::hex << int(c.code);
}

TEST(Cp437, GlyphOfEachCharacterSet) {
    EXPECT_EQ(platform::cp437_glyph(platform::Charset::utf8, 0xCD), "\u2550");
    EXPECT_EQ(platform::cp437_glyph(platform::Charset::cp437, 0xCD), "\xCD");
    EXPECT_EQ(platform::cp437_glyph(platform::Charset::ascii, 0xCD), "-");
    EXPECT_EQ(platform::cp437_glyph(platform::Charset::cp437, 0x11), "<");
    EXPECT_EQ(platform::cp437_glyph(platform::Charset::utf8, 0x11), "\u25C4");
}

// Several characters may map to one code, so going from Unicode to a code and back need not return
// the same character. Callers have to test for -1 before narrowing the result, since as a uint8_t
// it would turn into 0xFF, a valid code.
TEST(Cp437, LookAlikesMapAndOtherCharactersDoNot) {
    EXPECT_EQ(platform::unicode_to_cp437(0x03B2), 0xE1);  // Greek beta for the sharp s
    EXPECT_EQ(platform::unicode_to_cp437(0x03BC), 0xE6);  // Greek mu for the micro sign
    EXPECT_EQ(platform::unicode_to_cp437(0x2126), 0xEA);  // ohm sign
    // Code 0x10 itself decodes to U+25BA; this is a similar triangle.
    EXPECT_EQ(platform::unicode_to_cp437(0x25B6), 0x10);
    EXPECT_EQ(platform::unicode_to_cp437(0x20AC), -1);  // euro sign
    // An accented letter without a code is refused, not reduced to its base letter.
    EXPECT_EQ(platform::unicode_to_cp437(0x00C1), -1);  // A acute
    // A value above 0xFFFF has to be looked up whole, not by its low 16 bits.
    EXPECT_EQ(platform::unicode_to_cp437(0x1F600), -1);
}

}  // namespace
