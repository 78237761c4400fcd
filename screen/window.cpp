// SPDX-License-Identifier: Apache-2.0
#include "screen/window.h"

#include <algorithm>
#include <cstddef>

#include "screen/screen_heap.h"

namespace {

// Draws framed boxes into a VirtualScreen's cells and builds pop-up windows on them. Opening a
// Window resolves centring, clips the area it will cover, copies those cells to the screen heap
// and only then draws the box; closing copies them back, sets the cursor and frees the memory. The
// window keeps a pointer to its screen, which must outlive it while open. Overlapping windows must
// close in reverse order, since each holds the cells as they were when it opened.
struct FrameChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr FrameChars kSingle = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDouble = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr FrameChars kMixed = {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

constexpr uint8_t kShadowAttr = 0x08;

const FrameChars& frame_chars(Frame f) {
    switch (f) {
    case Frame::double_line: return kDouble;
    case Frame::mixed: return kMixed;
    // Frame::none also lands here; its characters go unused because draw_box writes blanks when
    // framed is false.
    default: return kSingle;
    }
}

// The cell at (x, y) when it lies on the screen.
template <typename C>
C* on_screen(const VirtualScreen& s, C* cells, int x, int y) {
    if (cells == nullptr || x < 0 || x > s.last_col || y < 0 || y > s.last_row) return nullptr;
    return &cells[cell_index(s, x, y)];
}

// The part of `area` that lies on the screen.
Rect clipped(const VirtualScreen& s, Rect area) {
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.right(), s.last_col), y1 = std::min(area.bottom(), s.last_row);
    // An area wholly off the screen gets size 0 rather than a negative one, which the
    // constructor's cast to size_t would turn huge. An area from x = -2 to 3 becomes x = 0, width
    // 4.
    return {x0, y0, std::max(0, x1 - x0 + 1), std::max(0, y1 - y0 + 1)};
}

}  // namespace

void draw_box(VirtualScreen& s, Rect box, uint8_t attr_arg, BoxStyle style) {
    const uint8_t attr = mono_attr(s, attr_arg);
    const FrameChars& f = frame_chars(style.frame);
    const bool framed = style.frame != Frame::none;

    const int x = box.x, y = box.y;
    const int right = box.right();
    const int bottom = box.bottom();
    const int last_c = std::min(right + (style.shadow ? 2 : 0), s.last_col);
    const int last_r = std::min(bottom + (style.shadow ? 1 : 0), s.last_row);

    Cell* cells = s.target();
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
            Cell* cell = on_screen(s, cells, c, r);
            if (cell == nullptr) continue;
            // Cells past the box are shadow, made from the cell already there with a new
            // attribute. Leaving out row y and columns x and x + 1 offsets it: a box over columns
            // 10 to 14 shades 15 and 16 beside it and 12 to 16 below.
            if (c <= right && r <= bottom)
                *cell = make_cell(attr, ch);
            else if (c > x + 1 && r != y)
                *cell = with_attr(*cell, kShadowAttr);
        } while (++c <= last_c);
    } while (++r <= last_r);

    present_if_direct(s);
}

// Writes one destination cell for each cell of the area, row by row, with 0 for those off the
// screen. The buffer must hold width times height cells, and restore_region needs the same area to
// read them back in step.
void save_region(const VirtualScreen& s, Rect area, Cell* destination) {
    const Cell* cells = s.target();
    for (int r = area.y; r <= area.bottom(); ++r)
        for (int c = area.x; c <= area.right(); ++c, ++destination) {
            const Cell* cell = on_screen(s, cells, c, r);
            *destination = cell != nullptr ? *cell : 0;
        }
}

void restore_region(VirtualScreen& s, Rect area, const Cell* source) {
    Cell* cells = s.target();
    for (int r = area.y; r <= area.bottom(); ++r)
        for (int c = area.x; c <= area.right(); ++c, ++source)
            if (Cell* cell = on_screen(s, cells, c, r)) *cell = *source;
    present_if_direct(s);
}

Window::Window(VirtualScreen& s, Rect box, uint8_t attr, BoxStyle style) : screen_(&s) {
    // A centred window as wide or tall as the screen starts at its edge, not before it.
    if (box.x == kCentred) box.x = std::max(0, centre_x(s, box.width));
    if (box.y == kCentred) box.y = std::max(0, centre_y(s, box.height));
    box_ = box;

    // draw_box clips its shadow at the right and bottom edges; the saved area stops there
    // too, so a window at an edge never saves or restores cells beyond the screen.
    saved_ = clipped(s, {box.x, box.y, box.width + (style.shadow ? 2 : 0), box.height + (style.shadow ? 1 : 0)});
    cells_ = static_cast<Cell*>(
        screen_heap().allocate(static_cast<std::size_t>(saved_.width) * static_cast<std::size_t>(saved_.height) *
                               sizeof(Cell)));
    if (cells_ != nullptr) {
        s.display->get_cursor(0, &cursor_row_, &cursor_col_);
        save_region(s, saved_, cells_);
    }
    draw_box(s, box, attr, style);
}

Window& Window::operator=(Window&& other) noexcept {
    // Without this test a self-move would close the window and lose its saved cells.
    if (this != &other) {
        close();
        take(other);
    }
    return *this;
}

// Overwrites cells_ without releasing it, so this window must hold none: the move constructor
// starts from null and operator= closes first. Nulling the other's pointer is enough to make its
// close() do nothing.
void Window::take(Window& other) noexcept {
    screen_ = other.screen_;
    box_ = other.box_;
    saved_ = other.saved_;
    cursor_col_ = other.cursor_col_;
    cursor_row_ = other.cursor_row_;
    cells_ = other.cells_;
    other.cells_ = nullptr;
}

void Window::close() {
    if (cells_ == nullptr) return;
    restore_region(*screen_, saved_, cells_);
    set_cursor(*screen_, cursor_col_, cursor_row_);
    screen_heap().release(cells_);
    cells_ = nullptr;
}
