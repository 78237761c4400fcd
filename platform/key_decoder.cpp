// SPDX-License-Identifier: Apache-2.0
#include "platform/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace platform {
namespace {

// Extended keys by index, and their scan codes plain, with Shift, Ctrl and Alt.
enum Key { F1 = 0, F10 = 9, F11, F12, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, KeyCount };
static_assert(static_cast<int>(PcKey::F11) == F11 && static_cast<int>(PcKey::Del) == Del);

struct Scans {
    uint8_t plain, shift, ctrl, alt;
};

constexpr Scans kScans[KeyCount] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
};

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// Alt with a letter: the scan code of the letter's key.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The numbered keys of the vt220 family (CSI n ~); -1 for numbers no key sends.
int tilde_key(int n) {
    switch (n) {
    case 1: case 7: return Home;   // vt220 Find / rxvt Home
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;    // vt220 Select / rxvt End
    case 5: return PgUp;
    case 6: return PgDn;
    case 11: case 12: case 13: case 14: case 15: return F1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return F1 + 5 + (n - 17);
    case 23: return F11;
    case 24: return F12;
    default: return -1;
    }
}

// Cursor keys and the first function keys by their final byte (CSI or SS3).
int letter_key(uint8_t final_byte) {
    switch (final_byte) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': case 'Q': case 'R': case 'S': return F1 + (final_byte - 'P');
    default: return -1;
    }
}

// Keys that only the PC's ANSI (ANSI.SYS and the BBS clients) sends as CSI and a letter.
int ansi_bbs_key(uint8_t final_byte) {
    switch (final_byte) {
    case 'K': return End;
    case 'V': return PgUp;
    case 'U': return PgDn;
    case 'L': return Ins;
    default: return -1;
    }
}

// F5-F10 of the vt100 family, sent on the keys of its keypad (the BBS clients send the
// first of them, F5, the same way).
int vt100_function_key(uint8_t final_byte) {
    switch (final_byte) {
    case 't': return F1 + 4;
    case 'u': return F1 + 5;
    case 'v': return F1 + 6;
    case 'l': return F1 + 7;
    case 'w': return F1 + 8;
    case 'x': return F10;
    default: return -1;
    }
}

// Splits "n;m" into numbers; false for anything else (private markers, intermediates).
bool parse_params(const std::string& s, int* first, int* second, int* count) {
    *first = *second = -1;
    *count = 0;
    int* target = first;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (*target < 0) *target = 0;
            if (*target < 10000) *target = *target * 10 + (c - '0');
        } else if (c == ';') {
            if (target == second) return false;
            target = second;
        } else {
            return false;
        }
    }
    *count = s.empty() ? 0 : (target == second ? 2 : 1);
    return true;
}

// An xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8) as our bits.
int modifier_bits(int parameter) { return parameter > 1 ? (parameter - 1) & (kShift | kAlt | kCtrl) : 0; }

}  // namespace

int esc_delay_ms(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscDelayMs;
    char* end = nullptr;
    const long v = std::strtol(escdelay, &end, 10);
    if (*end != '\0' || v < 0) return kDefaultEscDelayMs;
    return v > 5000 ? 5000 : static_cast<int>(v);
}

uint8_t KeyDecoder::take_key() {
    const uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) byte(data[i]);
}

void KeyDecoder::timed_out() {
    after_cr_ = false;
    if (state_ == State::esc) {
        emit(27);
        if (alt_) emit(27);
    } else if (state_ == State::control_string && string_introducer_ == 'P' && string_length_ == 0 && !string_esc_) {
        // Nothing followed ESC P: it was Alt+P typed, not the start of a device string.
        if (alt_) emit(27);
        emit_extended(kLetterScans['P' - 'A']);
    }
    reset();
}

uint8_t extended_scan(PcKey key, bool shift, bool ctrl, bool alt) {
    const Scans& s = kScans[static_cast<int>(key)];
    return alt ? s.alt : ctrl ? s.ctrl : shift ? s.shift : s.plain;
}

uint8_t alt_character_scan(uint8_t c) {
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::kF1 + (c - '1'));
    if (c == '0') return scan::kF10;
    if (c >= 'a' && c <= 'z') return kLetterScans[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetterScans[c - 'A'];
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    return 0;
}

void KeyDecoder::extended(int key, int modifiers) {
    if (alt_) modifiers |= kAlt;
    emit_extended(extended_scan(static_cast<PcKey>(key), (modifiers & kShift) != 0, (modifiers & kCtrl) != 0,
                                (modifiers & kAlt) != 0));
}

void KeyDecoder::byte(uint8_t b) {
    switch (state_) {
    case State::ground:
        ground(b);
        return;
    case State::esc:
        after_esc(b);
        return;
    case State::csi:
        if (b == '[' && params_.empty()) {
            state_ = State::linux_fn;
        } else if (b >= 0x20 && b <= 0x3F) {
            if (params_.size() < 16)
                params_ += static_cast<char>(b);
            else
                overflow_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            finish_csi(b);
        } else {
            // A control or non-ASCII byte cannot be part of a sequence: drop what was held
            // and take the byte as itself (an Esc here starts a new sequence).
            reset();
            ground(b);
        }
        return;
    case State::linux_fn:
        if (b >= 'A' && b <= 'E') {
            extended(F1 + (b - 'A'), 0);
            reset();
        } else if (b >= 0x40 && b <= 0x7E) {
            reset();
        } else {
            reset();
            ground(b);
        }
        return;
    case State::ss3:
        if ((b >= '0' && b <= '9') || b == ';') {
            if (params_.size() < 16)
                params_ += static_cast<char>(b);
            else
                overflow_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            finish_ss3(b);
        } else {
            reset();
            ground(b);
        }
        return;
    case State::control_string:
        if (string_esc_) {
            string_esc_ = false;
            if (b == '\\') {
                reset();  // ESC \ ends the string
                return;
            }
            // An Esc that does not end the string starts a sequence of its own: the string
            // was cut off, and what was held of it is dropped.
            reset();
            state_ = State::esc;
            after_esc(b);
            return;
        }
        if (b == 0x07) {
            reset();  // BEL ends an OSC string as xterm sends it
        } else if (b == 0x1B) {
            string_esc_ = true;
        } else if (++string_length_ > 4096) {
            reset();  // far longer than any reply: not a string after all
        }
        return;
    case State::utf8:
        if ((b & 0xC0) != 0x80) {
            reset();
            ground(b);
            return;
        }
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        if (--utf8_needed_ == 0) finish_utf8();
        return;
    }
}

void KeyDecoder::ground(uint8_t b) {
    const bool after_cr = after_cr_;
    after_cr_ = b == 0x0D;
    if (b == 0x1B) {
        state_ = State::esc;
        alt_ = false;
    } else if (b == 0x0D) {
        emit(13);
    } else if ((b == 0x0A || b == 0x00) && after_cr) {
        // The second byte of a CR LF or CR NUL Enter (telnet's forms).
    } else if (b == 0x0A) {
        emit(13);
    } else if (b == 0x7F || b == 0x08) {
        emit(8);
    } else if (b == 0x00) {
        emit_extended(0x03);  // Ctrl-@, as the PC keyboard gives it
    } else if (b < 0x80) {
        emit(b);  // printable ASCII, Tab, Ctrl-C and the other control keys
    } else if (cp437_input_) {
        emit(b);  // a code page 437 character: every code from 0x80 up is one
    } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = State::utf8;
        utf8_needed_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        utf8_minimum_ = b >= 0xF0 ? 0x10000 : b >= 0xE0 ? 0x800 : 0x80;
        code_point_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
    }
    // Other bytes at or above 0x80 cannot start a character: dropped.
}

void KeyDecoder::after_esc(uint8_t b) {
    if (b == 0x1B) {
        // Esc Esc: either Alt with a key that sends a sequence, or Esc pressed twice.
        if (alt_) emit(27);
        alt_ = true;
        return;
    }
    if (b == '[') {
        state_ = State::csi;
        params_.clear();
        overflow_ = false;
        return;
    }
    if (b == 'O') {
        state_ = State::ss3;
        params_.clear();
        overflow_ = false;
        return;
    }
    if ((b == ']' || b == '_' || b == '^' || b == 'P')) {
        state_ = State::control_string;
        string_introducer_ = b;
        string_length_ = 0;
        string_esc_ = false;
        return;
    }
    const bool escape_before = alt_;
    if (b < 0x20 || b >= 0x7F) {
        // Esc, then a key of its own: Enter, Backspace, a typed character.
        emit(27);
        if (escape_before) emit(27);
        reset();
        ground(b);
        return;
    }
    if (escape_before) emit(27);
    reset();
    if (const uint8_t code = alt_character_scan(b); code != 0) emit_extended(code);
    // Alt with other characters has no PC key code: dropped.
}

void KeyDecoder::finish_csi(uint8_t final_byte) {
    int first, second, count;
    const bool ok = !overflow_ && parse_params(params_, &first, &second, &count);
    if (ok) {
        const int mods = count == 2 ? modifier_bits(second) : 0;
        if (final_byte == '@' && count == 0) {
            extended(Ins, 0);  // ANSI-BBS Insert
        } else if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
            // rxvt marks Ctrl with ^, Shift with $ and both with @ instead of a parameter.
            const int extra = final_byte == '^' ? kCtrl : final_byte == '$' ? kShift : final_byte == '@' ? kCtrl | kShift : 0;
            const int key = count >= 1 ? tilde_key(first) : -1;
            if (key >= 0) extended(key, mods | extra);
        } else if (final_byte == 'Z') {
            emit_extended(scan::kShiftTab);
        } else if (final_byte >= 'a' && final_byte <= 'd') {
            extended(letter_key(static_cast<uint8_t>(final_byte - 'a' + 'A')), kShift);  // rxvt Shift+arrow
        } else {
            const int key = letter_key(final_byte) >= 0 ? letter_key(final_byte) : ansi_bbs_key(final_byte);
            // A parameter before the letter other than 1 is some other report, not a key.
            if (key >= 0 && (count == 0 || first == 1 || first < 0)) extended(key, mods);
        }
    }
    reset();
}

void KeyDecoder::finish_ss3(uint8_t final_byte) {
    int first, second, count;
    const bool ok = !overflow_ && parse_params(params_, &first, &second, &count);
    // Old xterms put the modifier straight after the O (ESC O 5 P).
    const int mods = !ok ? 0 : count == 2 ? modifier_bits(second) : count == 1 ? modifier_bits(first) : 0;
    if (ok) {
        const int key = letter_key(final_byte);
        if (key >= 0) {
            extended(key, mods);
        } else if (final_byte >= 'T' && final_byte <= 'Y') {
            extended(F1 + 4 + (final_byte - 'T'), mods);  // PuTTY's VT100+ F5-F10
        } else if (final_byte == 'Z') {
            extended(F11, mods);
        } else if (final_byte == '[') {
            extended(F12, mods);
        } else if (final_byte >= 'a' && final_byte <= 'd') {
            extended(letter_key(static_cast<uint8_t>(final_byte - 'a' + 'A')), kCtrl);  // rxvt Ctrl+arrow
        } else if (final_byte == 'M') {
            emit(13);  // keypad Enter
        } else if (vt100_function_key(final_byte) >= 0) {
            extended(vt100_function_key(final_byte), mods);
        } else if (final_byte >= 'p' && final_byte <= 'y') {
            // The keypad's other keys in application mode (which this program does not
            // ask for, but a terminal may be left in).
            emit(static_cast<uint8_t>('0' + (final_byte - 'p')));
        } else if (final_byte >= 'j' && final_byte <= 'o') {
            emit(static_cast<uint8_t>("*+,-./"[final_byte - 'j']));
        }
    }
    reset();
}

void KeyDecoder::finish_utf8() {
    const char32_t cp = code_point_;
    const char32_t minimum = utf8_minimum_;
    reset();
    // Overlong forms, surrogates and out-of-range values are not characters.
    if (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return;
    const int code = unicode_to_cp437(cp);
    // The PC glyphs of control codes would act as Enter, Esc or Backspace: not typed.
    if (code >= 0x20) emit(static_cast<uint8_t>(code));
}

}  // namespace platform
