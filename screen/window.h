// SPDX-License-Identifier: Apache-2.0
// Framed boxes with drop shadows, and pop-up windows that save what they cover and put it
// back when they close.
#pragma once

#include <cstdint>

#include "screen/virtual_screen.h"

enum class Frame : uint8_t {
    none,         // blanks only
    single,       // ┌─┐
    double_line,  // ╔═╗
    mixed,        // ╒═╕: double across, single down
};

struct BoxStyle {
    Frame frame = Frame::single;
    bool shadow = false;  // a dark strip two cells wide at the right, one high below
    bool operator==(const BoxStyle&) const = default;
};

// Draws the box at `box` in `attr`; the shadow is clipped at the screen's right and bottom.
void draw_box(VirtualScreen& s, Rect box, uint8_t attr, BoxStyle style);
void save_region(const VirtualScreen& s, Rect area, Cell* destination);
void restore_region(VirtualScreen& s, Rect area, const Cell* source);

// A pop-up window: opening saves the cells under the box and its shadow and the cursor,
// then draws the box; closing (explicitly, or when the object goes) puts both back, once.
// Without memory for the saved cells the box is still drawn, so the dialog stays readable,
// and closing restores nothing.
class Window {
public:
    Window() = default;  // no window
    // `box.x` and `box.y` may be kCentred.
    Window(VirtualScreen& s, Rect box, uint8_t attr, BoxStyle style);
    ~Window() { close(); }
    Window(Window&& other) noexcept { take(other); }
    // Closes this window, then takes the other's place. The other was opened first, so the
    // two must not overlap unless this one is already closed.
    Window& operator=(Window&& other) noexcept;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void close();
    bool is_open() const { return cells_ != nullptr; }

    // Where the box stands, centring resolved.
    const Rect& box() const { return box_; }
    // The cells saved: the box and its shadow, as far as they lie on the screen.
    const Rect& saved_area() const { return saved_; }
    uint8_t cursor_col() const { return cursor_col_; }
    uint8_t cursor_row() const { return cursor_row_; }

private:
    void take(Window& other) noexcept;

    VirtualScreen* screen_ = nullptr;
    Rect box_, saved_;
    uint8_t cursor_col_ = 0, cursor_row_ = 0;
    Cell* cells_ = nullptr;  // from the screen heap; null once closed
};
