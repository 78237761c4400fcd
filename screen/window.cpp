// SPDX-License-Identifier: Apache-2.0
#include "screen/window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/display.h"
#include "screen/screen_heap.h"
#include "screen/virtual_screen.h"

namespace {

struct FrameChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr FrameChars kSingle = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDouble = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr FrameChars kMixed = {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

constexpr uint8_t kShadowAttr = 0x08;

uint16_t* target() { return virtual_screen.draw_to_buffer ? virtual_screen.buffer : virtual_screen.video; }

}  // namespace

void draw_box(int x_arg, int y_arg, int width, int height, int attr_arg, int style_arg) {
    auto attr = static_cast<uint8_t>(attr_arg);
    mono_attr(attr);
    const auto style = static_cast<uint8_t>(style_arg);
    const FrameChars& f = (style & 0x01) ? kSingle : (style & 0x02) ? kDouble : kMixed;
    const bool framed = (style & 0x0B) != 0;

    const int x = static_cast<int8_t>(x_arg);
    const int y = static_cast<uint8_t>(y_arg);
    const int right = x + static_cast<uint8_t>(width) - 1;
    const int bottom = y + static_cast<uint8_t>(height) - 1;
    const bool shadow = (style & 0x04) != 0;
    const int last_c = std::min(right + (shadow ? 2 : 0), static_cast<int>(virtual_screen.last_col));
    const int last_r = std::min(bottom + (shadow ? 1 : 0), static_cast<int>(virtual_screen.last_row));

    uint16_t* cells = target();
    int r = y;
    do {
        int c = x;
        do {
            uint8_t ch = 0x20;
            if (framed) {
                if (r == y || r == bottom) ch = f.horizontal;
                if (c == x || c == right) ch = f.vertical;
                if (c == x && r == y) ch = f.top_left;
                if (c == right && r == y) ch = f.top_right;
                if (c == x && r == bottom) ch = f.bottom_left;
                if (c == right && r == bottom) ch = f.bottom_right;
            }
            uint16_t& cell = cells[cell_index(c, r)];
            if (c <= right && r <= bottom)
                cell = static_cast<uint16_t>(attr << 8 | ch);
            else if (c > x + 1 && r != y)
                cell = static_cast<uint16_t>((cell & 0x00FF) | kShadowAttr << 8);
        } while (++c <= last_c);
    } while (++r <= last_r);

    if (!virtual_screen.draw_to_buffer) platform::display()->present();
}

void save_region(int x, int y, int width, int height, uint16_t* destination) {
    const uint16_t* cells = target();
    const int w = static_cast<uint8_t>(width);
    const int top = static_cast<uint8_t>(y);
    for (int r = top; r < top + static_cast<uint8_t>(height); ++r, destination += w)
        std::memcpy(destination, &cells[cell_index(x, r)], static_cast<std::size_t>(w) * 2);
}

void restore_region(int x, int y, int width, int height, const uint16_t* source) {
    uint16_t* cells = target();
    const int w = static_cast<uint8_t>(width);
    const int top = static_cast<uint8_t>(y);
    for (int r = top; r < top + static_cast<uint8_t>(height); ++r, source += w)
        std::memcpy(&cells[cell_index(x, r)], source, static_cast<std::size_t>(w) * 2);
    if (!virtual_screen.draw_to_buffer) platform::display()->present();
}

SavedWindow* open_window(int x, int y, int width, int height, int attr, int style) {
    // A centred window as wide or tall as the screen starts at its edge, not before it.
    if (x == 255) x = std::max(0, centre_x(width));
    if (y == 255) y = std::max(0, centre_y(height));

    const bool shadow = (style & 0x04) != 0;
    int saved_w = static_cast<uint8_t>(width) + (shadow ? 2 : 0);
    int saved_h = static_cast<uint8_t>(height) + (shadow ? 1 : 0);
    // draw_box clips its shadow at the right and bottom edges; the saved area stops there
    // too, so a window at an edge never saves or restores cells beyond the screen.
    const auto col = static_cast<uint8_t>(x);
    const auto row = static_cast<uint8_t>(y);
    saved_w = std::clamp(saved_w, 0, std::max(0, virtual_screen.last_col + 1 - col));
    saved_h = std::clamp(saved_h, 0, std::max(0, virtual_screen.last_row + 1 - row));

    auto* window = static_cast<SavedWindow*>(
        screen_heap().allocate(static_cast<std::size_t>(saved_w) * static_cast<std::size_t>(saved_h) * 2 + 8));
    if (window) {
        window->x = col;
        window->y = row;
        window->width = static_cast<uint8_t>(saved_w);
        window->height = static_cast<uint8_t>(saved_h);
        platform::display()->get_cursor(0, &window->cursor_row, &window->cursor_col);
        save_region(col, row, saved_w, saved_h, window->cells());
    }
    // Without a block the box is still drawn, so the dialog stays readable; nothing will
    // be restored when it closes.
    draw_box(col, row, width, height, attr, style);
    return window;
}

void close_window(SavedWindow* window) {
    if (!window) return;
    restore_region(window->x, window->y, window->width, window->height, window->cells());
    set_cursor(window->cursor_col, window->cursor_row);
    screen_heap().release(window);
}
