// SPDX-License-Identifier: Apache-2.0
// An in-memory display for tests: cells in an array, keys from a script, the cursor and
// every beep and present() recorded. When the key script runs out, read_key() throws
// KeysExhausted so a test that expects more input than it gave fails instead of hanging.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("key script exhausted") {}
};

class MemoryDisplay : public Display {
public:
    explicit MemoryDisplay(uint8_t mode = 3, uint16_t columns = 80, uint8_t rows_minus_1 = 24);

    BiosVideo bios() override { return bios_; }
    uint16_t* video_memory() override { return cells_.data(); }
    void present() override;
    void set_cursor(uint8_t page, uint8_t row, uint8_t col) override;
    void get_cursor(uint8_t page, uint8_t* row, uint8_t* col) override;
    uint8_t active_page() override { return 0; }
    bool key_waiting() override { return !keys_.empty(); }
    uint8_t read_key() override;
    void wait_for_input() override;
    void beep(unsigned hz, unsigned ms) override { beeps.push_back({hz, ms}); }

    // Queues key codes; extended keys as 0 followed by the scan code.
    void push_keys(const std::vector<uint8_t>& codes);
    void push_text(const std::string& text);
    void push_extended(uint8_t scan) { push_keys({0, scan}); }

    // Text of row `row` (characters, 0 shown as a blank) and the attribute of a cell.
    std::string row_text(int row) const;
    uint8_t attr_at(int x, int y) const;
    uint8_t char_at(int x, int y) const;
    // A dump of the whole screen: each row's text, then a line of attribute digits.
    std::string dump() const;

    struct Beep {
        unsigned hz;
        unsigned ms;
    };
    std::vector<Beep> beeps;
    int presents = 0;
    int waits = 0;  // times wait_for_input() was entered
    uint8_t cursor_row = 0;
    uint8_t cursor_col = 0;
    std::vector<std::vector<uint16_t>> frames;  // video memory at each present(), if recording
    bool record_frames = false;

private:
    BiosVideo bios_;
    std::vector<uint16_t> cells_;
    std::deque<uint8_t> keys_;
};

}  // namespace platform
