// SPDX-License-Identifier: Apache-2.0
#include "platform/cp437.h"

#include <array>

namespace platform {
namespace {

// Glyphs of codes 0x00-0x1F and 0x80-0xFF; 0x20-0x7E are ASCII and 0x7F is the house.
// The control range follows the Linux console's code page 437 map.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Indexed by code - 0x80, so the order of the entries is the mapping: code 0x82 is entry 2,
// U+00E9.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Characters that keyboards and other code pages give for a PC glyph.
struct Alias {
    char16_t cp;
    uint8_t code;
};
// Searched only after both glyph tables. Several characters may share a code, as U+2205 and U+00F8
// do with 0xED, but none of them is what that code turns into on the way back.
constexpr Alias kAliases[] = {
    {0x25B6, 0x10}, {0x25C0, 0x11}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA},
    {0x2211, 0xE4}, {0x00F0, 0xEB}, {0x2205, 0xED}, {0x00F8, 0xED}, {0x2208, 0xEE},
    {0x220A, 0xEE}, {0x25AE, 0xFE}, {0x2302, 0x7F},
};

// The ASCII look-alike of every code.
constexpr char kAscii[257] =
    " oo*****#o#*****><|!PS-|^v><L-^v"  // 00-1F
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 60-7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--%%!<>###|++++++|+++++"  // A0-BF
    "++++-++++++++-+++++++++++++#####"  // C0-DF
    "aBGpSsutFOOd8oen=+><()/~o*.vn2# "; // E0-FF

// Checks the 256 codes and leaves out the string's closing NUL at index 256. A control byte
// slipped into the table would otherwise reach the terminal through cp437_ascii() or cp437_byte().
constexpr bool all_printable() {
    for (unsigned c = 0; c < 256; ++c)
        if (kAscii[c] < 0x20 || kAscii[c] > 0x7E) return false;
    return true;
}
static_assert(all_printable(), "one printable character for each of the 256 codes");

constexpr bool sent_as_is(unsigned code) { return code >= 0x20 && code != 0x7F && code != 0xFF; }

// The order of the tests matters: each one narrows the range for the next, and the last line is
// reached only from 0x80 up, so its index stays within 0 to 127.
constexpr char32_t glyph(unsigned code) {
    if (code < 0x20) return kLow[code];
    if (code < 0x7F) return code;
    if (code == 0x7F) return 0x2302;
    return kHigh[code - 0x80];
}

// The length is stored beside the bytes because an entry is read by its count, not up to a NUL.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<uint8_t, 256> length{};
};

// Three bytes are the most that can be needed, since the glyphs are 16-bit values and none is a
// surrogate.
constexpr Utf8Table make_utf8_table() {
    Utf8Table t;
    for (unsigned code = 0; code < 256; ++code) {
        const char32_t cp = glyph(code);
        auto& b = t.bytes[code];
        if (cp < 0x80) {
            b[0] = static_cast<char>(cp);
            t.length[code] = 1;
        } else if (cp < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 (code 0x82) gives C3 A9.
            b[0] = static_cast<char>(0xC0 | (cp >> 6));
            b[1] = static_cast<char>(0x80 | (cp & 0x3F));
            t.length[code] = 2;
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+2588 (code 0xDB) gives E2 96 88.
            b[0] = static_cast<char>(0xE0 | (cp >> 12));
            b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            b[2] = static_cast<char>(0x80 | (cp & 0x3F));
            t.length[code] = 3;
        }
    }
    return t;
}

constexpr Utf8Table kUtf8 = make_utf8_table();

}  // namespace

char32_t cp437_to_unicode(uint8_t code) { return glyph(code); }

// The view points into the constant table, so it stays valid for the whole run; it is not a C
// string to be read up to a NUL.
std::string_view cp437_utf8(uint8_t code) { return {kUtf8.bytes[code].data(), kUtf8.length[code]}; }

// Code 0x1B, which would start an escape sequence, goes out as '<', the look-alike of its left
// arrow.
char cp437_byte(uint8_t code) { return sent_as_is(code) ? static_cast<char>(code) : kAscii[code]; }

char cp437_ascii(uint8_t code) { return kAscii[code]; }

std::string_view cp437_glyph(Charset charset, uint8_t code) {
    // Built once, on the first call, because the returned view needs a byte that outlives the
    // call; a view of a local char would dangle.
    static const std::array<char, 256> as_bytes = [] {
        std::array<char, 256> t{};
        for (unsigned c = 0; c < 256; ++c) t[c] = cp437_byte(static_cast<uint8_t>(c));
        return t;
    }();
    switch (charset) {
    case Charset::cp437: return {&as_bytes[code], 1};
    case Charset::ascii: return {&kAscii[code], 1};
    case Charset::utf8: break;
    }
    return cp437_utf8(code);
}

// Codes survive the trip through cp437_to_unicode() and back, except 0: its glyph is U+0020, which
// comes back as 0x20.
int unicode_to_cp437(char32_t cp) {
    // Returning here keeps 0x7F as itself; the house glyph U+2302 reaches the same code through
    // the aliases.
    if (cp < 0x80) return static_cast<int>(cp);
    // Starts at 1 because entry 0 is the blank, already answered as ASCII.
    for (unsigned code = 1; code < 0x20; ++code)
        if (kLow[code] == cp) return static_cast<int>(code);
    for (unsigned i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
    // U+03B2 is in neither table, so it is found here and gives 0xE1, the code whose own glyph is
    // U+00DF.
    for (const Alias& a : kAliases)
        if (a.cp == cp) return a.code;
    return -1;
}

}  // namespace platform
