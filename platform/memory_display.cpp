// SPDX-License-Identifier: Apache-2.0
#include "platform/memory_display.h"

#include <cstdio>

namespace platform {

// Keeps a text screen in memory as 16-bit cells, character code in the low byte and attribute in
// the high byte, starting as blanks with attribute 07. Callers draw straight into the array, and
// the text and attribute readers look at it live, without waiting for present(). Scripted keys
// queue separately and leave in order, so they must be pushed before the code under test asks for
// them.
MemoryDisplay::MemoryDisplay(uint8_t mode, uint16_t columns, uint8_t rows_minus_1)
    : bios_{mode, columns, rows_minus_1},
      cells_(static_cast<size_t>(columns) * (rows_minus_1 < 24 ? 25 : rows_minus_1 + 1) + columns, 0x0720) {}

void MemoryDisplay::present() {
    ++presents;
    // Copies the whole array, so later drawing leaves earlier frames unchanged.
    if (record_frames) frames.push_back(cells_);
}

// The page is ignored: one cursor serves every page.
void MemoryDisplay::set_cursor(uint8_t, uint8_t row, uint8_t col) {
    cursor_row = row;
    cursor_col = col;
}

void MemoryDisplay::get_cursor(uint8_t, uint8_t* row, uint8_t* col) {
    *row = cursor_row;
    *col = cursor_col;
}

uint8_t MemoryDisplay::read_key() {
    if (keys_.empty()) throw KeysExhausted();
    const uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

void MemoryDisplay::wait_for_input() {
    // Counted before the check, so a wait that throws still shows in the total. No key is taken
    // here.
    ++waits;
    if (keys_.empty()) throw KeysExhausted();
}

void MemoryDisplay::push_keys(const std::vector<uint8_t>& codes) {
    for (uint8_t c : codes) keys_.push_back(c);
}

void MemoryDisplay::push_text(const std::string& text) {
    for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
}

std::string MemoryDisplay::row_text(int row) const {
    std::string s;
    for (int x = 0; x < bios_.columns; ++x) {
        const uint8_t c = char_at(x, row);
        s += c == 0 ? ' ' : static_cast<char>(c);
    }
    return s;
}

uint8_t MemoryDisplay::char_at(int x, int y) const {
    // Rows lie end to end without a range check: at 80 columns, x 5 on row 2 is cell 165.
    return static_cast<uint8_t>(cells_[static_cast<size_t>(y) * bios_.columns + static_cast<size_t>(x)] & 0xFF);
}

uint8_t MemoryDisplay::attr_at(int x, int y) const {
    return static_cast<uint8_t>(cells_[static_cast<size_t>(y) * bios_.columns + static_cast<size_t>(x)] >> 8);
}

std::string MemoryDisplay::dump() const {
    std::string out;
    // Same rule as the constructor: fewer than 25 rows counts as 25, while 49 gives 50.
    const int rows = bios_.rows_minus_1 < 24 ? 25 : bios_.rows_minus_1 + 1;
    for (int y = 0; y < rows; ++y) {
        char head[16];
        std::snprintf(head, sizeof head, "%02d|", y);
        out += head + row_text(y) + "|\n   ";
        for (int x = 0; x < bios_.columns; ++x) {
            char a[3];
            std::snprintf(a, sizeof a, "%02X", attr_at(x, y));
            out += a;
        }
        out += "\n";
    }
    return out;
}

}  // namespace platform
