// SPDX-License-Identifier: Apache-2.0
// Keyboard input as DOS delivered it, and a one-line text entry that edits in place.
#pragma once

#include <cstdint>

int key_waiting();
uint8_t get_key(int wait);
void input_line(char* buffer, int max_length, int x, int y, int attr, int upper);

// The speaker beep of the dialogs: 2000 Hz for 30 ms.
void speaker_beep();
