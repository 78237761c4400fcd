// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/virtual_screen.h"
#include "tests/screen/screen_fixture.h"

namespace {

using screen_test::ScreenTest;

// Checks the screen layer from set-up to display: size and mode, cell arithmetic, attribute
// mapping, the writers, the cursor and centring. Drawing goes either to the buffer, where it stays
// until screen_flush, or straight to video, where each write is presented at once; draw_to_buffer
// picks the target, and screen_init sets it back to video. Tests therefore init first and choose
// the target after. Cells are 16-bit words with the attribute in the high byte and the character
// in the low one, so an untouched cell reads 0x0720.
TEST_F(ScreenTest, InitTakesModeAndSizeFromTheBios) {
    struct Case {
        uint8_t mode;
        uint16_t columns;
        uint8_t bios_rows_minus_1;
        uint8_t mono, last_col, last_row;
        uint16_t size_bytes;
    };
    // The size is columns times rows times 2 bytes: 80 * 43 * 2 = 6880 for the 43-row case. 0x150
    // has the low byte 0x50, which is 80 columns.
    const Case cases[] = {
        {3, 80, 24, 0, 79, 24, 4000},
        {7, 80, 24, 1, 79, 24, 4000},
        {2, 80, 24, 1, 79, 24, 4000},
        {3, 80, 0, 0, 79, 24, 4000},   // adapter without the row byte
        {3, 80, 42, 0, 79, 42, 6880},  // 43 rows
        {3, 80, 10, 0, 79, 24, 4000},  // never fewer than 25 rows
        {3, 40, 24, 0, 39, 24, 2000},
        {3, 0x150, 24, 0, 79, 24, 4000},  // only the low byte of the column word counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " columns " + std::to_string(c.columns) + " rows-1 " +
                     std::to_string(c.bios_rows_minus_1));
        platform::MemoryDisplay& md = use_display(c.mode, c.columns, c.bios_rows_minus_1);
        // Set beforehand so that the last check of the loop proves init clears it.
        s().draw_to_buffer = true;
        screen_init(s());
        EXPECT_EQ(s().mono, c.mono);
        EXPECT_EQ(s().last_col, c.last_col);
        EXPECT_EQ(s().last_row, c.last_row);
        EXPECT_EQ(s().size_bytes, c.size_bytes);
        EXPECT_EQ(s().video, md.video_memory());
        EXPECT_NE(s().buffer, nullptr);
        EXPECT_NE(s().buffer, s().video);
        EXPECT_FALSE(s().draw_to_buffer);
    }
}

TEST_F(ScreenTest, RowCountIsFetchedOnlyWhileUnknownAndTheBufferGrowsWithTheScreen) {
    use_display(3, 40, 42);
    screen_init(s());
    ASSERT_EQ(s().last_row, 42);

    // A second init on a wider screen that reports 25 rows keeps the 43 rows it knew and
    // must still have room for every cell.
    platform::MemoryDisplay wide(3, 80, 42);
    // Swaps the display under the same VirtualScreen, which keeps its known row count; use_display
    // would build a new one that knows nothing.
    s().display = &wide;
    screen_init(s());
    EXPECT_EQ(s().last_row, 42);
    // Twice the 40 * 43 * 2 = 3440 bytes of the first init, so the old buffer would be too small
    // for the clear below.
    EXPECT_EQ(s().size_bytes, 80 * 43 * 2);
    s().draw_to_buffer = true;
    clear_screen(s(), 0x1F);
    screen_flush(s());
    EXPECT_EQ(wide.attr_at(79, 42), 0x1F);
    EXPECT_EQ(wide.char_at(79, 42), 0);
}

TEST_F(ScreenTest, CellIndexIsLinearAndNeverCutsACoordinate) {
    screen_init(s());
    struct Case {
        int x, y;
        int index;
    };
    // The index is y * columns + x, with no range check: row 258 gives 258 * 80 + 3 = 20643, where
    // a row cut to one byte would give 163. Column -1 of row 2 gives 159, the last cell of row 1.
    const Case cases[] = {{0, 0, 0}, {79, 0, 79}, {0, 1, 80}, {5, 24, 1925}, {79, 24, 1999},
                          {3, 256 + 2, 20643},  // no row wraps round to the top
                          {200, 0, 200},        // nor a column to the left
                          {-1, 2, 159}};
    for (const Case& c : cases) EXPECT_EQ(cell_index(s(), c.x, c.y), c.index) << c.x << "," << c.y;

    use_display(3, 40, 24);
    screen_init(s());
    EXPECT_EQ(cell_index(s(), 3, 2), 83);
}

TEST_F(ScreenTest, MonochromeMappingOfAttributes) {
    // In these pairs the high digits 3, 4 and 7 give reverse video, 0x70. The others give 0x0F
    // when bit 3 of the low digit is set and 0x07 when it is not, so 0x28 turns bright but 0x20
    // doesn't; 0xF0 shows that a high digit above 7 is not reversed.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x1F, 0x0F}, {0x1E, 0x0F}, {0x3F, 0x70}, {0x4F, 0x70}, {0x07, 0x07}, {0x20, 0x07},
        {0x28, 0x0F}, {0x8F, 0x0F}, {0xF0, 0x07}, {0x2F, 0x0F}, {0x30, 0x70}, {0x7F, 0x70},
        {0x80, 0x07}, {0x00, 0x07},
    };
    use_display(7, 80, 24);
    screen_init(s());
    for (auto [in, out] : cases) {
        EXPECT_EQ(mono_attr(s(), in), out) << std::hex << int(in);
    }
    use_display(3, 80, 24);
    screen_init(s());
    for (auto [in, out] : cases) {
        EXPECT_EQ(mono_attr(s(), in), in) << "colour passes unchanged: " << std::hex << int(in);
    }
}

TEST_F(ScreenTest, EveryWriterMapsItsAttributeOnMonochrome) {
    struct Case {
        const char* name;
        // Calls s() when it runs, not when the table is built, so it draws on the screen the loop
        // has just made.
        std::function<void()> draw;
        // For the runs this is the second cell, which shows that the mapping holds beyond the
        // first one.
        int x, y;  // a cell the writer colours
    };
    const Case cases[] = {
        {"put_char_at", [this] { put_char_at(s(), 3, 2, 0x4F, 'a'); }, 3, 2},
        {"put_text_at", [this] { put_text_at(s(), 3, 2, 0x4F, "ab"); }, 4, 2},
        {"print_at", [this] { print_at(s(), 3, 2, 0x4F, "%d", 42); }, 4, 2},
        {"fill_attr_at", [this] { fill_attr_at(s(), 3, 2, 2, 0x4F); }, 4, 2},
        {"clear_screen", [this] { clear_screen(s(), 0x4F); }, 79, 24},
    };
    for (const Case& c : cases) {
        use_display(7, 80, 24);
        start_in_buffer();
        c.draw();
        EXPECT_EQ(buf(c.x, c.y) >> 8, 0x70) << c.name;
    }
}

TEST_F(ScreenTest, TextRunsContinueOnTheNextRow) {
    start_in_buffer();
    // The first cell after the run: ten characters from column 75 fill five cells here and columns
    // 0 to 4 of the next row.
    const uint16_t before = buf(5, 4);
    put_text_at(s(), 75, 3, 0x1E, "0123456789");
    EXPECT_EQ(buffer_region(75, 3, 79, 3)[0], "01234|1E1E1E1E1E");
    EXPECT_EQ(buffer_region(0, 4, 4, 4)[0], "56789|1E1E1E1E1E");
    EXPECT_EQ(buf(5, 4), before);
    EXPECT_EQ(buf(74, 3), 0x0720);

    const std::vector<uint16_t> all = buffer_cells();
    put_text_at(s(), 10, 10, 0x1E, "");
    EXPECT_EQ(buffer_cells(), all) << "an empty text writes nothing";
}

TEST_F(ScreenTest, WritesOffTheScreenAreDropped) {
    screen_init(s());  // straight to video, whose block has a spare row after the screen
    // Only a and b fit; c and d would land in the spare row, where the loop below would find them.
    put_text_at(s(), 78, 24, 0x1E, "abcd");
    put_char_at(s(), -1, 0, 0x1E, 'x');
    put_char_at(s(), 0, 300, 0x1E, 'x');
    // Just one of the 50 cells is on the screen; it recolours the b written above and keeps its
    // character.
    fill_attr_at(s(), 79, 24, 50, 0x4F);
    EXPECT_EQ(vid(78, 24), 0x1E00 | 'a');
    EXPECT_EQ(vid(79, 24), 0x4F00 | 'b');
    for (int x = 0; x < 80; ++x) EXPECT_EQ(d().video_memory()[80 * 25 + x], 0x0720) << x;
    EXPECT_EQ(vid(0, 0), 0x0720);
}

TEST_F(ScreenTest, PrintAtFormatsAndStopsAtNinetyNineCharacters) {
    start_in_buffer();
    print_at(s(), 2, 1, 0x1F, "%-5s|%03d", "ab", 7);
    EXPECT_EQ(buffer_region(2, 1, 10, 1)[0], "ab   |007|1F1F1F1F1F1F1F1F1F");
    EXPECT_EQ(buf(11, 1), 0x0720);

    // From column 0, 99 characters fill the 80 cells of row 5 and columns 0 to 18 of row 6.
    print_at(s(), 0, 5, 0x1F, "%s", std::string(150, 'x').c_str());
    EXPECT_EQ(buf(79, 5), 0x1F00 | 'x');
    EXPECT_EQ(buf(18, 6), 0x1F00 | 'x') << "cell 99 of the run";
    EXPECT_EQ(buf(19, 6), 0x0720) << "the 100th character is not written";
}

TEST_F(ScreenTest, AttributeRunsKeepCharactersAndStopAtCount) {
    start_in_buffer();
    put_text_at(s(), 78, 2, 0x07, "abc");
    fill_attr_at(s(), 78, 2, 3, 0x4E);
    EXPECT_EQ(buf(78, 2), 0x4E00 | 'a');
    EXPECT_EQ(buf(0, 3), 0x4E00 | 'c');
    EXPECT_EQ(buf(1, 3), 0x0720);
    EXPECT_EQ(buf(77, 2), 0x0720);

    // 255 cells are three full rows, 240, and 15 more, so the run ends at column 14 of row 13.
    fill_attr_at(s(), 0, 10, 255, 0x30);
    EXPECT_EQ(buf(79, 12) >> 8, 0x30);
    EXPECT_EQ(buf(14, 13) >> 8, 0x30) << "cell 254 of the run";
    EXPECT_EQ(buf(15, 13) >> 8, 0x07);
}

TEST_F(ScreenTest, ClearScreenCoversExactlyTheScreen) {
    platform::MemoryDisplay& md = use_display(3, 80, 42);
    screen_init(s());  // draws straight to video
    clear_screen(s(), 0x1F);
    for (int y = 0; y <= 42; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(md.video_memory()[y * 80 + x], 0x1F00) << x << "," << y;
    // A clear that ran one cell too far would overwrite this one, as drawing goes straight to
    // video.
    EXPECT_EQ(md.video_memory()[80 * 43], 0x0720) << "the cell after the screen";
}

TEST_F(ScreenTest, BackdropIsShadeAboveAnEmptyLastRow) {
    start_in_buffer();
    draw_backdrop(s());
    for (int y = 0; y <= 24; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(buf(x, y), y < 24 ? 0x07B0 : 0x0700) << x << "," << y;
}

TEST_F(ScreenTest, BufferDrawingStaysOffScreenUntilFlushed) {
    start_in_buffer();
    // Counted from here because the set-up may have presented already.
    const int presents = d().presents;
    put_text_at(s(), 0, 0, 0x1F, "hello");
    draw_backdrop(s());
    put_char_at(s(), 5, 5, 0x4E, 'Z');
    set_cursor(s(), 3, 4);
    EXPECT_EQ(d().presents, presents) << "nothing shown while drawing into the buffer";
    EXPECT_EQ(d().row_text(5), std::string(80, ' '));

    screen_flush(s());
    EXPECT_EQ(d().presents, presents + 1);
    EXPECT_EQ(d().char_at(5, 5), 'Z');
    EXPECT_EQ(d().attr_at(5, 5), 0x4E);
    // The backdrop was drawn over "hello", while the Z came after it and survives: the flush shows
    // the final state of the buffer.
    EXPECT_EQ(d().char_at(0, 0), 0xB0);
    EXPECT_EQ(d().char_at(79, 24), 0);
}

TEST_F(ScreenTest, DirectDrawingShowsEachWriteAndSnapshotCopiesTheScreen) {
    screen_init(s());  // the target is the visible screen
    d().record_frames = true;
    put_char_at(s(), 1, 1, 0x1F, 'A');
    put_text_at(s(), 2, 1, 0x1F, "BC");
    // One frame for each call, not for each character: "BC" arrives in a single frame. The count
    // must hold before the frames are indexed.
    ASSERT_EQ(d().frames.size(), 2u);
    // Index 81 is column 1 of row 1, 1 * 80 + 1.
    EXPECT_EQ(d().frames[0][81], 0x1F00 | 'A');
    EXPECT_EQ(d().frames[0][82], 0x0720) << "the first frame shows only the first write";
    EXPECT_EQ(d().frames[1][82], 0x1F00 | 'B');

    screen_snapshot(s());
    EXPECT_EQ(buf(1, 1), 0x1F00 | 'A');
    EXPECT_EQ(buf(3, 1), 0x1F00 | 'C');
    EXPECT_EQ(buf(79, 24), 0x0720);
}

TEST_F(ScreenTest, CursorPlacementAndHiding) {
    screen_init(s());
    int presents = d().presents;
    set_cursor(s(), 12, 7);
    EXPECT_EQ(d().cursor_col, 12);
    EXPECT_EQ(d().cursor_row, 7);
    EXPECT_EQ(d().presents, presents + 1) << "shown at once when drawing straight to video";
    hide_cursor(s());
    EXPECT_EQ(d().cursor_col, 0);
    EXPECT_EQ(d().cursor_row, 25);

    use_display(3, 80, 42);
    screen_init(s());
    s().draw_to_buffer = true;
    // Read again, since use_display has put a new display with its own count in place.
    presents = d().presents;
    hide_cursor(s());
    // Hiding means the row just below the last one, so it follows the screen height: 43 here, 25
    // above.
    EXPECT_EQ(d().cursor_row, 43);
    EXPECT_EQ(d().presents, presents) << "the next flush shows it";
}

TEST_F(ScreenTest, CentringRoundsTowardsMinusInfinity) {
    screen_init(s());
    EXPECT_EQ(centre_x(s(), 46), 16);
    EXPECT_EQ(centre_x(s(), 0), 39);
    // Half of 79 - 80 is -0.5, which must become -1; plain integer division would give 0. In the
    // same way a width of 46 gives 33 / 2, rounded down to 16.
    EXPECT_EQ(centre_x(s(), 80), -1);
    EXPECT_EQ(centre_x(s(), -2), 40);  // a signed byte
    EXPECT_EQ(centre_y(s(), 15), 4);
    EXPECT_EQ(centre_y(s(), 1), 11);
    EXPECT_EQ(centre_y(s(), 25), -1);
}

TEST_F(ScreenTest, WithoutMemoryForTheBufferDrawingGoesToTheScreen) {
    // Must be in place before start_in_buffer, whose screen_init asks for the buffer. TearDown
    // calls reset_screen_heap, so the failing allocator doesn't reach the next test.
    screen_heap().allocate = [](std::size_t) -> void* { return nullptr; };
    start_in_buffer();
    // Buffer and video are now the same cells, so drawing aimed at the buffer lands on the screen,
    // and the snapshot and flush have the same source and destination.
    ASSERT_EQ(s().buffer, s().video);
    draw_backdrop(s());
    put_text_at(s(), 0, 24, 0x1F, "still works");
    screen_flush(s());
    EXPECT_EQ(d().row_text(24).substr(0, 11), "still works");
    EXPECT_EQ(d().char_at(0, 0), 0xB0);
}

}  // namespace
