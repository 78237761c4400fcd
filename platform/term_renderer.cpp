// SPDX-License-Identifier: Apache-2.0
#include "platform/term_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {

// Turns each new frame into terminal bytes by comparing it cell by cell with the last one and
// appending moves, colour switches and glyphs for the differences. The cursor position, attribute
// and cursor visibility assumed for the terminal carry over from one render to the next, so the
// appended bytes must reach the terminal in order; if they are dropped, the state has to be
// invalidated. A size change or invalidation leads to the full path, which clears the screen and
// sets that state afresh.
const char* const kTerminalTooSmall = "Please make the terminal at least 80 x 25";

namespace {

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI's the other way round.
int ansi_colour(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// Digits come out lowest first and are then copied backwards. The do loop lets 0 yield one digit;
// `n` must not be negative.
void append_number(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

// Monochrome styles: what a terminal without colours can still show.
constexpr int kBold = 1;
constexpr int kDim = 2;
constexpr int kReverse = 4;

// Bit 7 is ignored: 0x70 gives reverse, 0x87 gives plain text and 0x08 gives dim.
int mono_style(uint8_t attr) {
    const int fg = attr & 0x07;
    const int bg = (attr >> 4) & 0x07;
    if (bg != 0) return kReverse | ((attr & 0x08) ? kBold : 0);
    if (fg == 0) return kDim;  // black or dark grey on black: the shadow
    return (attr & 0x08) ? kBold : 0;
}

}  // namespace

TermRenderer::TermRenderer(int columns, int rows, RenderOptions options)
    : columns_(columns),
      rows_(rows),
      term_columns_(columns),
      term_rows_(rows),
      options_(std::move(options)),
      frame_(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0x0720) {
    // Reads `options_`, since the `options` parameter has been moved from by now. The table holds
    // views, so the glyph bytes must outlive the renderer.
    for (unsigned code = 0; code < 256; ++code) glyphs_[code] = cp437_glyph(options_.charset, static_cast<uint8_t>(code));
}

void TermRenderer::set_terminal_size(int columns, int rows) {
    // Some pseudo-terminals report 0 x 0 (or one of the two as 0): taken as the frame's size.
    const bool unknown = columns <= 0 || rows <= 0;
    term_columns_ = unknown ? columns_ : columns;
    term_rows_ = unknown ? rows_ : rows;
    full_ = true;
    // Lets the too-small line be sent again, cut to the new width.
    message_shown_ = false;
}

bool TermRenderer::terminal_too_small() const { return term_columns_ < columns_ || term_rows_ < rows_; }

// Attribute 0x1E (yellow on blue) gives "93;44" with sixteen colours and "0;1;33;44" with eight.
std::string TermRenderer::sgr_for(uint8_t attr) const {
    std::string s = "\x1b[";
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    switch (options_.depth) {
    case ColourDepth::sixteen:
        append_number(s, ((fg & 8) ? 90 : 30) + ansi_colour(fg & 7));
        s += ';';
        append_number(s, ((bg & 8) ? 100 : 40) + ansi_colour(bg & 7));
        break;
    case ColourDepth::eight:
        // The leading 0 clears bold and blink left by the previous attribute; the colour codes
        // alone would not.
        s += '0';
        if (fg & 8) s += ";1";
        if (bg & 8) s += ";5";
        s += ';';
        append_number(s, 30 + ansi_colour(fg & 7));
        s += ';';
        append_number(s, 40 + ansi_colour(bg & 7));
        break;
    case ColourDepth::mono: {
        const int style = mono_style(attr);
        s += '0';
        if (style & kBold) s += ";1";
        if (style & kDim) s += ";2";
        if (style & kReverse) s += ";7";
        break;
    }
    }
    s += 'm';
    return s;
}

void TermRenderer::set_attr(uint8_t attr, std::string& out) {
    if (attr_ == attr) return;
    // Different attributes can look the same in mono: 0x07 and 0x02 are both plain, so nothing is
    // sent.
    if (attr_ >= 0 && options_.depth == ColourDepth::mono && mono_style(attr) == mono_style(static_cast<uint8_t>(attr_))) {
        attr_ = attr;
        return;
    }
    if (attr_ >= 0 && options_.depth == ColourDepth::sixteen) {
        // Only the half that changed: one colour switch is the common case.
        const int fg = attr & 0x0F;
        const int bg = attr >> 4;
        const bool fg_changed = fg != (attr_ & 0x0F);
        const bool bg_changed = bg != (attr_ >> 4);
        // The attributes differ here, so at least one half is written. An empty parameter list
        // would mean a full reset.
        out += "\x1b[";
        if (fg_changed) append_number(out, ((fg & 8) ? 90 : 30) + ansi_colour(fg & 7));
        if (fg_changed && bg_changed) out += ';';
        if (bg_changed) append_number(out, ((bg & 8) ? 100 : 40) + ansi_colour(bg & 7));
        out += 'm';
    } else {
        out += sgr_for(attr);
    }
    attr_ = attr;
}

void TermRenderer::move_to(int row, int col, std::string& out) {
    out += "\x1b[";
    // The column-only form needs a known row. Column 9 becomes "10G", or "5;10H" when coming to
    // row 4 from another row.
    if (options_.column_moves && at_row_ == row && at_col_ >= 0) {
        append_number(out, col + 1);
        out += 'G';
    } else {
        append_number(out, row + 1);
        out += ';';
        append_number(out, col + 1);
        out += 'H';
    }
    at_row_ = row;
    at_col_ = col;
}

void TermRenderer::place_cursor(std::string& out) {
    const bool visible = cursor_row_ >= 0 && cursor_row_ < rows_ && cursor_col_ >= 0 && cursor_col_ < columns_;
    if (visible) {
        if (at_row_ != cursor_row_ || at_col_ != cursor_col_) move_to(cursor_row_, cursor_col_, out);
        if (cursor_shown_ != 1) out += options_.show_cursor;
        cursor_shown_ = 1;
    } else if (cursor_shown_ != 0) {
        out += options_.hide_cursor;
        cursor_shown_ = 0;
    }
}

void TermRenderer::render(const uint16_t* cells, int cursor_row, int cursor_col, std::string& out) {
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
    if (terminal_too_small()) {
        // Kept even though it is not shown, so that repaint() has the latest picture once the
        // terminal is large enough.
        std::copy(cells, cells + frame_.size(), frame_.begin());
        if (!message_shown_) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            const std::string_view text(kTerminalTooSmall);
            out.append(text.substr(0, static_cast<size_t>(std::max(term_columns_, 0))));
            out += options_.hide_cursor;
            message_shown_ = true;
            attr_ = -1;
            at_row_ = at_col_ = -1;
            cursor_shown_ = 0;
        }
        full_ = true;  // whatever the terminal shows now is not the frame
        return;
    }

    const bool full = full_;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        attr_ = -1;
        // The home sequence put the cursor at the top left, so the first cell needs no move.
        at_row_ = 0;
        at_col_ = 0;
        cursor_shown_ = -1;
        full_ = false;
    }
    for (int y = 0; y < rows_; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(columns_);
        for (int x = 0; x < columns_; ++x) {
            const uint16_t c = cells[base + static_cast<size_t>(x)];
            if (!full && frame_[base + static_cast<size_t>(x)] == c) continue;
            frame_[base + static_cast<size_t>(x)] = c;
            // Neighbouring changed cells share one move; after writing column 3, a change at
            // column 5 needs another.
            if (at_row_ != y || at_col_ != x) move_to(y, x, out);
            set_attr(static_cast<uint8_t>(c >> 8), out);
            out.append(glyphs_[c & 0xFF]);
            // At the last column the cursor stays put (or wraps, on some terminals).
            if (++at_col_ >= term_columns_) at_row_ = at_col_ = -1;
        }
    }
    // Comes last, because writing cells drags the terminal's cursor along.
    place_cursor(out);
}

void TermRenderer::repaint(std::string& out) {
    // render() writes `frame_` while reading its input, and its std::copy must not be given the
    // same range as source and destination.
    const std::vector<uint16_t> copy = frame_;
    full_ = true;
    render(copy.data(), cursor_row_, cursor_col_, out);
}

}  // namespace platform
