// SPDX-License-Identifier: Apache-2.0
// Keyboard input as DOS delivered it, and a one-line text entry that edits in place.
#pragma once

#include <cstdint>

#include "screen/virtual_screen.h"

// Key codes as get_key returns them. An extended key comes as kExtended, then its scan
// code (platform::scan in platform/key_decoder.h).
namespace key {
constexpr uint8_t kExtended = 0;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;
}  // namespace key

bool key_waiting(VirtualScreen& s);
// The next key code; with `wait`, waits for one, giving the time slice away meanwhile.
uint8_t get_key(VirtualScreen& s, bool wait);
// Edits up to `max_length` characters at (x, y) straight on the visible screen until Enter;
// the text ends with a NUL in `buffer`. Extended keys are dropped; with `upper` letters are
// taken in capitals, as platform::upper_case_name makes them.
void input_line(VirtualScreen& s, char* buffer, int max_length, int x, int y, uint8_t attr, bool upper);

// The speaker beep of the dialogs: 2000 Hz for 30 ms.
void speaker_beep(VirtualScreen& s);
