// SPDX-License-Identifier: Apache-2.0
// Turns frames of PC text cells into the bytes a terminal needs to show them.
//
// The renderer keeps the frame it last sent and emits only what changed: it moves the
// cursor where a run of changed cells starts, switches colours only when the attribute
// changes, and ends with the cursor where the program placed it (or hidden). It never
// touches the terminal itself, so tests and benchmarks measure its output directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace platform {

enum class ColourDepth {
    mono,       // no colours: reverse for a coloured background, bold for bright text
    eight,      // SGR 30-37/40-47; bright text as bold, bright background as blink
    sixteen,    // SGR 30-37/90-97 and 40-47/100-107
};

struct RenderOptions {
    ColourDepth depth = ColourDepth::sixteen;
    std::string hide_cursor = "\x1b[?25l";  // terminfo civis ("" when the terminal cannot)
    std::string show_cursor = "\x1b[?25h";  // terminfo cnorm
    Charset charset = Charset::utf8;         // how each cell's code is sent
    bool column_moves = true;                // CSI n G; without it every move is CSI row;col H
};

// Shown instead of the screen while the terminal is smaller than the frame.
extern const char* const kTerminalTooSmall;

class TermRenderer {
public:
    // A frame of `columns` x `rows` cells on a terminal of the same size.
    TermRenderer(int columns, int rows, RenderOptions options);

    // The terminal's size changed (either one 0 means unknown: taken as the frame's
    // size): the next render repaints everything.
    void set_terminal_size(int columns, int rows);
    // The terminal's contents are lost (resumed after a stop, or first use).
    void invalidate() {
        full_ = true;
        message_shown_ = false;
    }

    // Appends to `out` what turns the terminal's picture into `cells` (columns x rows,
    // character low byte, attribute high byte) with the cursor at (row, col), 0-based;
    // a cursor outside the frame is hidden.
    void render(const uint16_t* cells, int cursor_row, int cursor_col, std::string& out);
    // Appends a full repaint of the last frame rendered (after a resize or resume).
    void repaint(std::string& out);

    bool terminal_too_small() const;

    // The SGR sequence that selects `attr` from the default state, for tests and tools.
    std::string sgr_for(uint8_t attr) const;

private:
    void move_to(int row, int col, std::string& out);
    void set_attr(uint8_t attr, std::string& out);
    void place_cursor(std::string& out);

    int columns_;
    int rows_;
    int term_columns_;
    int term_rows_;
    RenderOptions options_;
    std::array<std::string_view, 256> glyphs_;  // the bytes sent for each code
    std::vector<uint16_t> frame_;  // what the terminal shows (valid unless full_)
    bool full_ = true;
    bool message_shown_ = false;   // the too-small line is on the terminal
    // What the renderer knows of the terminal's state; -1 when unknown.
    int at_row_ = -1;
    int at_col_ = -1;
    int attr_ = -1;
    int cursor_shown_ = -1;
    int cursor_row_ = 0;
    int cursor_col_ = 0;
};

}  // namespace platform
