// SPDX-License-Identifier: Apache-2.0
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<uint8_t>;

// Feeds terminal byte sequences to a KeyDecoder and compares the key codes that come out. Most
// tests are tables of rows: check() runs each row through decode() twice, once as a single read
// and once byte by byte, and compares the results as hex text so that a failure is readable. An
// extended key is two codes, a 0 and then its scan code, which ext() builds. A row can also end
// the wait after its bytes, which settles a lone Esc and discards a half-received sequence. Tests
// where the wait falls between reads drive a decoder directly.
struct Case {
    const char* what;
    // A std::string and not a C string, because some rows hold NUL bytes and must give their
    // length explicitly.
    std::string bytes;
    Codes expected;
    bool timeout = false;  // the wait runs out after the bytes
};

// Takes only the keys that are ready: a sequence still held back stays in the decoder, so the list
// comes back empty for it.
Codes drain(platform::KeyDecoder& d) {
    Codes out;
    while (d.has_key()) out.push_back(d.take_key());
    return out;
}

// Every call builds a new decoder, so no pending Esc or remembered CR leaks from one row into the
// next. The wait ends only after the last byte, and the keys are collected once at the end, so
// both ways of feeding must give the same list.
Codes decode(const std::string& bytes, bool timeout, bool one_at_a_time, bool cp437 = false) {
    platform::KeyDecoder d(cp437);
    if (one_at_a_time)
        for (char c : bytes) d.feed(std::string_view(&c, 1));
    else
        d.feed(bytes);
    if (timeout) d.timed_out();
    return drain(d);
}

// Two digits, a space and the terminating NUL fill buf exactly. Codes {0, 0x48} become "00 48 ".
std::string hex(const Codes& codes) {
    std::string s;
    char buf[4];
    for (uint8_t c : codes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

// Uses decode()'s default of cp437 = false, so these tables all describe UTF-8 input. A mismatch
// does not stop the loop; the row's name tells which key failed.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The same keys whether the terminal's bytes come in one read or one per read.
        EXPECT_EQ(hex(decode(c.bytes, c.timeout, false)), hex(c.expected)) << c.what;
        EXPECT_EQ(hex(decode(c.bytes, c.timeout, true)), hex(c.expected)) << c.what << " (byte by byte)";
    }
}

// ext(0x48) is {0, 0x48}. The 0 marks the next code as a scan code, which is why a plain 0 must
// not turn up as a key by itself.
Codes ext(uint8_t scan) { return {0, scan}; }

TEST(KeyDecoder, XtermTmuxAndScreenKeys) {
    check({
        {"Up", "\x1b[A", ext(0x48)},
        {"Down", "\x1b[B", ext(0x50)},
        {"Right", "\x1b[C", ext(0x4D)},
        {"Left", "\x1b[D", ext(0x4B)},
        {"Home", "\x1b[H", ext(0x47)},
        {"End", "\x1b[F", ext(0x4F)},
        {"F1", "\x1bOP", ext(0x3B)},
        {"F2", "\x1bOQ", ext(0x3C)},
        {"F3", "\x1bOR", ext(0x3D)},
        {"F4", "\x1bOS", ext(0x3E)},
        {"F5", "\x1b[15~", ext(0x3F)},
        {"F6", "\x1b[17~", ext(0x40)},
        {"F7", "\x1b[18~", ext(0x41)},
        {"F8", "\x1b[19~", ext(0x42)},
        {"F9", "\x1b[20~", ext(0x43)},
        {"F10", "\x1b[21~", ext(0x44)},
        {"F11", "\x1b[23~", ext(0x85)},
        {"F12", "\x1b[24~", ext(0x86)},
        {"Ins", "\x1b[2~", ext(0x52)},
        {"Del", "\x1b[3~", ext(0x53)},
        {"PgUp", "\x1b[5~", ext(0x49)},
        {"PgDn", "\x1b[6~", ext(0x51)},
        {"Home (tmux, screen)", "\x1b[1~", ext(0x47)},
        {"End (tmux, screen)", "\x1b[4~", ext(0x4F)},
        {"Shift-Tab", "\x1b[Z", ext(0x0F)},
        {"several keys in one read", "\x1b[A\x1b[B\x1bOPx", {0, 0x48, 0, 0x50, 0, 0x3B, 'x'}},
    });
}

// Some of these terminals put the modifier in the final byte instead of a parameter: "11~" is F1
// (0x3B) but "11^" is Ctrl-F1 (0x5E). The lower-case arrow letters depend on the introducer: after
// "[" an "a" is Shift-Up, after "O" it is Ctrl-Up. An extra Esc in front of a complete sequence
// means Alt, so it must not be reported as an Esc key followed by an arrow.
TEST(KeyDecoder, KeypadModeVt220LinuxConsoleRxvtAndPutty) {
    check({
        {"keypad Up", "\x1bOA", ext(0x48)},
        {"keypad Down", "\x1bOB", ext(0x50)},
        {"keypad Right", "\x1bOC", ext(0x4D)},
        {"keypad Left", "\x1bOD", ext(0x4B)},
        {"keypad Home", "\x1bOH", ext(0x47)},
        {"keypad End", "\x1bOF", ext(0x4F)},
        {"keypad Enter", "\x1bOM", {13}},
        {"keypad 0 and 9", "\x1bOp\x1bOy", {'0', '9'}},
        {"keypad + and /", "\x1bOk\x1bOo", {'+', '/'}},
        {"vt220 Find and Select", "\x1b[1~\x1b[4~", {0, 0x47, 0, 0x4F}},
        {"linux F1", "\x1b[[A", ext(0x3B)},
        {"linux F2", "\x1b[[B", ext(0x3C)},
        {"linux F5", "\x1b[[E", ext(0x3F)},
        {"linux F10", "\x1b[21~", ext(0x44)},
        {"rxvt F1", "\x1b[11~", ext(0x3B)},
        {"rxvt F4", "\x1b[14~", ext(0x3E)},
        {"rxvt Home", "\x1b[7~", ext(0x47)},
        {"rxvt End", "\x1b[8~", ext(0x4F)},
        {"rxvt Ctrl-PgUp", "\x1b[5^", ext(0x84)},
        {"rxvt Ctrl-F1", "\x1b[11^", ext(0x5E)},
        {"rxvt Shift-Up", "\x1b[a", ext(0x48)},
        {"rxvt Ctrl-Up", "\x1bOa", ext(0x8D)},
        {"rxvt Ctrl-Left", "\x1bOd", ext(0x73)},
        {"PuTTY VT100+ F5", "\x1bOT", ext(0x3F)},
        {"PuTTY VT100+ F10", "\x1bOY", ext(0x44)},
        {"PuTTY Alt-Up", "\x1b\x1b[A", ext(0x98)},
        {"PuTTY Alt-F6", "\x1b\x1b[17~", ext(0x6D)},
    });
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is Ctrl, 6
// is Ctrl with Shift, and 9 is Meta alone, which leaves the plain key. Shift-Up gives the same
// 0x48 as Up, while a shifted function key has a code of its own: F1 is 0x3B, Shift-F1 0x54.
TEST(KeyDecoder, ModifiersAsParameters) {
    check({
        {"Shift-Up", "\x1b[1;2A", ext(0x48)},
        {"Alt-Up", "\x1b[1;3A", ext(0x98)},
        {"Ctrl-Up", "\x1b[1;5A", ext(0x8D)},
        {"Ctrl-Down", "\x1b[1;5B", ext(0x91)},
        {"Ctrl-Right", "\x1b[1;5C", ext(0x74)},
        {"Ctrl-Left", "\x1b[1;5D", ext(0x73)},
        {"Ctrl-Home", "\x1b[1;5H", ext(0x77)},
        {"Ctrl-End", "\x1b[1;5F", ext(0x75)},
        {"Ctrl-Shift-Left counts as Ctrl", "\x1b[1;6D", ext(0x73)},
        {"Shift-F1", "\x1b[1;2P", ext(0x54)},
        {"Ctrl-F1", "\x1b[1;5P", ext(0x5E)},
        {"Alt-F4", "\x1b[1;3S", ext(0x6B)},
        {"Shift-F5", "\x1b[15;2~", ext(0x58)},
        {"Ctrl-F10", "\x1b[21;5~", ext(0x67)},
        {"Alt-F10", "\x1b[21;3~", ext(0x71)},
        {"Ctrl-PgUp", "\x1b[5;5~", ext(0x84)},
        {"Ctrl-PgDn", "\x1b[6;5~", ext(0x76)},
        {"Ctrl-Del", "\x1b[3;5~", ext(0x93)},
        {"Alt-Ins", "\x1b[2;3~", ext(0xA2)},
        {"Shift-F12", "\x1b[24;2~", ext(0x88)},
        {"old xterm Ctrl-F1", "\x1bO5P", ext(0x5E)},
        {"old xterm Shift-F2", "\x1bO2Q", ext(0x55)},
        {"Meta counts as nothing", "\x1b[1;9A", ext(0x48)},
    });
}

// What the BBS terminal programs send (SyncTERM, NetRunner and the other ANSI-BBS
// clients), and the vt100 family's function keys.
TEST(KeyDecoder, AnsiBbsAndVt100Keys) {
    // Several final letters double as editing controls, so the parameter decides. A bare "K" is
    // End but "2K" yields nothing; a bare "L" is Insert but "3L" yields nothing. "@" differs: with
    // the parameter 2 it is still a key, so parameters cannot simply rule out every letter.
    check({
        {"ANSI-BBS F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 0x3B, 0, 0x3C, 0, 0x3D, 0, 0x3E}},
        {"ANSI-BBS F5", "\x1bOt", ext(0x3F)},
        {"ANSI-BBS F6-F10", "\x1b[17~\x1b[21~", {0, 0x40, 0, 0x44}},
        {"ANSI-BBS End", "\x1b[K", ext(0x4F)},
        {"ANSI-BBS Home", "\x1b[H", ext(0x47)},
        {"ANSI-BBS PgUp", "\x1b[V", ext(0x49)},
        {"ANSI-BBS PgDn", "\x1b[U", ext(0x51)},
        {"ANSI-BBS Insert", "\x1b[@", ext(0x52)},
        {"ANSI.SYS Insert", "\x1b[L", ext(0x52)},
        {"ANSI-BBS Delete is DEL, taken as Backspace", "\x7f", {8}},
        {"vt100 F5-F10", "\x1bOt\x1bOu\x1bOv\x1bOl\x1bOw\x1bOx",
         {0, 0x3F, 0, 0x40, 0, 0x41, 0, 0x42, 0, 0x43, 0, 0x44}},
        {"erase-line report is not End", "\x1b[2K", {}},
        {"insert-line with a count is not Insert", "\x1b[3L", {}},
        {"rxvt Ctrl-Shift-Insert still", "\x1b[2@", ext(0x92)},
    });
}

// A LF or NUL directly after a CR belongs to the same Enter and is swallowed. Since the rows also
// run byte by byte, the decoder has to remember the CR from one feed() to the next. Only that
// order pairs up: LF CR is two keys, and an arrow between CR and LF ends the pairing.
TEST(KeyDecoder, EnterInEveryFormIsOneKey) {
    check({
        {"CR", "\r", {13}},
        {"LF", "\n", {13}},
        {"CR LF (telnet)", "\r\n", {13}},
        {"CR NUL (telnet)", std::string("\r\0", 2), {13}},
        {"two Enters as CR LF", "\r\n\r\n", {13, 13}},
        {"two Enters as CR NUL", std::string("\r\0\r\0", 4), {13, 13}},
        {"two Enters as LF", "\n\n", {13, 13}},
        {"two Enters as CR", "\r\r", {13, 13}},
        {"LF CR is two", "\n\r", {13, 13}},
        {"CR then a letter", "\rx", {13, 'x'}},
        {"Esc then CR LF", "\x1b\r\n", {27, 13}},
        {"CR, an arrow, then LF", "\r\x1b[A\n", {13, 0, 0x48, 13}},
        {"a NUL not after a CR is Ctrl-@", std::string("a\0", 2), {'a', 0, 0x03}},
    });
    // After the wait, a LF or NUL is a key of its own again.
    platform::KeyDecoder d;
    d.feed("\r");
    d.timed_out();
    // The earlier CR gives the first 13. The wait is over, so this LF is a second Enter, the CR a
    // third, and the NUL is swallowed by that CR. If timed_out() left the first CR pending, the LF
    // would vanish and only two keys would come out.
    d.feed(std::string("\n\r\0", 3));
    EXPECT_EQ(hex(drain(d)), hex({13, 13, 13}));
}

// In this mode a byte from 0x80 up is already the key code, so C3 A9 is two keys here and the
// single key 0x82 in UTF-8 mode. Such a byte inside an escape sequence drops the sequence but is
// itself kept. After an Esc it does not form an Alt key: the Esc comes out as 27, then the code.
TEST(KeyDecoder, Cp437TerminalsSendTheCodesThemselves) {
    const struct {
        const char* what;
        std::string bytes;
        Codes expected;
    } cases[] = {
        {"e acute", "\x82", {0x82}},
        {"box and shade codes", "\xc4\xb0\xff", {0xC4, 0xB0, 0xFF}},
        {"what would be a UTF-8 lead byte", "\xc3\xa9", {0xC3, 0xA9}},
        {"Esc then a code", "\x1b\x82", {27, 0x82}},
        {"a code inside a sequence ends it", "\x1b[1\x9a", {0x9A}},
        {"keys as in UTF-8 mode", "\x1b[A\r\n\x7f", {0, 0x48, 13, 8}},
    };
    // The same double run as check(), written out because check() has no way to pass the cp437
    // flag.
    for (const auto& c : cases) {
        EXPECT_EQ(hex(decode(c.bytes, false, false, true)), hex(c.expected)) << c.what;
        EXPECT_EQ(hex(decode(c.bytes, false, true, true)), hex(c.expected)) << c.what << " (byte by byte)";
    }
}

// NUL becomes the pair 0, 3: a lone 0 would look like the start of an extended key and take the
// following key as its scan code.
TEST(KeyDecoder, OrdinaryKeysAndControlCodes) {
    check({
        {"Backspace (DEL)", "\x7f", {8}},
        {"Backspace (BS)", "\x08", {8}},
        {"Tab", "\t", {9}},
        {"Ctrl-C", "\x03", {3}},
        {"Ctrl-Z and Ctrl-S are keys", "\x1a\x13", {0x1A, 0x13}},
        {"Ctrl-@ never arrives as a lone 0", std::string("\0", 1), ext(0x03)},
        {"printable", "aZ ~0", {'a', 'Z', ' ', '~', '0'}},
    });
}

// An Esc may be a key or the start of something longer, so by itself it yields nothing until the
// wait ends. A following character decides at once: a digit or letter makes an Alt key, Enter or
// Backspace leaves Esc as a key of its own. In Esc, Esc, 1 the first Esc is a key and the second
// joins the digit. The literals are split before a digit because a hex escape would otherwise read
// the digit as part of its own number.
TEST(KeyDecoder, EscAndTheAltKeys) {
    check({
        {"lone Esc after the wait", "\x1b", {27}, true},
        {"Esc held while the wait runs", "\x1b", {}},
        {"Esc pressed twice", "\x1b\x1b", {27, 27}, true},
        {"Esc then Enter", "\x1b\r", {27, 13}},
        {"Esc then Backspace", "\x1b\x7f", {27, 8}},
        {"Esc then a typed e-acute", "\x1b\xc3\xa9", {27, 0x82}},
        {"Alt-1 is F1", "\x1b" "1", ext(0x3B)},
        {"Alt-5 is F5", "\x1b" "5", ext(0x3F)},
        {"Alt-0 is F10", "\x1b" "0", ext(0x44)},
        {"Alt-X", "\x1bx", ext(0x2D)},
        {"Alt-Q (upper case)", "\x1bQ", ext(0x10)},
        {"Alt with a character DOS has no code for", "\x1b;", {}},
        {"Esc, then Alt-1", "\x1b\x1b" "1", {27, 0, 0x3B}},
    });
}

// A character is typed only if the code page has it at a code that is not a control code. The note
// sits at 0x0D there, so passing it on would press Enter. A malformed sequence is dropped, but a
// byte that cannot continue it is read afresh: after C3 the "(" is still a key.
TEST(KeyDecoder, Utf8InputBecomesCodePage437OrNothing) {
    check({
        {"e acute", "\xc3\xa9", {0x82}},
        {"sharp s", "\xc3\x9f", {0xE1}},
        {"light shade", "\xe2\x96\x91", {0xB0}},
        {"no-break space", "\xc2\xa0", {0xFF}},
        {"euro sign: not in the code page", "\xe2\x82\xac", {}},
        {"smiley: a control code's glyph, not typed", "\xe2\x98\xba", {}},
        {"note: would be Enter, not typed", "\xe2\x99\xaa", {}},
        {"emoji", "\xf0\x9f\x98\x80", {}},
        {"broken sequence keeps the next byte", "\xc3(", {'('}},
        {"stray continuation byte", "\x80" "a", {'a'}},
        {"overlong form", "\xe0\x80\x80", {}},
        {"surrogate", "\xed\xa0\x80", {}},
        {"cut off at the wait", "\xe2\x96", {}, true},
    });
}

// A sequence nobody recognises must be consumed up to its final byte, or its tail would arrive as
// typing: "\x1b[99~x" gives only the x. Enter and Esc break off an unfinished sequence and keep
// their own meaning. The cursor report ends in the same R as some forms of F3, so its parameters
// have to tell them apart.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreDroppedWhole) {
    // A hundred digits, then the final "~". If the decoder gave up halfway, the remaining digits
    // would come out as keys; only the q may.
    std::string long_one = "\x1b[";
    long_one += std::string(100, '1') + "~q";
    check({
        {"unknown number", "\x1b[99~x", {'x'}},
        {"keypad 5", "\x1b[E\x1bOE\x1b[G", {}},
        {"device attributes report", "\x1b[?1;2c", {}},
        {"focus reports", "\x1b[I\x1b[O", {}},
        {"paste markers around text", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
        {"incomplete at the wait", "\x1b[1;5", {}, true},
        {"CSI alone at the wait", "\x1b[", {}, true},
        {"SS3 alone at the wait", "\x1bO", {}, true},
        {"linux prefix alone at the wait", "\x1b[[", {}, true},
        {"linux prefix with an unknown letter", "\x1b[[Zq", {'q'}},
        {"overlong parameters", long_one, {'q'}},
        {"Enter inside a sequence is kept", "\x1b[12\r", {13}},
        {"Esc inside a sequence starts a new one", "\x1b[1\x1b[A", ext(0x48)},
        {"letter after a foreign parameter", "\x1b[2A", {}},
        {"cursor report is not F3", "\x1b[12;40R", {}},
        {"a second sequence after an unknown one", "\x1b[99~\x1b[B", ext(0x50)},
    });
}

TEST(KeyDecoder, TerminalStringsAreDroppedWhole) {
    // Replies to colour, title and capability queries that a terminal or multiplexer may send
    // unasked: none of their letters may act as keys (an "r" would reset the colours).
    check({
        {"OSC ended by BEL", "\x1b]11;rgb:0/0/0\x07x", {'x'}},
        {"OSC ended by ESC \\", "\x1b]10;rgb:f/f/f\x1b\\x", {'x'}},
        {"DCS", "\x1bP1$r0m\x1b\\x", {'x'}},
        {"APC and PM", "\x1b_AB\x1b\\\x1b^CD\x1b\\", {}},
        {"a key right after the string", "\x1b]0;t\x07\x1b[A", ext(0x48)},
        {"Esc that cuts a string off starts a sequence", "\x1b]0;t\x1b[B", ext(0x50)},
        {"string cut off at the wait", "\x1b]11;rgb:0/0", {}, true},
        {"Alt+P typed alone is still Alt+P", "\x1bP", ext(0x19), true},
        {"overlong string ends", "\x1b]" + std::string(4097, 'a') + "q", {'q'}},
    });
}

// incomplete() is true while bytes are held back and no key is ready yet. Here "\x1b[1" and "5~"
// arrive in separate reads and still join into F5, 0x3F.
TEST(KeyDecoder, HoldsASequenceUntilItIsCompleteOrTheWaitEnds) {
    platform::KeyDecoder d;
    d.feed("\x1b[1");
    EXPECT_TRUE(d.incomplete());
    EXPECT_FALSE(d.has_key());
    d.feed("5~");
    EXPECT_FALSE(d.incomplete());
    EXPECT_EQ(hex(drain(d)), hex(ext(0x3F)));

    // Joined in time, "\x1b[2" and "1~" would be F10. The wait ends in between, so the held part
    // is dropped and the remainder comes out as two typed characters.
    d.feed("\x1b[2");
    d.timed_out();
    EXPECT_FALSE(d.incomplete());
    d.feed("1~");  // the rest, arriving too late, is typing again
    EXPECT_EQ(hex(drain(d)), hex({'1', '~'}));
}

// The text has to be a whole non-negative number: "10ms" and "-5" give the default of 100 instead
// of being read in part. Zero is accepted. A number that is too large is capped at 5000, not
// replaced by the default.
TEST(KeyDecoder, EscDelayFromTheEnvironment) {
    // The default holds over telnet and SSH across the internet.
    EXPECT_EQ(platform::esc_delay_ms(nullptr), 100);
    EXPECT_EQ(platform::esc_delay_ms(""), 100);
    EXPECT_EQ(platform::esc_delay_ms("25"), 25);
    EXPECT_EQ(platform::esc_delay_ms("0"), 0);
    EXPECT_EQ(platform::esc_delay_ms("10ms"), 100);
    EXPECT_EQ(platform::esc_delay_ms("-5"), 100);
    EXPECT_EQ(platform::esc_delay_ms("999999"), 5000);
}

}  // namespace
