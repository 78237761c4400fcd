// SPDX-License-Identifier: Apache-2.0
// Shared set-up for the screen tests: an in-memory display and a fresh screen on it for
// each test, and readable views of cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory_display.h"
#include "screen/screen_heap.h"
#include "screen/virtual_screen.h"

namespace screen_test {

// Code page 437 glyphs the library draws, as UTF-8, so expected screens read as they look.
inline std::string glyph(uint8_t c) {
    switch (c) {
        case 0x00: return " ";
        case 0xB0: return "░";
        case 0xDA: return "┌";
        case 0xBF: return "┐";
        case 0xC0: return "└";
        case 0xD9: return "┘";
        case 0xC4: return "─";
        case 0xB3: return "│";
        case 0xC9: return "╔";
        case 0xBB: return "╗";
        case 0xC8: return "╚";
        case 0xBC: return "╝";
        case 0xCD: return "═";
        case 0xBA: return "║";
        case 0xD5: return "╒";
        case 0xB8: return "╕";
        case 0xD4: return "╘";
        case 0xBE: return "╛";
        default: return c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "?";
    }
}

// One line per row of the rectangle [x0, x1] x [y0, y1] of a cell array with `columns`
// columns: the glyphs, a bar, then each cell's attribute in hex.
inline std::vector<std::string> region(const uint16_t* cells, int columns, int x0, int y0, int x1, int y1) {
    std::vector<std::string> out;
    for (int y = y0; y <= y1; ++y) {
        std::string text, attrs;
        for (int x = x0; x <= x1; ++x) {
            const uint16_t v = cells[y * columns + x];
            text += glyph(static_cast<uint8_t>(v));
            char a[3];
            std::snprintf(a, sizeof a, "%02X", v >> 8);
            attrs += a;
        }
        out.push_back(text + "|" + attrs);
    }
    return out;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { use_display(3, 80, 24); }
    void TearDown() override {
        screen_.reset();
        reset_screen_heap();
    }

    // Replaces the display and the screen on it; screen_init is up to the test.
    platform::MemoryDisplay& use_display(uint8_t mode, uint16_t columns, uint8_t rows_minus_1) {
        screen_.reset();
        display_ = std::make_unique<platform::MemoryDisplay>(mode, columns, rows_minus_1);
        screen_ = std::make_unique<VirtualScreen>(*display_);
        return *display_;
    }
    // A fresh screen on another display, which must outlive the test or the next call.
    void use_screen_on(platform::Display& other) {
        screen_.reset();
        screen_ = std::make_unique<VirtualScreen>(other);
    }
    platform::MemoryDisplay& d() { return *display_; }
    VirtualScreen& s() { return *screen_; }
    const VirtualScreen& s() const { return *screen_; }

    // The editor's start: the buffer is a copy of the screen and the target.
    void start_in_buffer() {
        screen_init(s());
        screen_snapshot(s());
        s().draw_to_buffer = true;
    }

    int columns() const { return s().last_col + 1; }
    int cell_count() const { return s().size_bytes / 2; }
    uint16_t buf(int x, int y) const { return s().buffer[y * columns() + x]; }
    uint16_t vid(int x, int y) const { return s().video[y * columns() + x]; }
    std::vector<uint16_t> buffer_cells() const { return {s().buffer, s().buffer + cell_count()}; }
    // Every cell of the buffer different, so a misplaced copy shows.
    void fill_buffer_with_pattern() {
        for (int i = 0; i < cell_count(); ++i)
            s().buffer[i] = static_cast<uint16_t>(((i * 7) & 0x7F) << 8 | (0x21 + i % 90));
    }
    std::vector<std::string> buffer_region(int x0, int y0, int x1, int y1) const {
        return region(s().buffer, columns(), x0, y0, x1, y1);
    }

private:
    std::unique_ptr<platform::MemoryDisplay> display_;
    std::unique_ptr<VirtualScreen> screen_;
};

}  // namespace screen_test
