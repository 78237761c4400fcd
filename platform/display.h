// SPDX-License-Identifier: Apache-2.0
// What stands in for the PC's text video, BIOS and keyboard.
//
// The screen library sees exactly what a DOS program saw: a BIOS data area (video mode,
// columns, rows), a block of video memory holding the visible cells, the cursor services,
// a keystroke test and a key reader that delivers extended keys as 0 followed by the scan
// code, and the speaker. The terminal backend implements this over a real terminal; the
// in-memory display implements it for tests.
#pragma once

#include <cstdint>

namespace platform {

struct BiosVideo {
    uint8_t mode;          // data area byte 0x449: 3 colour text, 7 monochrome text
    uint16_t columns;      // data area word 0x44A
    uint8_t rows_minus_1;  // data area byte 0x484 (0 on adapters that do not keep it)
};

class Display {
public:
    virtual ~Display() = default;

    virtual BiosVideo bios() = 0;

    // Page 0 of text video memory: columns x rows cells, character in the low byte and
    // attribute in the high byte. Writes are not seen until present().
    virtual uint16_t* video_memory() = 0;

    // Makes the current contents of video memory and the cursor visible. On a terminal this
    // sends only what changed since the last call, in one write.
    virtual void present() = 0;

    virtual void set_cursor(uint8_t page, uint8_t row, uint8_t col) = 0;
    virtual void get_cursor(uint8_t page, uint8_t* row, uint8_t* col) = 0;
    virtual uint8_t active_page() = 0;

    // BIOS keyboard service 01h: is a key code waiting? Never blocks.
    virtual bool key_waiting() = 0;
    // DOS direct console input without echo: the next key code, waiting for it if needed.
    virtual uint8_t read_key() = 0;
    // Blocks, without using the processor, until key_waiting() would be true.
    virtual void wait_for_input() = 0;

    // The PC speaker: a tone of `hz` for `ms` milliseconds.
    virtual void beep(unsigned hz, unsigned ms) = 0;
};

// The display in force. Until one is installed there is none; the program installs the
// terminal backend before its screen phase, tests install an in-memory display.
Display* display();
void set_display(Display* d);

}  // namespace platform
