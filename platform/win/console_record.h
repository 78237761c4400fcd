// SPDX-License-Identifier: Apache-2.0
// A console input record's key event as the pure key translation takes it: what the
// editor's display and the start-up question both read.
#pragma once

#include <windows.h>

#include "platform/console_keys.h"

namespace platform {

inline ConsoleKeyPress console_key_press(const KEY_EVENT_RECORD& k) {
    ConsoleKeyPress press;
    press.virtual_key = k.wVirtualKeyCode;
    press.scan = k.wVirtualScanCode;
    press.ch = static_cast<char16_t>(k.uChar.UnicodeChar);
    press.control_state = k.dwControlKeyState;
    return press;
}

}  // namespace platform
