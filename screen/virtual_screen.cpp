// SPDX-License-Identifier: Apache-2.0
#include "screen/virtual_screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "screen/screen_heap.h"

VirtualScreen virtual_screen{};

namespace {

// Bytes held by virtual_screen.buffer when it is our own block (0 when there is none, or
// when the buffer had to fall back on video memory).
std::size_t buffer_capacity = 0;

uint16_t* target() { return virtual_screen.draw_to_buffer ? virtual_screen.buffer : virtual_screen.video; }

// Cells written straight to video memory must reach the terminal as they are drawn.
void present_if_direct() {
    if (!virtual_screen.draw_to_buffer) platform::display()->present();
}

uint16_t cell(uint8_t attr, uint8_t ch) { return static_cast<uint16_t>(attr << 8 | ch); }

uint8_t mapped(int attr) {
    auto a = static_cast<uint8_t>(attr);
    mono_attr(a);
    return a;
}

void fill_cells(uint16_t* cells, uint16_t index, int count, uint16_t value) {
    for (int i = 0; i < count; ++i) cells[static_cast<uint16_t>(index + i)] = value;
}

void copy_row(uint16_t* cells, int x, int from_row, int to_row, int width) {
    std::memmove(&cells[cell_index(x, to_row)], &cells[cell_index(x, from_row)],
                 static_cast<std::size_t>(width) * sizeof(uint16_t));
}

}  // namespace

uint16_t cell_index(int x, int y) {
    const auto column = static_cast<int8_t>(x);
    const auto row = static_cast<uint8_t>(y);
    const auto columns = static_cast<uint8_t>(virtual_screen.last_col + 1);
    return static_cast<uint16_t>(column + static_cast<uint16_t>(row * columns));
}

void mono_attr(uint8_t& attr) {
    if (!virtual_screen.mono) return;
    if (static_cast<int8_t>(attr) > 0x2F)
        attr = 0x70;
    else if (attr & 0x08)
        attr = 0x0F;
    else
        attr = 0x07;
}

void screen_init() {
    platform::Display* d = platform::display();
    const platform::BiosVideo bios = d->bios();
    VirtualScreen& s = virtual_screen;

    s.video = d->video_memory();
    s.mono = (bios.mode == 7 || bios.mode == 2) ? 1 : 0;
    s.last_col = static_cast<uint8_t>(static_cast<uint8_t>(bios.columns) - 1);
    if (s.last_row == 0) s.last_row = bios.rows_minus_1;
    if (s.last_row < 24) s.last_row = 24;
    s.size_bytes = static_cast<uint16_t>((s.last_col + 1) * (s.last_row + 1) * 2);

    // One block for the life of the program; a second init reuses it when it is big enough.
    if (buffer_capacity < s.size_bytes) {
        if (buffer_capacity) screen_heap().release(s.buffer);
        buffer_capacity = 0;
        s.buffer = static_cast<uint16_t*>(screen_heap().allocate(s.size_bytes));
        if (s.buffer)
            buffer_capacity = s.size_bytes;
        else
            s.buffer = s.video;  // no off-screen copy: draw on the screen itself, still safely
    }
    s.draw_to_buffer = 0;
}

void screen_reset_for_tests() {
    if (buffer_capacity) screen_heap().release(virtual_screen.buffer);
    buffer_capacity = 0;
    virtual_screen = VirtualScreen{};
}

void screen_flush() {
    if (virtual_screen.buffer != virtual_screen.video)
        std::memcpy(virtual_screen.video, virtual_screen.buffer, virtual_screen.size_bytes);
    platform::display()->present();
}

void screen_snapshot() {
    if (virtual_screen.buffer != virtual_screen.video)
        std::memcpy(virtual_screen.buffer, virtual_screen.video, virtual_screen.size_bytes);
}

void put_char_at(int x, int y, int attr, int ch) {
    target()[cell_index(x, y)] = cell(mapped(attr), static_cast<uint8_t>(ch));
    present_if_direct();
}

void put_text_at(int x, int y, int attr, const char* text) {
    const uint8_t a = mapped(attr);
    uint16_t* cells = target();
    uint16_t index = cell_index(x, y);
    for (const char* p = text; *p; ++p, ++index) cells[index] = cell(a, static_cast<uint8_t>(*p));
    present_if_direct();
}

void print_at(int x, int y, int attr, const char* fmt, ...) {
    // The callers' texts fit in 99 characters; a longer one is cut there, not overrun.
    char text[100];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    put_text_at(x, y, attr, text);
}

void fill_attr_at(int x, int y, int count, int attr) {
    const uint8_t a = mapped(attr);
    auto* bytes = reinterpret_cast<uint8_t*>(target());
    const uint16_t first = cell_index(x, y);
    for (int i = static_cast<uint8_t>(count) - 1; i >= 0; --i)
        bytes[2 * static_cast<std::size_t>(static_cast<uint16_t>(first + i)) + 1] = a;
    present_if_direct();
}

void set_background_at(int x, int y, int count, int attr) {
    const uint8_t background = mapped(attr) & 0xF0;
    auto* bytes = reinterpret_cast<uint8_t*>(target());
    const uint16_t first = cell_index(x, y);
    for (int i = static_cast<uint8_t>(count) - 1; i >= 0; --i) {
        uint8_t& a = bytes[2 * static_cast<std::size_t>(static_cast<uint16_t>(first + i)) + 1];
        a = static_cast<uint8_t>((a & 0x0F) | background);
    }
    present_if_direct();
}

void clear_screen(int attr) {
    fill_cells(target(), 0, virtual_screen.size_bytes / 2, cell(mapped(attr), 0));
    present_if_direct();
}

void scroll_region_up(int x, int y, int width, int height, int attr, int lines) {
    const uint16_t blank = cell(mapped(attr), 0);
    uint16_t* cells = target();
    const int top = static_cast<uint8_t>(y);
    const int n = static_cast<uint8_t>(lines);
    const int w = static_cast<uint8_t>(width);
    const int bottom = top + static_cast<uint8_t>(height) - 1;
    for (int r = top + n; r <= bottom; ++r) copy_row(cells, x, r, r - n, w);
    // Every freed row is blanked, also those no row moved out of when lines > height / 2.
    for (int r = std::max(top, bottom - n + 1); r <= bottom; ++r) fill_cells(cells, cell_index(x, r), w, blank);
    present_if_direct();
}

void scroll_region_down(int x, int y, int width, int height, int attr, int lines) {
    const uint16_t blank = cell(mapped(attr), 0);
    uint16_t* cells = target();
    const int top = static_cast<uint8_t>(y);
    const int n = static_cast<uint8_t>(lines);
    const int w = static_cast<uint8_t>(width);
    const int bottom = top + static_cast<uint8_t>(height) - 1;
    for (int r = bottom - n; r >= top; --r) copy_row(cells, x, r, r + n, w);
    for (int r = top; r < std::min(top + n, bottom + 1); ++r) fill_cells(cells, cell_index(x, r), w, blank);
    present_if_direct();
}

void set_cursor(int column, int row) {
    platform::display()->set_cursor(0, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    present_if_direct();
}

void hide_cursor() {
    platform::Display* d = platform::display();
    d->set_cursor(d->active_page(), static_cast<uint8_t>(virtual_screen.last_row + 1), 0);
    present_if_direct();
}

void draw_backdrop() {
    // The cells put_char_at would write, row by row, shown once at the end.
    uint16_t* cells = target();
    fill_cells(cells, 0, virtual_screen.size_bytes / 2, cell(mapped(0x07), 0));
    const uint16_t shade = cell(mapped(0x07), 0xB0);
    for (int r = 0; r < virtual_screen.last_row; ++r)
        for (int c = 0; c <= virtual_screen.last_col; ++c) cells[cell_index(c, r)] = shade;
    present_if_direct();
}

int centre_x(int w) { return (virtual_screen.last_col - static_cast<int8_t>(w)) >> 1; }
int centre_y(int h) { return (virtual_screen.last_row - static_cast<int8_t>(h)) >> 1; }
