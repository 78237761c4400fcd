// SPDX-License-Identifier: Apache-2.0
// Turns the key presses the Windows console reports (its input records' key events) into
// the key codes DOS delivered, the same codes the terminal key decoder gives: an ordinary
// key its code page 437 code, an extended key 0 and its scan code, Alt with a digit the
// function key. A pure function, so that it is tested on every system.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

// One key going down, as a KEY_EVENT_RECORD has it.
struct ConsoleKeyPress {
    uint16_t virtual_key = 0;    // wVirtualKeyCode
    uint16_t scan = 0;           // wVirtualScanCode
    char16_t ch = 0;             // uChar.UnicodeChar
    uint32_t control_state = 0;  // dwControlKeyState
};

// The bits of dwControlKeyState that matter here.
namespace console_state {
constexpr uint32_t kRightAlt = 0x0001;
constexpr uint32_t kLeftAlt = 0x0002;
constexpr uint32_t kRightCtrl = 0x0004;
constexpr uint32_t kLeftCtrl = 0x0008;
constexpr uint32_t kShift = 0x0010;
}  // namespace console_state

// Appends the codes of one key press to `out`; keys DOS had no code for add nothing.
void console_key_codes(const ConsoleKeyPress& key, std::deque<uint8_t>& out);

}  // namespace platform
