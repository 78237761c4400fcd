// SPDX-License-Identifier: Apache-2.0
// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes has a glyph, the control range included (0x01-0x1F and 0x7F
// show as the PC showed them: smileys, card suits, arrows, the house), so a cell can never
// put a raw control byte on the terminal. Code 0 shows as a blank.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// How the cells reach the terminal: the glyphs as UTF-8, the codes themselves for a
// terminal that speaks code page 437 (BBS clients), or plain ASCII look-alikes for one
// that shows neither.
enum class Charset { utf8, cp437, ascii };

// The Unicode code point shown for a code (0 gives U+0020).
char32_t cp437_to_unicode(uint8_t code);

// The glyph of a code as UTF-8 (one to three bytes, never a control byte).
std::string_view cp437_utf8(uint8_t code);

// The byte a code page 437 terminal is sent for a code: the code itself, except where
// the terminal would act on the byte instead of showing it. The control range (0x00-0x1F,
// 0x7F) goes out as its ASCII look-alike, and 0xFF (a no-break space, but the command
// byte of telnet, which a BBS's session may not escape) as a space.
char cp437_byte(uint8_t code);

// A printable ASCII character that looks most like the glyph: + - | for lines and
// corners, # for shades and blocks, < > ^ v for arrows, the base letter for accented
// ones. Code 0 gives a space.
char cp437_ascii(uint8_t code);

// What the renderer sends for a code in a character set (one to three bytes).
std::string_view cp437_glyph(Charset charset, uint8_t code);

// The code for a Unicode code point, or -1 when code page 437 has no such character.
// ASCII maps to itself (controls included); the PC glyphs and a few look-alikes that
// keyboards produce (Greek beta for sharp s, micro sign, ohm sign...) map to their code.
int unicode_to_cp437(char32_t cp);

}  // namespace platform
