// SPDX-License-Identifier: Apache-2.0
#include "platform/term_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ColourDepth;
using platform::TermRenderer;

// Compares the exact bytes a TermRenderer sends for 80 by 25 frames of text cells. make() builds a
// renderer, Frame holds the picture, and render() returns what one call sent. The renderer
// remembers the cells, colours and cursor it last sent, so the order of calls matters: many tests
// first render a blank frame as a base, and each later expected string holds only the difference.
// Where the escape sequences are not the point, without_sequences() leaves just the visible
// characters.
constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kHidden = kRows;  // the cursor row the library uses to hide it

// A cell holds the attribute in its high byte and the character in its low byte: 0x0720 is a space
// in attribute 0x07. The attribute's low four bits are the foreground, the high four the
// background.
struct Frame {
    std::vector<uint16_t> cells = std::vector<uint16_t>(kCols * kRows, 0x0720);
    // Cells run row by row, so (10, 5) is cell 5 * 80 + 10 = 410. An x of 80 or more lands in a
    // following row; the caller must keep the result below 2000.
    uint16_t& at(int x, int y) { return cells[static_cast<size_t>(y * kCols + x)]; }
    // The cast to uint8_t matters where char is signed: a character from 0x80 up would otherwise
    // be sign-extended and overwrite the attribute bits. Text 'T' in 0x1F is stored as 0x1F54.
    void text(int x, int y, uint8_t attr, const std::string& s) {
        for (char c : s) at(x++, y) = static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c));
    }
};

TermRenderer make(ColourDepth depth = ColourDepth::sixteen, platform::Charset charset = platform::Charset::utf8) {
    platform::RenderOptions o;
    o.depth = depth;
    o.charset = charset;
    return TermRenderer(kCols, kRows, o);
}

// The string starts empty, so the result is this call's output alone. Tests that ignore the result
// still need the call, as it moves the renderer's remembered state forward.
std::string render(TermRenderer& r, const Frame& f, int row = kHidden, int col = 0) {
    std::string out;
    r.render(f.cells.data(), row, col, out);
    return out;
}

// Goes on one character after each match, so overlapping matches count too.
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// The bytes left when every CSI sequence is taken out.
std::string without_sequences(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            // For "\x1b[2;1H" this lands on the 2, the loop below stops at the H, and the outer
            // ++i steps past it. The "?" of "\x1b[?25l" lies below 0x40, so it is skipped like a
            // digit. A sequence without a final byte takes the rest of the string with it.
            i += 2;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

TEST(TermRenderer, FirstFrameClearsAndPaintsEveryCell) {
    TermRenderer r = make();
    Frame f;
    f.text(0, 0, 0x1F, "Title");
    const std::string out = render(r, f);
    // rfind() with position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts from a known state";
    EXPECT_EQ(without_sequences(out), "Title" + std::string(kCols * kRows - 5, ' '));
    // The home, then one move per row after the first.
    EXPECT_EQ(count(out, "H"), static_cast<size_t>(kRows));
    EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25l");
    EXPECT_EQ(render(r, f), "") << "an unchanged frame sends nothing";
}

TEST(TermRenderer, SendsOnlyTheChangedCells) {
    TermRenderer r = make();
    Frame f;
    render(r, f);

    f.at(10, 5) = 0x1E41;  // yellow A on blue
    // Terminal positions count from 1, so cell (10, 5) is row 6, column 11. Attribute 0x1E is
    // foreground 14, bright yellow (93), on background 1, blue (44).
    EXPECT_EQ(render(r, f), "\x1b[6;11H\x1b[93;44mA");

    f.text(10, 5, 0x1E, "ABCDE");  // the cursor already stands after the A
    EXPECT_EQ(render(r, f), "BCDE");

    f.at(3, 7) = 0x1E58;
    f.at(5, 7) = 0x1E59;  // same row, a gap of one unchanged cell: column move only
    f.at(0, 8) = 0x1E5A;
    // After the X the cursor stands in column 5, and the Y belongs in column 6, so a column move
    // is enough. The Z is on another row and needs the full move. The colours are still those of
    // the last draw and are not sent again.
    EXPECT_EQ(render(r, f), "\x1b[8;4HX\x1b[6GY\x1b[9;1HZ");

    f.at(1, 8) = 0x0720;  // unchanged
    EXPECT_EQ(render(r, f), "");
}

// Each half of the attribute is tracked separately. From 0x1F to 0x14 only the foreground code 31
// is sent, from 0x14 to 0x44 only the background code 41.
TEST(TermRenderer, SwitchesColoursOnlyWhereTheAttributeChanges) {
    TermRenderer r = make();
    Frame f;
    render(r, f);
    f.text(0, 2, 0x1F, "ab");
    f.text(2, 2, 0x14, "cd");  // background kept, foreground changes
    f.text(4, 2, 0x44, "ef");  // foreground kept, background changes
    EXPECT_EQ(render(r, f), "\x1b[3;1H\x1b[97;44mab\x1b[31mcd\x1b[41mef");
}

// The PC and ANSI numberings swap the red and blue bits, so 1 becomes 4 and 4 becomes 1. With
// sixteen colours the bright ones use the 90s and 100s. With eight, a bright foreground turns into
// bold and a bright background into blink: 0x9C is 0;1;5;31;44. Monochrome keeps only the
// contrast: bold for bright, reverse for a background that is not black, dim for dark grey.
TEST(TermRenderer, PcColoursBecomeAnsiColours) {
    const TermRenderer sixteen = make(ColourDepth::sixteen);
    const TermRenderer eight = make(ColourDepth::eight);
    const TermRenderer mono = make(ColourDepth::mono);
    const struct {
        uint8_t attr;
        const char* sixteen;
        const char* eight;
        const char* mono;
    } cases[] = {
        {0x07, "\x1b[37;40m", "\x1b[0;37;40m", "\x1b[0m"},
        {0x01, "\x1b[34;40m", "\x1b[0;34;40m", "\x1b[0m"},       // PC blue is ANSI 4
        {0x04, "\x1b[31;40m", "\x1b[0;31;40m", "\x1b[0m"},       // PC red is ANSI 1
        {0x03, "\x1b[36;40m", "\x1b[0;36;40m", "\x1b[0m"},       // cyan
        {0x06, "\x1b[33;40m", "\x1b[0;33;40m", "\x1b[0m"},       // brown
        {0x05, "\x1b[35;40m", "\x1b[0;35;40m", "\x1b[0m"},       // magenta
        {0x1E, "\x1b[93;44m", "\x1b[0;1;33;44m", "\x1b[0;1;7m"},  // bright: 90s or bold
        {0x08, "\x1b[90;40m", "\x1b[0;1;30;40m", "\x1b[0;2m"},   // the shadow
        {0x4F, "\x1b[97;41m", "\x1b[0;1;37;41m", "\x1b[0;1;7m"},
        {0x70, "\x1b[30;47m", "\x1b[0;30;47m", "\x1b[0;7m"},
        {0xF0, "\x1b[30;107m", "\x1b[0;5;30;47m", "\x1b[0;7m"},  // blink bit: bright background
        {0x9C, "\x1b[91;104m", "\x1b[0;1;5;31;44m", "\x1b[0;1;7m"},
        {0x0F, "\x1b[97;40m", "\x1b[0;1;37;40m", "\x1b[0;1m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sixteen.sgr_for(c.attr), c.sixteen) << std::hex << int(c.attr);
        EXPECT_EQ(eight.sgr_for(c.attr), c.eight) << std::hex << int(c.attr);
        EXPECT_EQ(mono.sgr_for(c.attr), c.mono) << std::hex << int(c.attr);
    }
}

// Here a change of attribute sends a whole SGR starting with 0, because bold or blink left over
// from the previous cell has to be cleared. The comparison is between looks, not attributes: 0x1F
// and 0x3F are both 0;1;7 in monochrome, so "abcd" goes out as one run.
TEST(TermRenderer, EightColourAndMonochromeRuns) {
    TermRenderer r = make(ColourDepth::eight);
    Frame f;
    render(r, f);
    f.text(0, 1, 0x1E, "ab");
    f.text(2, 1, 0x17, "c");  // bold must be switched off: a full SGR
    EXPECT_EQ(render(r, f), "\x1b[2;1H\x1b[0;1;33;44mab\x1b[0;37;44mc");

    TermRenderer m = make(ColourDepth::mono);
    Frame g;
    render(m, g);
    g.text(0, 1, 0x1F, "ab");
    g.text(2, 1, 0x3F, "cd");  // another colour, the same monochrome look: no switch
    g.text(4, 1, 0x07, "e");
    EXPECT_EQ(render(m, g), "\x1b[2;1H\x1b[0;1;7mabcd\x1b[0me");
}

TEST(TermRenderer, ControlCodesShowAsGlyphsNeverAsControls) {
    TermRenderer r = make();
    Frame f;
    for (int c = 0; c < 32; ++c) f.at(c, 3) = static_cast<uint16_t>(0x0700 | c);
    f.at(32, 3) = 0x077F;
    // These 128 codes are wider than a row: 0xD0 has x = 80 and so falls on the first cell of row
    // 5.
    for (int c = 0x80; c < 0x100; ++c) f.at(c - 0x80, 4) = static_cast<uint16_t>(0x0700 | c);
    const std::string out = render(r, f);
    const std::string text = without_sequences(out);
    for (char ch : text) {
        // Without the unsigned type, the UTF-8 bytes of the glyphs could be negative and would
        // pass for control codes in the check below.
        const auto b = static_cast<unsigned char>(ch);
        ASSERT_FALSE(b < 0x20 || b == 0x7F) << "raw control byte " << int(b);
    }
    EXPECT_NE(text.find(" \u263A\u263B\u2665"), std::string::npos);  // code 0 is a blank
    EXPECT_NE(text.find("\u25D9"), std::string::npos);                 // 0x0A
    // The glyphs of 0x1B to 0x1F followed by that of 0x7F. They are neighbours only because 0x7F
    // was put in column 32, right after 0x1F.
    EXPECT_NE(text.find("\u2190\u221F\u2194\u25B2\u25BC\u2302"), std::string::npos);
    EXPECT_NE(text.find("\u2591\u2592\u2593\u2502"), std::string::npos);
}

TEST(TermRenderer, CodePage437AndAsciiSendOneByteACell) {
    Frame f;
    // Spreads the codes over rows 3 to 6, 80 to a row: code 200 goes to column 40 of row 5.
    for (int code = 0; code < 256; ++code) f.at(code % kCols, 3 + code / kCols) = static_cast<uint16_t>(0x0700 | code);
    for (const platform::Charset cs : {platform::Charset::cp437, platform::Charset::ascii}) {
        SCOPED_TRACE(cs == platform::Charset::cp437 ? "cp437" : "ascii");
        TermRenderer r = make(ColourDepth::sixteen, cs);
        const std::string text = without_sequences(render(r, f));
        // Must stop the test when it fails: the loop below uses a cell's number as its index into
        // the text, which holds only at one byte a cell.
        ASSERT_EQ(text.size(), static_cast<size_t>(kCols * kRows)) << "one byte for each cell";
        for (int code = 0; code < 256; ++code) {
            const auto sent = static_cast<unsigned char>(text[static_cast<size_t>(3 * kCols + code)]);
            EXPECT_EQ(sent, static_cast<unsigned char>(cs == platform::Charset::cp437 ? platform::cp437_byte(static_cast<uint8_t>(code))
                                                                                    : platform::cp437_ascii(static_cast<uint8_t>(code))))
                << "code " << code;
            EXPECT_FALSE(sent < 0x20 || sent == 0x7F) << "control byte for code " << code;
            if (cs == platform::Charset::ascii) {
                EXPECT_LT(sent, 0x80) << "code " << code;
            }
        }
    }
}

// Both cursor strings are empty, so hiding and showing send nothing, and a visible cursor is only
// moved into place. Without column moves even the one-cell gap between X and Y takes a full row
// and column move, 8;6.
TEST(TermRenderer, PlainAnsiMovesByRowAndColumnAndLeavesTheCursorAlone) {
    platform::RenderOptions o;
    o.depth = ColourDepth::eight;
    o.hide_cursor.clear();
    o.show_cursor.clear();
    o.column_moves = false;
    TermRenderer r(kCols, kRows, o);
    Frame f;
    const std::string first = render(r, f);
    EXPECT_EQ(first.find("\x1b[?25"), std::string::npos);
    f.at(3, 7) = 0x0758;
    f.at(5, 7) = 0x0759;
    EXPECT_EQ(render(r, f, 2, 2), "\x1b[8;4HX\x1b[8;6HY\x1b[3;3H");
    EXPECT_EQ(render(r, f), "") << "hiding the cursor sends nothing";
}

// The closing 12 characters are the move and the show sequence, six each. A cursor that stays on
// its row is moved by column only. Hiding sends no position, and showing it again on another row
// sends the move before the cursor appears.
TEST(TermRenderer, PlacesShowsAndHidesTheCursor) {
    Frame f;
    TermRenderer s = make();
    const std::string first = render(s, f, 3, 4);
    EXPECT_EQ(first.substr(first.size() - 12), "\x1b[4;5H\x1b[?25h");
    EXPECT_EQ(render(s, f, 3, 4), "");
    EXPECT_EQ(render(s, f, 3, 9), "\x1b[10G");
    EXPECT_EQ(render(s, f, kHidden, 0), "\x1b[?25l");
    EXPECT_EQ(render(s, f, kHidden, 0), "");
    EXPECT_EQ(render(s, f, 0, 0), "\x1b[1;1H\x1b[?25h");
    f.at(5, 0) = 0x0741;  // after drawing, the cursor goes back where the program put it
    EXPECT_EQ(render(s, f, 0, 0), "\x1b[6GA\x1b[1G");
}

// On a terminal wider than the screen the text does not wrap after column 80, so every row needs
// its own move to column 1. For the same reason the cursor is still on the last row after the
// final cell, and a column move reaches (0, 24).
TEST(TermRenderer, BiggerTerminalKeepsTheScreenAtTheTopLeft) {
    TermRenderer r = make();
    r.set_terminal_size(132, 50);
    Frame f;
    f.text(79, 0, 0x07, "Z");
    const std::string out = render(r, f);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(without_sequences(out).size(), static_cast<size_t>(kCols * kRows));
    EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos) << "each row starts at column 1";
    f.at(0, 24) = 0x0741;  // the cursor stands after the last cell, on the same row
    EXPECT_EQ(render(r, f), "\x1b[1GA");
}

// One zero is enough to discard the whole report: 24 rows or 40 columns, taken at their word,
// would be too small for the screen.
TEST(TermRenderer, AWindowReportingNoSizeIsTakenAs80x25) {
    for (const auto& size : {std::pair{0, 0}, std::pair{0, 24}, std::pair{40, 0}}) {
        TermRenderer r = make();
        r.set_terminal_size(size.first, size.second);
        EXPECT_FALSE(r.terminal_too_small()) << size.first << " x " << size.second;
        Frame f;
        EXPECT_EQ(without_sequences(render(r, f)).size(), static_cast<size_t>(kCols * kRows));
    }
}

TEST(TermRenderer, ResizeAndResumeRepaintEverything) {
    TermRenderer r = make();
    Frame f;
    f.text(0, 0, 0x07, "keep");
    render(r, f);
    r.set_terminal_size(100, 30);
    std::string out;
    // Takes no frame: the renderer paints from its own copy of the last one, so "keep" comes back
    // although f is not passed in.
    r.repaint(out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(without_sequences(out).substr(0, 4), "keep");
    // Makes the next render() send all 2000 cells, even though the frame has not changed.
    r.invalidate();
    EXPECT_EQ(without_sequences(render(r, f)).size(), static_cast<size_t>(kCols * kRows));
}

// One row short is already too small. Only the message is shown then, and changed cells send
// nothing. A further change of size sends the message again, cut to the new width, and growing to
// 80 by 25 paints the current frame in full.
TEST(TermRenderer, TooSmallATerminalGetsOneLineUntilItGrows) {
    TermRenderer r = make();
    Frame f;
    render(r, f);
    r.set_terminal_size(80, 24);
    f.text(0, 0, 0x07, "later");
    EXPECT_TRUE(r.terminal_too_small());
    EXPECT_EQ(render(r, f), std::string("\x1b[0m\x1b[H\x1b[2J") + platform::kTerminalTooSmall + "\x1b[?25l");
    f.text(0, 1, 0x07, "more");
    EXPECT_EQ(render(r, f), "") << "the message stays, the frame is kept";

    r.set_terminal_size(30, 40);  // narrower than the message: cut to fit
    EXPECT_EQ(without_sequences(render(r, f)), std::string(platform::kTerminalTooSmall).substr(0, 30));

    r.set_terminal_size(80, 25);
    const std::string out = render(r, f, 2, 2);
    EXPECT_FALSE(r.terminal_too_small());
    // The first row is "later" and 75 spaces, 80 cells in all; the next four characters are the
    // start of the second row. Both texts were written while the terminal was too small.
    EXPECT_EQ(without_sequences(out).substr(0, 84), "later" + std::string(75, ' ') + "more");
    EXPECT_EQ(out.substr(out.size() - 12), "\x1b[3;3H\x1b[?25h");
}

}  // namespace
