// SPDX-License-Identifier: Apache-2.0
#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using platform::ConsoleKeyPress;
using Codes = std::vector<uint8_t>;
namespace st = platform::console_state;

Codes codes_of(const std::vector<ConsoleKeyPress>& presses) {
    std::deque<uint8_t> out;
    for (const ConsoleKeyPress& p : presses) platform::console_key_codes(p, out);
    return Codes(out.begin(), out.end());
}

// Key presses as the console reported them: the records wine gives for tmux's keys, and
// what a Windows console gives with processed input off.
TEST(ConsoleKeys, RecordedKeyPressesGiveTheDosCodes) {
    const ConsoleKeyPress alt_down{0x12, 0x38, 0, st::kLeftAlt};  // Alt going down first
    const struct {
        const char* what;
        std::vector<ConsoleKeyPress> presses;
        Codes expected;
    } cases[] = {
        {"Esc without a character (wine)", {{0x1B, 0x01, 0, 0}}, {27}},
        {"Esc with its character", {{0x1B, 0x01, 0x1B, 0}}, {27}},
        {"Alt+Esc", {alt_down, {0x1B, 0x01, 0x1B, st::kLeftAlt}}, {0, 0x01}},
        {"Alt+1 is F1", {alt_down, {0x31, 0x02, u'1', st::kLeftAlt}}, {0, 0x3B}},
        {"Alt+5 is F5", {alt_down, {0x35, 0x06, u'5', st::kLeftAlt}}, {0, 0x3F}},
        {"Alt+0 is F10", {alt_down, {0x30, 0x0B, u'0', st::kLeftAlt}}, {0, 0x44}},
        {"Alt+X", {alt_down, {0x58, 0x2D, u'x', st::kLeftAlt}}, {0, 0x2D}},
        {"Alt+- and Alt+=", {{0xBD, 0x0C, u'-', st::kLeftAlt}, {0xBB, 0x0D, u'=', st::kLeftAlt}}, {0, 0x82, 0, 0x83}},
        {"Alt with a character the PC had no code for", {{0x31, 0x02, u'!', st::kLeftAlt | st::kShift}}, {}},
        {"F1, F10, F11, F12", {{0x70, 0x3B, 0, 0}, {0x79, 0x44, 0, 0}, {0x7A, 0x57, 0, 0}, {0x7B, 0x58, 0, 0}},
         {0, 0x3B, 0, 0x44, 0, 0x85, 0, 0x86}},
        {"Shift+F1, Ctrl+F1, Alt+F1, right Alt+F1",
         {{0x70, 0x3B, 0, st::kShift}, {0x70, 0x3B, 0, st::kLeftCtrl}, {0x70, 0x3B, 0, st::kLeftAlt},
          {0x70, 0x3B, 0, st::kRightAlt}},
         {0, 0x54, 0, 0x5E, 0, 0x68, 0, 0x68}},
        {"Up, Down, PgUp, Insert, Delete", {{0x26, 0x48, 0, 0}, {0x28, 0x50, 0, 0}, {0x21, 0x49, 0, 0}, {0x2D, 0x52, 0, 0}, {0x2E, 0x53, 0, 0}},
         {0, 0x48, 0, 0x50, 0, 0x49, 0, 0x52, 0, 0x53}},
        {"Ctrl+Home", {{0x24, 0x47, 0, st::kRightCtrl}}, {0, 0x77}},
        {"Enter, Backspace, Tab, Space", {{0x0D, 0x1C, 0x0D, 0}, {0x08, 0x0E, 0x08, 0}, {0x09, 0x0F, 0x09, 0}, {0x20, 0x39, u' ', 0}},
         {13, 8, 9, 32}},
        {"Ctrl-J and Ctrl+Enter (LF) are Enter, as in a terminal",
         {{0x4A, 0x24, u'\n', st::kLeftCtrl}, {0x0D, 0x1C, u'\n', st::kRightCtrl}}, {13, 13}},
        {"Shift+Tab", {{0x10, 0x2A, 0, st::kShift}, {0x09, 0x0F, 0x09, st::kShift}}, {0, 0x0F}},
        {"Ctrl-C and Ctrl-Z are keys", {{0x43, 0x2E, 3, st::kLeftCtrl}, {0x5A, 0x2C, 26, st::kLeftCtrl}}, {3, 26}},
        {"AltGr types its character", {{0x51, 0x10, u'@', st::kRightAlt | st::kLeftCtrl}}, {'@'}},
        {"a letter and a non-ASCII character", {{0x41, 0x1E, u'a', 0}, {0, 0, u'\u00E9', 0}}, {'a', 0x82}},
        {"a character code page 437 lacks, and half a surrogate pair", {{0, 0, u'\u20AC', 0}, {0, 0, 0xD83D, 0}}, {}},
        {"Shift, Ctrl and keys with nothing to go on (wine's Home from tmux)",
         {{0x10, 0x2A, 0, st::kShift}, {0x11, 0x1D, 0, st::kLeftCtrl}, {0, 0, 0, 0}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes_of(c.presses), c.expected) << c.what;
}

// Alt with any printable character gives what a terminal's Esc-prefixed form of it gives,
// so the editor's Alt keys work alike in a terminal and on the console. (In a terminal Esc O
// and Esc [ begin sequences, so Alt+O and Alt+[ cannot be told from them there.)
TEST(ConsoleKeys, AltKeysAsTheTerminalDecoderHasThem) {
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        if (c == u'O' || c == u'[') continue;
        platform::KeyDecoder decoder;
        const char bytes[] = {'\x1b', static_cast<char>(c)};
        decoder.feed(std::string_view(bytes, 2));
        decoder.timed_out();
        Codes from_terminal;
        while (decoder.has_key()) from_terminal.push_back(decoder.take_key());
        EXPECT_EQ(codes_of({{0, 0, c, st::kLeftAlt}}), from_terminal) << "Alt+" << static_cast<char>(c);
    }
}

}  // namespace
