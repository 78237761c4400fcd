// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/window.h"
#include "tests/screen/screen_fixture.h"

namespace {

using screen_test::ScreenTest;
using Lines = std::vector<std::string>;

class WindowTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_in_buffer();
        // A known ground: '.' in attribute 07 everywhere.
        for (int i = 0; i < cell_count(); ++i) virtual_screen.buffer[i] = 0x0700 | '.';
    }
};

TEST_F(WindowTest, BoxStylesAndShadow) {
    struct Case {
        const char* name;
        int width, height, style;
        Lines region;  // columns 9-16, rows 4-9 after draw_box(10, 5, w, h, 0x1E, style)
    };
    const Case cases[] = {
        {"single", 4, 3, 1,
         {"........|0707070707070707",
          ".┌──┐...|071E1E1E1E070707",
          ".│  │...|071E1E1E1E070707",
          ".└──┘...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"single with shadow", 4, 3, 5,
         {"........|0707070707070707",
          ".┌──┐...|071E1E1E1E070707",
          ".│  │...|071E1E1E1E080807",
          ".└──┘...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"bit 0 wins over bit 1", 4, 3, 3,
         {"........|0707070707070707",
          ".┌──┐...|071E1E1E1E070707",
          ".│  │...|071E1E1E1E070707",
          ".└──┘...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"double with shadow", 4, 3, 6,
         {"........|0707070707070707",
          ".╔══╗...|071E1E1E1E070707",
          ".║  ║...|071E1E1E1E080807",
          ".╚══╝...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"mixed", 3, 3, 8,
         {"........|0707070707070707",
          ".╒═╕....|071E1E1E07070707",
          ".│ │....|071E1E1E07070707",
          ".╘═╛....|071E1E1E07070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"no frame", 4, 3, 0,
         {"........|0707070707070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"no frame with shadow", 4, 3, 4,
         {"........|0707070707070707",
          ".    ...|071E1E1E1E070707",
          ".    ...|071E1E1E1E080807",
          ".    ...|071E1E1E1E080807",
          "........|0707070808080807",
          "........|0707070707070707"}},
        {"one row high", 4, 1, 1,
         {"........|0707070707070707",
          ".└──┘...|071E1E1E1E070707",
          "........|0707070707070707",
          "........|0707070707070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"one column wide", 1, 3, 1,
         {"........|0707070707070707",
          ".┐......|071E070707070707",
          ".│......|071E070707070707",
          ".┘......|071E070707070707",
          "........|0707070707070707",
          "........|0707070707070707"}},
        {"one column wide with shadow", 1, 3, 5,
         {"........|0707070707070707",
          ".┐......|071E070707070707",
          ".│......|071E070807070707",  // the shadow strip starts two columns right
          ".┘......|071E070807070707",
          "........|0707070807070707",
          "........|0707070707070707"}},
    };
    for (const Case& c : cases) {
        SetUp();
        draw_box(10, 5, c.width, c.height, 0x1E, c.style);
        EXPECT_EQ(buffer_region(9, 4, 16, 9), c.region) << c.name;
    }
}

TEST_F(WindowTest, BoxClipsItsShadowAtTheRightAndBottomEdges) {
    draw_box(76, 5, 4, 3, 0x1E, 5);
    EXPECT_EQ(buffer_region(74, 4, 79, 9), (Lines{
                                               "......|070707070707",
                                               "..┌──┐|07071E1E1E1E",
                                               "..│  │|07071E1E1E1E",
                                               "..└──┘|07071E1E1E1E",
                                               "......|070707070808",
                                               "......|070707070707",
                                           }));
    EXPECT_EQ(buffer_region(0, 5, 2, 8), (Lines{"...|070707", "...|070707", "...|070707", "...|070707"}))
        << "nothing wraps onto the next rows";

    // At the bottom-right corner both the right shadow and the bottom one fall away; ASan
    // watches that nothing is written past the buffer.
    SetUp();
    draw_box(76, 22, 4, 3, 0x1E, 6);
    EXPECT_EQ(buffer_region(75, 21, 79, 24), (Lines{
                                                 ".....|0707070707",
                                                 ".╔══╗|071E1E1E1E",
                                                 ".║  ║|071E1E1E1E",
                                                 ".╚══╝|071E1E1E1E",
                                             }));

    // Straight to video the cells after the last row stay as they were.
    virtual_screen.draw_to_buffer = 0;
    draw_box(10, 22, 4, 3, 0x1E, 5);
    EXPECT_EQ(d().attr_at(13, 24), 0x1E);
    for (int x = 10; x < 16; ++x) EXPECT_EQ(d().video_memory()[80 * 25 + x], 0x0720) << x;
}

TEST_F(WindowTest, BoxOnMonochromeMapsTheFrameButNotTheShadow) {
    use_display(7, 80, 24);
    start_in_buffer();
    draw_box(10, 5, 4, 3, 0x1E, 5);
    EXPECT_EQ(buf(10, 5) >> 8, 0x0F);
    EXPECT_EQ(buf(14, 6) >> 8, 0x08);
}

TEST_F(WindowTest, OpenWindowRecordsItsAreaAndCursorAndAllocatesTheAgreedSize) {
    static std::vector<std::size_t> sizes;
    sizes.clear();
    screen_heap().allocate = [](std::size_t n) {
        sizes.push_back(n);
        return std::malloc(n);
    };
    d().set_cursor(0, 7, 12);

    struct Case {
        int x, y, width, height, style;
        uint8_t at_x, at_y, saved_w, saved_h;
        std::size_t bytes;
    };
    const Case cases[] = {
        {255, 255, 46, 15, 6, 16, 4, 48, 16, 1544},
        {255, 255, 46, 15, 1, 16, 4, 46, 15, 1388},
        {3, 2, 10, 5, 5, 3, 2, 12, 6, 152},
        {255, 255, 80, 25, 2, 0, 0, 80, 25, 4008},  // as big as the screen: at the top left
        {76, 22, 4, 3, 5, 76, 22, 4, 3, 32},        // the saved area stops at the edges
    };
    for (const Case& c : cases) {
        sizes.clear();
        SavedWindow* w = open_window(c.x, c.y, c.width, c.height, 0x1F, c.style);
        ASSERT_NE(w, nullptr);
        const auto* bytes = reinterpret_cast<const uint8_t*>(w);
        EXPECT_EQ(bytes[0], c.at_x);
        EXPECT_EQ(bytes[1], c.at_y);
        EXPECT_EQ(bytes[2], c.saved_w);
        EXPECT_EQ(bytes[3], c.saved_h);
        EXPECT_EQ(bytes[4], 12) << "cursor column";
        EXPECT_EQ(bytes[5], 7) << "cursor row";
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(w->cells()), bytes + 6);
        EXPECT_EQ(sizes, std::vector<std::size_t>{c.bytes});
        EXPECT_EQ(buf(c.at_x, c.at_y) >> 8, 0x1F) << "the box is drawn where the window stands";
        close_window(w);
    }
}

TEST_F(WindowTest, CloseRestoresEveryCellAndTheCursorAlsoWhenNested) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> windows;  // x, y, width, height, style
    };
    const Case cases[] = {
        {"one with shadow", {{20, 5, 30, 10, 6}}},
        {"centred", {{255, 255, 46, 15, 5}}},
        {"at the bottom-right corner", {{70, 20, 10, 5, 6}}},
        {"nested and overlapping", {{10, 3, 50, 15, 6}, {30, 8, 40, 12, 5}, {255, 255, 20, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fill_buffer_with_pattern();
        const std::vector<uint16_t> before = buffer_cells();
        std::vector<SavedWindow*> open;
        std::vector<std::pair<int, int>> cursors;
        int n = 0;
        for (const auto& w : c.windows) {
            ++n;
            set_cursor(n * 3, n);
            cursors.push_back({n * 3, n});
            open.push_back(open_window(w[0], w[1], w[2], w[3], 0x1F, w[4]));
            ASSERT_NE(open.back(), nullptr);
            put_text_at(open.back()->x + 1, open.back()->y + 1, 0x1E, "inside");
        }
        set_cursor(60, 20);
        while (!open.empty()) {
            close_window(open.back());
            open.pop_back();
            EXPECT_EQ(d().cursor_col, cursors.back().first);
            EXPECT_EQ(d().cursor_row, cursors.back().second);
            cursors.pop_back();
        }
        EXPECT_EQ(buffer_cells(), before);
    }
}

TEST_F(WindowTest, WithoutMemoryTheBoxIsDrawnAndClosingNothingDoesNothing) {
    screen_heap().allocate = [](std::size_t) -> void* { return nullptr; };
    SavedWindow* w = open_window(10, 5, 4, 3, 0x1E, 1);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(buffer_region(10, 5, 13, 5)[0], "┌──┐|1E1E1E1E");
    const std::vector<uint16_t> after = buffer_cells();
    d().set_cursor(0, 3, 4);
    close_window(nullptr);
    EXPECT_EQ(buffer_cells(), after);
    EXPECT_EQ(d().cursor_col, 4);
    EXPECT_EQ(d().cursor_row, 3);
}

TEST_F(WindowTest, SaveAndRestoreWorkOnTheCurrentTarget) {
    virtual_screen.draw_to_buffer = 0;
    put_text_at(5, 5, 0x1E, "abc");
    put_text_at(5, 6, 0x1E, "def");
    uint16_t saved[6];
    save_region(5, 5, 3, 2, saved);
    EXPECT_EQ(saved[4], 0x1E00 | 'e');
    clear_screen(0x07);
    const int presents = d().presents;
    restore_region(5, 5, 3, 2, saved);
    EXPECT_EQ(d().row_text(6).substr(4, 5), " def ");
    EXPECT_EQ(d().presents, presents + 1);
    EXPECT_EQ(buf(5, 5), 0x0700 | '.') << "the buffer is not the target";
}

// The editor's first frame in miniature: backdrop, a centred double-framed window with a
// line of text, flushed to the screen.
TEST_F(WindowTest, GoldenCentredWindowOverTheBackdrop) {
    use_display(3, 20, 24);
    start_in_buffer();
    draw_backdrop();
    SavedWindow* w = open_window(255, 255, 10, 5, 0x1F, 6);
    put_text_at(w->x + 2, w->y + 2, 0x1E, "Hello");
    screen_flush();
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
    close_window(w);
    screen_flush();
    for (int y = 0; y < 24; ++y) EXPECT_EQ(d().row_text(y), std::string(20, '\xB0')) << y;
}

}  // namespace
