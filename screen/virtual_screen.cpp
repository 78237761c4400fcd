// SPDX-License-Identifier: Apache-2.0
#include "screen/virtual_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "screen/screen_heap.h"

namespace {

// The one place a cell is stored: a run that goes past the screen's last cell stops there.
void store(const VirtualScreen& s, Cell* cells, int index, Cell value) {
    if (cells != nullptr && index >= 0 && index < s.cell_count()) cells[index] = value;
}

Cell* cell_at(const VirtualScreen& s, Cell* cells, int index) {
    return cells != nullptr && index >= 0 && index < s.cell_count() ? &cells[index] : nullptr;
}

void fill_cells(const VirtualScreen& s, Cell* cells, int index, int count, Cell value) {
    for (int i = 0; i < count; ++i) store(s, cells, index + i, value);
}
}  // namespace

VirtualScreen::~VirtualScreen() {
    if (buffer_capacity) screen_heap().release(buffer);
}

void present_if_direct(VirtualScreen& s) {
    if (!s.draw_to_buffer) s.display->present();
}

int cell_index(const VirtualScreen& s, int x, int y) { return x + y * s.columns(); }

uint8_t mono_attr(const VirtualScreen& s, uint8_t attr) {
    if (!s.mono) return attr;
    // Light backgrounds read as reverse video; blinking and dark ones keep only the
    // brightness of their foreground.
    if (attr >= 0x30 && attr < 0x80) return 0x70;
    return (attr & 0x08) ? 0x0F : 0x07;
}

void screen_init(VirtualScreen& s) {
    const platform::BiosVideo bios = s.display->bios();

    s.video = s.display->video_memory();
    s.mono = bios.mode == 7 || bios.mode == 2;
    // The BIOS keeps the column count in a word, of which the adapter sets the low byte.
    s.last_col = static_cast<uint8_t>(static_cast<uint8_t>(bios.columns) - 1);
    if (s.last_row == 0) s.last_row = bios.rows_minus_1;
    if (s.last_row < 24) s.last_row = 24;
    s.size_bytes = s.columns() * (s.last_row + 1) * 2;

    // One block for the life of the screen; a second init reuses it when it is big enough.
    const auto needed = static_cast<std::size_t>(s.size_bytes);
    if (s.buffer_capacity < needed) {
        if (s.buffer_capacity) screen_heap().release(s.buffer);
        s.buffer_capacity = 0;
        s.buffer = static_cast<Cell*>(screen_heap().allocate(needed));
        if (s.buffer)
            s.buffer_capacity = needed;
        else
            s.buffer = s.video;  // no off-screen copy: draw on the screen itself, still safely
    }
    s.draw_to_buffer = false;
}

void screen_flush(VirtualScreen& s) {
    if (s.buffer != s.video) std::memcpy(s.video, s.buffer, static_cast<std::size_t>(s.size_bytes));
    s.display->present();
}

void screen_snapshot(VirtualScreen& s) {
    if (s.buffer != s.video) std::memcpy(s.buffer, s.video, static_cast<std::size_t>(s.size_bytes));
}

void put_char_at(VirtualScreen& s, int x, int y, uint8_t attr, uint8_t ch) {
    store(s, s.target(), cell_index(s, x, y), make_cell(mono_attr(s, attr), ch));
    present_if_direct(s);
}

void put_text_at(VirtualScreen& s, int x, int y, uint8_t attr, const char* text) {
    const uint8_t a = mono_attr(s, attr);
    Cell* cells = s.target();
    int index = cell_index(s, x, y);
    for (const char* p = text; *p; ++p, ++index) store(s, cells, index, make_cell(a, static_cast<uint8_t>(*p)));
    present_if_direct(s);
}

void print_at(VirtualScreen& s, int x, int y, uint8_t attr, const char* fmt, ...) {
    // The callers' texts fit in 99 characters; a longer one is cut there, not overrun.
    char text[100];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    put_text_at(s, x, y, attr, text);
}

void fill_attr_at(VirtualScreen& s, int x, int y, int count, uint8_t attr) {
    const uint8_t a = mono_attr(s, attr);
    Cell* cells = s.target();
    const int first = cell_index(s, x, y);
    for (int i = 0; i < count; ++i)
        if (Cell* c = cell_at(s, cells, first + i)) *c = with_attr(*c, a);
    present_if_direct(s);
}

void clear_screen(VirtualScreen& s, uint8_t attr) {
    fill_cells(s, s.target(), 0, s.cell_count(), make_cell(mono_attr(s, attr), 0));
    present_if_direct(s);
}

void set_cursor(VirtualScreen& s, int column, int row) {
    s.display->set_cursor(0, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    present_if_direct(s);
}

void hide_cursor(VirtualScreen& s) {
    // Parked on the row below the screen, as the BIOS hides it.
    s.display->set_cursor(s.display->active_page(), static_cast<uint8_t>(s.last_row + 1), 0);
    present_if_direct(s);
}

void draw_backdrop(VirtualScreen& s) {
    // The cells put_char_at would write, row by row, shown once at the end.
    Cell* cells = s.target();
    fill_cells(s, cells, 0, s.cell_count(), make_cell(mono_attr(s, 0x07), 0));
    const Cell shade = make_cell(mono_attr(s, 0x07), 0xB0);
    for (int r = 0; r < s.last_row; ++r)
        for (int c = 0; c <= s.last_col; ++c) store(s, cells, cell_index(s, c, r), shade);
    present_if_direct(s);
}

// Halves round towards minus infinity, so a window wider than the screen starts before it.
int centre_x(const VirtualScreen& s, int width) { return (s.last_col - width) >> 1; }
int centre_y(const VirtualScreen& s, int height) { return (s.last_row - height) >> 1; }
