// SPDX-License-Identifier: Apache-2.0
#include "screen/keyboard.h"

#include "dosenv/multitasker.h"
#include "platform/display.h"
#include "screen/virtual_screen.h"

int key_waiting() { return platform::display()->key_waiting() ? 1 : 0; }

uint8_t get_key(int wait) {
    platform::Display* d = platform::display();
    if (static_cast<uint8_t>(wait)) {
        // A key already there is taken without giving the slice away. Between tests the
        // display blocks until input arrives, so idling costs no processor time.
        while (!key_waiting()) {
            release_timeslice();
            d->wait_for_input();
        }
    }
    return d->read_key();
}

void input_line(char* buffer, int max_length, int x, int y, int attr, int upper) {
    platform::Display* d = platform::display();
    const auto limit = static_cast<int16_t>(max_length);
    const auto row = static_cast<uint8_t>(y);
    auto column = static_cast<uint16_t>(x);
    const bool to_upper = static_cast<uint16_t>(upper) != 0;
    int count = 0;

    virtual_screen.draw_to_buffer = 0;
    set_cursor(column, row);
    for (;;) {
        uint8_t key = d->read_key();
        if (key == 13) break;
        if (key == 0) {
            d->read_key();  // the scan code of an extended key, dropped with it
        } else if (key == 8) {
            if (count > 0) {
                --count;
                --column;
                put_char_at(column, row, attr, 0x20);
                set_cursor(column, row);
            }
        } else if (key >= 0x20) {
            if (count < limit) {
                if (to_upper && key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
                buffer[count++] = static_cast<char>(key);
                put_char_at(column, row, attr, key);
                ++column;
                set_cursor(column, row);
            }
        }
    }
    buffer[count] = '\0';
    hide_cursor();
    virtual_screen.draw_to_buffer = 1;
}

void speaker_beep() { platform::display()->beep(2000, 30); }
