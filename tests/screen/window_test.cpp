// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/window.h"
#include "tests/screen/screen_fixture.h"

namespace {

using screen_test::ScreenTest;
using Lines = std::vector<std::string>;

// The first member selects the frame glyphs and the second turns the shadow on.
constexpr BoxStyle kSingle{Frame::single, false};
constexpr BoxStyle kSingleShadow{Frame::single, true};
constexpr BoxStyle kDoubleShadow{Frame::double_line, true};
constexpr BoxStyle kNoFrameShadow{Frame::none, true};

// Several tests call SetUp again inside their loops to get a new screen and ground for each case.
// The ground is written to the buffer only, so video memory keeps its first content until a flush.
class WindowTest : public ScreenTest {
protected:
    void SetUp() override {
        // This must come first, because it creates the display and screen that start_in_buffer and
        // the fill below work on.
        ScreenTest::SetUp();
        start_in_buffer();
        // A known ground: '.' in attribute 07 everywhere.
        for (int i = 0; i < cell_count(); ++i) s().buffer[i] = 0x0700 | '.';
    }
};

TEST_F(WindowTest, BoxStylesAndShadow) {
    struct Case {
        const char* name;
        int width, height;
        BoxStyle style;
        Lines region;  // columns 9-16, rows 4-9 after draw_box(s(), {10, 5, w, h}, 0x1E, style)
    };
    // The shadow is the box moved two columns right and one row down, visible where the box does
    // not cover it. It changes the attribute to 08 and keeps the character. The 4x3 box at (10, 5)
    // therefore shades columns 14 and 15 on rows 6 and 7, and columns 12 to 15 on row 8. When a
    // box has a single row or column, the bottom or right edge glyphs win.
    const Case cases[] = {
        {"single", 4, 3, {Frame::single, false},
         {"........|0707070707070707",
          ".┌──┐...|071E1E1E1E070707",
          ".│  │...|071E1E1E1E070707",
          ".└──┘...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"single with shadow", 4, 3, {Frame::single, true},
         {"........|0707070707070707",
          ".┌──┐...|071E1E1E1E070707",
          ".│  │...|071E1E1E1E080807",
          ".└──┘...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"double with shadow", 4, 3, {Frame::double_line, true},
         {"........|0707070707070707",
          ".╔══╗...|071E1E1E1E070707",
          ".║  ║...|071E1E1E1E080807",
          ".╚══╝...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"mixed", 3, 3, {Frame::mixed, false},
         {"........|0707070707070707",
          ".╒═╕....|071E1E1E07070707",
          ".│ │....|071E1E1E07070707",
          ".╘═╛....|071E1E1E07070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"no frame", 4, 3, {Frame::none, false},
         {"........|0707070707070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"no frame with shadow", 4, 3, {Frame::none, true},
         {"........|0707070707070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E080807",
          ".    ...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"one row high", 4, 1, {Frame::single, false},
         {"........|0707070707070707",
          ".└──┘...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"one column wide", 1, 3, {Frame::single, false},
         {"........|0707070707070707",
          ".┐......|071E070707070707",
          ".│......|071E070707070707",
          ".┘......|071E070707070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"one column wide with shadow", 1, 3, {Frame::single, true},
         {"........|0707070707070707",
          ".┐......|071E070707070707",
          ".│......|071E070807070707",  // the shadow strip starts two columns right
          ".┘......|071E070807070707",
          "........|0707070807070707",
          "........|0707070707070707"}},
    };
    for (const Case& c : cases) {
        // Starts from clean ground, or the shadow of one case would show up in the next.
        SetUp();
        draw_box(s(), {10, 5, c.width, c.height}, 0x1E, c.style);
        EXPECT_EQ(buffer_region(9, 4, 16, 9), c.region) << c.name;
    }
}

// The box fills columns 76 to 79, so its shadow would span 78 to 81 on rows 6 to 8. Only columns
// 78 and 79 of row 8 are both on the screen and outside the box.
TEST_F(WindowTest, BoxClipsItsShadowAtTheRightAndBottomEdges) {
    draw_box(s(), {76, 5, 4, 3}, 0x1E, kSingleShadow);
    EXPECT_EQ(buffer_region(74, 4, 79, 9), (Lines{
                                               "......|070707070707",
                                               "..┌──┐|07071E1E1E1E",
                                               "..│  │|07071E1E1E1E",
                                               "..└──┘|07071E1E1E1E",
                                               "......|070707070808",
                                               "......|070707070707",
                                           }));
    // Without clipping by column, a shadow cell at (80, 6) would have the linear index of (0, 7),
    // so the left edge is where an error would appear.
    EXPECT_EQ(buffer_region(0, 5, 2, 8), (Lines{"...|070707", "...|070707", "...|070707", "...|070707"}))
        << "nothing wraps onto the next rows";

    // At the bottom-right corner both the right shadow and the bottom one fall away; ASan
    // watches that nothing is written past the buffer.
    SetUp();
    draw_box(s(), {76, 22, 4, 3}, 0x1E, kDoubleShadow);
    EXPECT_EQ(buffer_region(75, 21, 79, 24), (Lines{
                                                 ".....|0707070707",
                                                 ".╔══╗|071E1E1E1E",
                                                 ".║  ║|071E1E1E1E",
                                                 ".╚══╝|071E1E1E1E",
                                             }));

    // Straight to video the cells after the last row stay as they were.
    s().draw_to_buffer = false;
    // The box ends on the last row, so its bottom shadow would fall on row 25, which is the spare
    // row of the video block. The loop below checks that row from the left edge of the box to the
    // end of the shadow.
    draw_box(s(), {10, 22, 4, 3}, 0x1E, kSingleShadow);
    EXPECT_EQ(d().attr_at(13, 24), 0x1E);
    for (int x = 10; x < 16; ++x) EXPECT_EQ(d().video_memory()[80 * 25 + x], 0x0720) << x;
}

// The frame attribute 1E is mapped to 0F, but the shadow is stored as 08 directly. Cell (14, 6) is
// the first shadow cell to the right of the box.
TEST_F(WindowTest, BoxOnMonochromeMapsTheFrameButNotTheShadow) {
    use_display(7, 80, 24);
    start_in_buffer();
    draw_box(s(), {10, 5, 4, 3}, 0x1E, kSingleShadow);
    EXPECT_EQ(buf(10, 5) >> 8, 0x0F);
    EXPECT_EQ(buf(14, 6) >> 8, 0x08);
}

// The saved area is the box with kCentred worked out, plus two columns and one row if there is a
// shadow, clipped to the screen. For the 46x15 box with a shadow that is 48 * 16 cells * 2 = 1536
// bytes. The heap must be asked once, for exactly that size.
TEST_F(WindowTest, OpenWindowRecordsItsAreaAndCursorAndAllocatesTheAgreedSize) {
    // Static, so that the lambda below can use it without a capture; cleared because a static
    // outlives one run of the test.
    static std::vector<std::size_t> sizes;
    sizes.clear();
    // Installed after SetUp has made the screen buffer, so only the windows' own requests are
    // recorded.
    screen_heap().allocate = [](std::size_t n) {
        sizes.push_back(n);
        return std::malloc(n);
    };
    // The display takes the row before the column, the reverse of set_cursor on a screen. It is
    // set before the loop because a window records the cursor as it opens.
    d().set_cursor(0, 7, 12);

    struct Case {
        Rect box;
        BoxStyle style;
        Rect saved;
        std::size_t bytes;  // two per saved cell
    };
    const Case cases[] = {
        {{kCentred, kCentred, 46, 15}, kDoubleShadow, {16, 4, 48, 16}, 1536},
        {{kCentred, kCentred, 46, 15}, kSingle, {16, 4, 46, 15}, 1380},
        {{3, 2, 10, 5}, kSingleShadow, {3, 2, 12, 6}, 144},
        {{kCentred, kCentred, 80, 25}, {Frame::double_line, false}, {0, 0, 80, 25}, 4000},  // at the top left
        {{76, 22, 4, 3}, kSingleShadow, {76, 22, 4, 3}, 24},  // the saved area stops at the edges
    };
    for (const Case& c : cases) {
        sizes.clear();
        // The window closes at the end of each pass, so the next case finds the screen and the
        // cursor as they were.
        Window w(s(), c.box, 0x1F, c.style);
        ASSERT_TRUE(w.is_open());
        EXPECT_EQ(w.saved_area(), c.saved);
        EXPECT_EQ(w.box().x, c.saved.x);
        EXPECT_EQ(w.box().y, c.saved.y);
        EXPECT_EQ(w.cursor_col(), 12) << "cursor column";
        EXPECT_EQ(w.cursor_row(), 7) << "cursor row";
        EXPECT_EQ(sizes, std::vector<std::size_t>{c.bytes});
        EXPECT_EQ(buf(c.saved.x, c.saved.y) >> 8, 0x1F) << "the box is drawn where the window stands";
    }
}

// The place is half the leftover, rounded down, and then raised to 0 if negative. Width 20 on 80
// columns gives (79 - 20) / 2 = 29, and width 90 gives -6, so 0. The box keeps its requested width
// and height even when they exceed the screen; only the drawing is clipped.
TEST_F(WindowTest, CentredWindowsStandInTheMiddleAndNeverBeforeTheEdge) {
    struct Case {
        int columns, rows_minus_1;
        int width, height;
        int x, y;  // where the box stands
    };
    const Case cases[] = {
        {80, 24, 46, 15, 16, 4},  // the editor's item list
        {80, 24, 20, 3, 29, 10},
        {80, 24, 19, 4, 30, 10},  // odd leftovers round down
        {80, 24, 1, 1, 39, 11},
        {80, 24, 80, 25, 0, 0},   // as big as the screen
        {80, 24, 90, 30, 0, 0},   // bigger: at the edge, clipped
        {40, 24, 20, 5, 9, 9},
        {80, 42, 46, 15, 16, 13},  // 43 rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, box " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        use_display(3, static_cast<uint16_t>(c.columns), static_cast<uint8_t>(c.rows_minus_1));
        start_in_buffer();
        // Taken before the inner scope opens any window, so the comparison after it shows that
        // both put back what they covered.
        const std::vector<uint16_t> before = buffer_cells();
        {
            Window w(s(), {kCentred, kCentred, c.width, c.height}, 0x1F, kSingle);
            EXPECT_EQ(w.box(), (Rect{c.x, c.y, c.width, c.height}));
            EXPECT_EQ(buf(c.x, c.y) >> 8, 0x1F) << "the box starts there";
            if (c.x > 0) {
                EXPECT_EQ(buf(c.x - 1, c.y) >> 8, 0x07) << "and not before";
            }
            if (c.y > 0) {
                EXPECT_EQ(buf(c.x, c.y - 1) >> 8, 0x07) << "nor above";
            }
            // Only x or only y centred leaves the other where it was asked for.
            Window across(s(), {kCentred, 2, c.width, 1}, 0x1E, kSingle);
            EXPECT_EQ(across.box().x, c.x);
            EXPECT_EQ(across.box().y, 2);
        }
        EXPECT_EQ(buffer_cells(), before);
    }
}

// Windows have to close in the reverse of the order they opened. A window saves what lies beneath
// it, including parts of older windows, so closing an older one first would let the younger one
// bring those parts back.
TEST_F(WindowTest, CloseRestoresEveryCellAndTheCursorAlsoWhenNested) {
    struct Case {
        const char* name;
        std::vector<std::pair<Rect, BoxStyle>> windows;
    };
    const Case cases[] = {
        {"one with shadow", {{{20, 5, 30, 10}, kDoubleShadow}}},
        {"centred", {{{kCentred, kCentred, 46, 15}, kSingleShadow}}},
        {"at the bottom-right corner", {{{70, 20, 10, 5}, kDoubleShadow}}},
        {"nested and overlapping",
         {{{10, 3, 50, 15}, kDoubleShadow},
          {{30, 8, 40, 12}, kSingleShadow},
          {{kCentred, kCentred, 20, 3}, kNoFrameShadow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Must follow SetUp, which fills the buffer with dots. On uniform ground, cells restored
        // to the wrong place would go unnoticed.
        fill_buffer_with_pattern();
        const std::vector<uint16_t> before = buffer_cells();
        std::vector<Window> open;
        // Keeps the vector from growing and moving windows that are already open, so this test
        // covers nesting alone.
        open.reserve(c.windows.size());
        std::vector<std::pair<int, int>> cursors;
        int n = 0;
        for (const auto& [box, style] : c.windows) {
            ++n;
            // A different position before each window, (3, 1), (6, 2) and (9, 3), shows which
            // window's record was used when the cursor comes back.
            set_cursor(s(), n * 3, n);
            cursors.push_back({n * 3, n});
            open.emplace_back(s(), box, 0x1F, style);
            ASSERT_TRUE(open.back().is_open());
            put_text_at(s(), open.back().box().x + 1, open.back().box().y + 1, 0x1E, "inside");
        }
        // Moves the cursor away from all recorded positions, so that the first close has something
        // to undo.
        set_cursor(s(), 60, 20);
        while (!open.empty()) {
            // The explicit close does the restoring; the destructor run by pop_back then finds a
            // closed window and must change nothing.
            open.back().close();
            open.pop_back();
            EXPECT_EQ(d().cursor_col, cursors.back().first);
            EXPECT_EQ(d().cursor_row, cursors.back().second);
            cursors.pop_back();
        }
        EXPECT_EQ(buffer_cells(), before);
    }
}

// Every way out of the code that opened it puts the screen and the cursor back, once: the
// end of its scope, an early return, an exception, an explicit close (after which the end
// of the scope does nothing), and a new window moved into its place.
TEST_F(WindowTest, AWindowClosesItselfOnEveryWayOut) {
    const Rect box{20, 5, 30, 10};
    struct Case {
        const char* name;
        std::function<void(VirtualScreen&)> run;  // opens a window at `box`, leaves somehow
    };
    // The lambdas take the screen as a parameter because SetUp replaces it before each case, and
    // they share the one box by reference.
    const Case cases[] = {
        {"end of scope", [&](VirtualScreen& vs) {
             Window w(vs, box, 0x1F, kDoubleShadow);
             put_text_at(vs, 22, 7, 0x1E, "inside");
         }},
        {"early return", [&](VirtualScreen& vs) {
             Window w(vs, box, 0x1F, kDoubleShadow);
             for (int i = 0;; ++i)
                 if (i == 3) return;
         }},
        {"exception", [&](VirtualScreen& vs) {
             try {
                 // The window is inside the try block, so unwinding destroys it before the handler
                 // is entered.
                 Window w(vs, box, 0x1F, kDoubleShadow);
                 throw std::runtime_error("out of keys");
             } catch (const std::runtime_error&) {
             }
         }},
        {"closed by hand, then the scope ends", [&](VirtualScreen& vs) {
             Window w(vs, box, 0x1F, kDoubleShadow);
             w.close();
             put_text_at(vs, 0, 0, 0x4F, "after");  // the end of the scope must not undo this
             w.close();
         }},
        {"replaced by another window", [&](VirtualScreen& vs) {
             Window w(vs, box, 0x1F, kDoubleShadow);
             // The new window opens before the assignment closes the old one, so for a moment both
             // are open. That is harmless here because they lie apart: the old one with its shadow
             // covers rows 5 to 15, the new one rows 20 to 22. Its column is (79 - 10) / 2 = 34.
             w = Window(vs, {kCentred, 20, 10, 3}, 0x1E, kSingle);
             EXPECT_EQ(w.box(), (Rect{34, 20, 10, 3}));
         }},
        {"moved out and back", [&](VirtualScreen& vs) {
             Window w(vs, box, 0x1F, kDoubleShadow);
             // A move hands over the duty to restore, so just one of the two objects is open at a
             // time. If both stayed open, the screen would be put back twice.
             Window other(std::move(w));
             EXPECT_FALSE(w.is_open());
             w = std::move(other);
             EXPECT_TRUE(w.is_open());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fill_buffer_with_pattern();
        std::vector<uint16_t> expected = buffer_cells();
        // This case writes five cells after closing its window, and they have to survive, so they
        // are added to the expected screen.
        if (std::string(c.name).starts_with("closed by hand"))
            for (int i = 0; i < 5; ++i) expected[static_cast<size_t>(i)] = static_cast<uint16_t>(0x4F00 | "after"[i]);
        // Set before the window opens, as that is the position it has to bring back.
        set_cursor(s(), 7, 3);
        c.run(s());
        EXPECT_EQ(buffer_cells(), expected);
        EXPECT_EQ(d().cursor_col, 7);
        EXPECT_EQ(d().cursor_row, 3);
    }
}

// Failing to get memory costs only the ability to restore: the box is still drawn, is_open reports
// false, and close leaves cells and cursor alone. Callers may go on drawing in the box.
TEST_F(WindowTest, WithoutMemoryTheBoxIsDrawnAndClosingNothingDoesNothing) {
    // SetUp has already run, so the screen keeps its separate buffer and only the window's request
    // fails.
    screen_heap().allocate = [](std::size_t) -> void* { return nullptr; };
    Window w(s(), {10, 5, 4, 3}, 0x1E, kSingle);
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(buffer_region(10, 5, 13, 5)[0], "┌──┐|1E1E1E1E");
    const std::vector<uint16_t> after = buffer_cells();
    // Moved after the failed opening, so a close that wrongly restored a cursor position would be
    // seen.
    d().set_cursor(0, 3, 4);
    w.close();
    EXPECT_EQ(buffer_cells(), after);
    EXPECT_EQ(d().cursor_col, 4);
    EXPECT_EQ(d().cursor_row, 3);
}

// Both functions follow draw_to_buffer, so a region must be restored with the same target it was
// saved from.
TEST_F(WindowTest, SaveAndRestoreWorkOnTheCurrentTarget) {
    s().draw_to_buffer = false;
    put_text_at(s(), 5, 5, 0x1E, "abc");
    put_text_at(s(), 5, 6, 0x1E, "def");
    // The caller supplies one element per cell, here 3 * 2 = 6, stored row by row. Index 4 is
    // therefore the second cell of the second row, the 'e'.
    uint16_t saved[6];
    save_region(s(), {5, 5, 3, 2}, saved);
    EXPECT_EQ(saved[4], 0x1E00 | 'e');
    clear_screen(s(), 0x07);
    const int presents = d().presents;
    restore_region(s(), {5, 5, 3, 2}, saved);
    // The columns on either side were cleared and show as blanks, so the restore wrote the three
    // columns it was given and no more.
    EXPECT_EQ(d().row_text(6).substr(4, 5), " def ");
    EXPECT_EQ(d().presents, presents + 1);
    EXPECT_EQ(buf(5, 5), 0x0700 | '.') << "the buffer is not the target";
}

// The editor's first frame in miniature: backdrop, a centred double-framed window with a
// line of text, flushed to the screen.
TEST_F(WindowTest, GoldenCentredWindowOverTheBackdrop) {
    // Replaces the dotted ground from SetUp, and the new screen has to be put into buffer drawing
    // again. On 20 columns the box stands at ((19 - 10) / 2, (24 - 5) / 2) = (4, 9), so the text
    // starts at (6, 11).
    use_display(3, 20, 24);
    start_in_buffer();
    draw_backdrop(s());
    Window w(s(), {kCentred, kCentred, 10, 5}, 0x1F, kDoubleShadow);
    put_text_at(s(), w.box().x + 2, w.box().y + 2, 0x1E, "Hello");
    screen_flush(s());
    // Reads video memory, not the buffer, so the flush is part of what is tested. Rows 8 to 15
    // hold the box, its shadow on row 14 and one row of plain backdrop above and below.
    EXPECT_EQ(screen_test::region(d().video_memory(), 20, 0, 8, 19, 15),
              (Lines{
                  "░░░░░░░░░░░░░░░░░░░░|0707070707070707070707070707070707070707",
                  "░░░░╔════════╗░░░░░░|070707071F1F1F1F1F1F1F1F1F1F070707070707",
                  "░░░░║        ║░░░░░░|070707071F1F1F1F1F1F1F1F1F1F080807070707",
                  "░░░░║ Hello  ║░░░░░░|070707071F1F1E1E1E1E1E1F1F1F080807070707",
                  "░░░░║        ║░░░░░░|070707071F1F1F1F1F1F1F1F1F1F080807070707",
                  "░░░░╚════════╝░░░░░░|070707071F1F1F1F1F1F1F1F1F1F080807070707",
                  "░░░░░░░░░░░░░░░░░░░░|0707070707070808080808080808080807070707",
                  "░░░░░░░░░░░░░░░░░░░░|0707070707070707070707070707070707070707",
              }))
        << d().dump();
    w.close();
    // Closing changes only the buffer here, so a second flush is needed before the display shows
    // the backdrop again.
    screen_flush(s());
    // Stops before row 24, which the backdrop leaves empty instead of shaded.
    for (int y = 0; y < 24; ++y) EXPECT_EQ(d().row_text(y), std::string(20, '\xB0')) << y;
}

}  // namespace
