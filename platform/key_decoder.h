// SPDX-License-Identifier: Apache-2.0
// Turns the bytes a terminal sends for keys into the key codes DOS delivered.
//
// An ordinary key gives its code page 437 code; an extended key (arrows, function keys,
// Home, End, PgUp, PgDn, Ins, Del and their Shift, Ctrl and Alt forms) gives 0 followed by
// its scan code. The decoder accepts at once the sequences of xterm, tmux and screen (with
// and without keypad mode), the vt100 and vt220, the Linux console, rxvt, PuTTY and the
// ANSI-BBS clients, whatever TERM says, with modifiers as CSI parameters. Enter may come
// as CR, CR LF, CR NUL or LF, as terminals and telnet send it: each is one Enter.
// Bytes that start a sequence are held until it is complete; when the caller's short wait
// runs out (timed_out()), a lone Esc becomes the Esc key and anything else held is
// dropped, so a sequence never arrives as typing.
//
// Typed characters arrive as UTF-8, or, from a terminal that speaks code page 437, as the
// codes themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

// Scan codes of the extended keys (the second code after 0).
namespace scan {
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
}  // namespace scan

// The extended keys, for extended_scan().
enum class PcKey { F1 = 0, F10 = 9, F11, F12, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };
static_assert(static_cast<int>(PcKey::F12) == 11, "F1..F12 come first, in order");

// The second code of an extended key plain or with a modifier; Alt goes before Ctrl
// before Shift, as the PC's keyboard handler had it.
uint8_t extended_scan(PcKey key, bool shift, bool ctrl, bool alt);

// Alt with a printable character: a digit stands for the function key (1..9 for F1..F9,
// 0 for F10), since some terminals keep F1 and F10 for themselves; a letter, '-' and '='
// give the PC's code of Alt with that key. 0 for characters the PC had no Alt code for.
uint8_t alt_character_scan(uint8_t c);

// How long to wait after an Esc for the rest of a sequence: ESCDELAY in milliseconds
// when it is a number (at most 5000), else kDefaultEscDelayMs. Over telnet or SSH across
// the internet the bytes of one key can arrive tens of milliseconds apart.
constexpr int kDefaultEscDelayMs = 100;
int esc_delay_ms(const char* escdelay);

class KeyDecoder {
public:
    // `cp437_input`: bytes 0x80-0xFF are code page 437 characters, not UTF-8.
    explicit KeyDecoder(bool cp437_input = false) : cp437_input_(cp437_input) {}

    void feed(const uint8_t* data, size_t size);
    void feed(std::string_view bytes) { feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // The wait after the last byte is over: a held Esc is the Esc key, a held sequence is
    // dropped, and a LF or NUL from now on is a key of its own even right after a CR.
    void timed_out();
    // True while the bytes of an unfinished sequence are held.
    bool incomplete() const { return state_ != State::ground; }

    bool has_key() const { return !keys_.empty(); }
    uint8_t take_key();
    std::deque<uint8_t>& keys() { return keys_; }

private:
    enum class State { ground, esc, csi, ss3, linux_fn, utf8, control_string };

    void byte(uint8_t b);
    void ground(uint8_t b);
    void after_esc(uint8_t b);
    void finish_csi(uint8_t final_byte);
    void finish_ss3(uint8_t final_byte);
    void finish_utf8();
    // One extended key by its index in the key table, with the modifier bits
    // (shift 1, alt 2, ctrl 4) of the sequence.
    void extended(int key, int modifiers);
    void emit(uint8_t code) { keys_.push_back(code); }
    void emit_extended(uint8_t code) {
        keys_.push_back(0);
        keys_.push_back(code);
    }
    void reset() {
        state_ = State::ground;
        alt_ = false;
        params_.clear();
        overflow_ = false;
        string_introducer_ = 0;
        string_length_ = 0;
        string_esc_ = false;
    }

    bool cp437_input_;
    bool after_cr_ = false;  // the last byte was a CR: a LF or NUL now is the rest of that Enter
    State state_ = State::ground;
    bool alt_ = false;       // a second Esc before the sequence: Alt held (PuTTY, rxvt)
    std::string params_;     // parameter and intermediate bytes of a CSI or SS3 sequence
    bool overflow_ = false;  // more parameter bytes than any key sends: drop at the end
    // A terminal's control string (OSC, DCS, APC, PM: a reply to some query): its bytes
    // until BEL or ESC \ are dropped, never typed.
    uint8_t string_introducer_ = 0;
    size_t string_length_ = 0;
    bool string_esc_ = false;  // an Esc inside the string: the first byte of its ESC \ end
    char32_t code_point_ = 0;
    int utf8_needed_ = 0;
    char32_t utf8_minimum_ = 0;  // the shortest form's lower bound: below it, overlong
    std::deque<uint8_t> keys_;
};

}  // namespace platform
