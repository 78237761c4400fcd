// SPDX-License-Identifier: Apache-2.0
// The one shared text screen: an off-screen copy of the cells, the visible cells of the
// display, and the writers that draw into whichever is the current target.
//
// Coordinates, counts, attributes and characters are 8-bit values as on the PC; the
// parameters are ints for the callers' convenience and are cut to 8 bits here.
#pragma once

#include <cstdint>

struct VirtualScreen {
    uint16_t* buffer;        // off-screen cells, size_bytes bytes
    uint16_t* video;         // the display's visible cells
    uint8_t mono;            // 1 in video modes 7 and 2
    uint8_t last_col;        // columns - 1
    uint8_t last_row;        // rows - 1; loaded by screen_init only while still 0
    uint8_t draw_to_buffer;  // drawing target: 1 the buffer, 0 the visible screen
    uint16_t size_bytes;     // columns * rows * 2
};

extern VirtualScreen virtual_screen;

void screen_init();
void screen_flush();
void screen_snapshot();
void put_char_at(int x, int y, int attr, int ch);
void put_text_at(int x, int y, int attr, const char* text);
void print_at(int x, int y, int attr, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void fill_attr_at(int x, int y, int count, int attr);
void set_background_at(int x, int y, int count, int attr);
void clear_screen(int attr);
void scroll_region_up(int x, int y, int width, int height, int attr, int lines);
void scroll_region_down(int x, int y, int width, int height, int attr, int lines);
void set_cursor(int column, int row);
void hide_cursor();
void draw_backdrop();
int centre_x(int w);
int centre_y(int h);

// Internal, visible for tests.
uint16_t cell_index(int x, int y);
void mono_attr(uint8_t& attr);

// Test support: forget the screen so screen_init starts afresh (last_row back to 0).
void screen_reset_for_tests();
