// SPDX-License-Identifier: Apache-2.0
// A text screen: an off-screen copy of the cells, the visible cells of its display, and the
// writers that draw into whichever is the current target.
//
// A cell is a code page 437 character in its low byte and a PC text attribute in its high
// byte. Coordinates are plain ints; a cell outside the screen is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/display.h"

// A position and size on the screen, in cells.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr int right() const { return x + width - 1; }
    constexpr int bottom() const { return y + height - 1; }
    bool operator==(const Rect&) const = default;
};

// As a window's x or y: centred on the screen in that direction.
inline constexpr int kCentred = std::numeric_limits<int>::min();

using Cell = uint16_t;

constexpr Cell make_cell(uint8_t attr, uint8_t ch) { return static_cast<Cell>(attr << 8 | ch); }
constexpr uint8_t cell_char(Cell c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t cell_attr(Cell c) { return static_cast<uint8_t>(c >> 8); }
constexpr Cell with_attr(Cell c, uint8_t attr) { return make_cell(attr, cell_char(c)); }

// One screen on one display. It owns its off-screen buffer; whoever runs a screen phase
// makes one and hands it to what draws.
struct VirtualScreen {
    explicit VirtualScreen(platform::Display& d) : display(&d) {}
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    platform::Display* display;
    Cell* buffer = nullptr;       // off-screen cells, size_bytes bytes
    Cell* video = nullptr;        // the display's visible cells
    bool mono = false;            // video modes 7 and 2
    int last_col = 0;             // columns - 1
    int last_row = 0;             // rows - 1; loaded by screen_init only while still 0
    bool draw_to_buffer = false;  // drawing target: the buffer, or the visible screen
    int size_bytes = 0;           // columns * rows * 2

    int columns() const { return last_col + 1; }
    int cell_count() const { return size_bytes / 2; }
    Cell* target() const { return draw_to_buffer ? buffer : video; }

    // Bytes held by `buffer` when it is our own block (0 when there is none, or when the
    // buffer had to fall back on video memory).
    std::size_t buffer_capacity = 0;
};

void screen_init(VirtualScreen& s);
void screen_flush(VirtualScreen& s);
void screen_snapshot(VirtualScreen& s);
void put_char_at(VirtualScreen& s, int x, int y, uint8_t attr, uint8_t ch);
void put_text_at(VirtualScreen& s, int x, int y, uint8_t attr, const char* text);
void print_at(VirtualScreen& s, int x, int y, uint8_t attr, const char* fmt, ...) __attribute__((format(printf, 5, 6)));
void fill_attr_at(VirtualScreen& s, int x, int y, int count, uint8_t attr);
void clear_screen(VirtualScreen& s, uint8_t attr);
void set_cursor(VirtualScreen& s, int column, int row);
void hide_cursor(VirtualScreen& s);
void draw_backdrop(VirtualScreen& s);
int centre_x(const VirtualScreen& s, int width);
int centre_y(const VirtualScreen& s, int height);

// Cells written straight to video memory reach the terminal as they are drawn.
void present_if_direct(VirtualScreen& s);

// Internal, visible for tests.
int cell_index(const VirtualScreen& s, int x, int y);
uint8_t mono_attr(const VirtualScreen& s, uint8_t attr);
