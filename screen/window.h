// SPDX-License-Identifier: Apache-2.0
// Framed boxes with drop shadows, and pop-up windows that save and restore what they cover.
#pragma once

#include <cstdint>

// A pop-up window's heap block, laid out byte by byte: x, y, saved width, saved height,
// cursor column, cursor row, then the saved cells row by row.
struct SavedWindow {
    uint8_t x, y, width, height, cursor_col, cursor_row;
    uint16_t* cells() { return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(this) + 6); }
};

void draw_box(int x, int y, int width, int height, int attr, int style);
void save_region(int x, int y, int width, int height, uint16_t* destination);
void restore_region(int x, int y, int width, int height, const uint16_t* source);
SavedWindow* open_window(int x, int y, int width, int height, int attr, int style);
void close_window(SavedWindow* window);
