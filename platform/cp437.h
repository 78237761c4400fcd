// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes has a glyph, the control range included (0x01-0x1F and 0x7F
// show as the PC showed them: smileys, card suits, arrows, the house), so a cell can never
// put a raw control byte on the terminal. Code 0 shows as a blank.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The Unicode code point shown for a code (0 gives U+0020).
char32_t cp437_to_unicode(uint8_t code);

// The glyph of a code as UTF-8 (one to three bytes, never a control byte).
std::string_view cp437_utf8(uint8_t code);

// The code for a Unicode code point, or -1 when code page 437 has no such character.
// ASCII maps to itself (controls included); the PC glyphs and a few look-alikes that
// keyboards produce (Greek beta for sharp s, micro sign, ohm sign...) map to their code.
int unicode_to_cp437(char32_t cp);

}  // namespace platform
