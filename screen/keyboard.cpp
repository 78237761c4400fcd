// SPDX-License-Identifier: Apache-2.0
#include "screen/keyboard.h"

#include <string>

#include "dosenv/multitasker.h"
#include "platform/host_names.h"

bool key_waiting(VirtualScreen& s) { return s.display->key_waiting(); }

uint8_t get_key(VirtualScreen& s, bool wait) {
    platform::Display* d = s.display;
    if (wait) {
        // A key already there is taken without giving the slice away. Between tests the
        // display blocks until input arrives, so idling costs no processor time.
        while (!key_waiting(s)) {
            release_timeslice();
            d->wait_for_input();
        }
    }
    return d->read_key();
}

void input_line(VirtualScreen& s, char* buffer, int max_length, int x, int y, uint8_t attr, bool upper) {
    platform::Display* d = s.display;
    int column = x;
    int count = 0;

    s.draw_to_buffer = false;
    set_cursor(s, column, y);
    for (;;) {
        uint8_t k = d->read_key();
        if (k == key::kEnter) break;
        if (k == key::kExtended) {
            d->read_key();  // the scan code of an extended key, dropped with it
        } else if (k == key::kBackspace) {
            if (count > 0) {
                --count;
                --column;
                put_char_at(s, column, y, attr, ' ');
                set_cursor(s, column, y);
            }
        } else if (k >= 0x20) {
            if (count < max_length) {
                // In capitals as DOS takes a typed name (on Windows the code page's letters too).
                if (upper) k = static_cast<uint8_t>(platform::upper_case_name(std::string(1, static_cast<char>(k)))[0]);
                buffer[count++] = static_cast<char>(k);
                put_char_at(s, column, y, attr, k);
                ++column;
                set_cursor(s, column, y);
            }
        }
    }
    buffer[count] = '\0';
    hide_cursor(s);
    s.draw_to_buffer = true;
}

void speaker_beep(VirtualScreen& s) { s.display->beep(2000, 30); }
