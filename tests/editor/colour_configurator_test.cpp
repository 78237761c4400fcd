// SPDX-License-Identifier: Apache-2.0
// The colour configurator: the preview, its colours, the keys and the flash.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/editor/editor_harness.h"

namespace editor_test {
namespace {

// Drives the editor's colour configurator from a scripted keyboard and checks the screens it
// draws, the digits it leaves and the frames of its flash. A test queues the whole key sequence
// first, then calls h.run(), and looks at the results afterwards. The value of display.queued at
// some point in the script is the index of the shot taken when the next key is read, so a saved
// index names the screen left by the keys queued before it. Indexes must therefore be saved while
// queueing, in the order the editor reads the keys.
const std::string kTitle = "Candlyte v1.22 (c) Candlyte Software";

// Moves to item 13 and enters the configurator; returns the index of its first key.
size_t enter_configurator(Harness& h) {
    // The editor starts on item 1, and Up from there wraps round to item 13, which saves twelve
    // Down keys.
    h.display.ext(kUp);
    h.display.key(13);
    return h.display.queued;
}

// Works only from the editor screen: Esc asks to leave and y confirms. The configurator ignores
// Esc, so a q has to be queued before this.
void leave(Harness& h) {
    h.display.key(27);
    h.display.key('y');
}

// With false nothing is preset, because the demo settings already have no TODAY path. The path
// decides the layout: the preview then starts on row 7 instead of 9 and has seven coloured
// elements instead of five.
void set_today(Harness& h, bool today) {
    if (today) h.preset([](ListerSettings& s) { s.today_path = "C:\\TODAY"; });
}

// dy counts from the top row of the preview, so one table serves both layouts. The entries stand
// in the order of the digits in list_colors: entry 0 is coloured by the first digit, entry 6 by
// the seventh.
struct Element {
    int x, dy;
    std::string text;
    uint8_t default_attr;
};

// What each element shows for the demo sysop (MARLA QUENBY, born 3 March 1962) in 1995.
std::vector<Element> elements() {
    // The attributes below are those of the default digits 3257121: 3 gives 0x05 for the title, 2
    // gives 0x0E for the date line, 5 gives 0x02, 7 gives 0x09 and 1 gives 0x0B. Of the three
    // header lines only the leftmost is listed.
    const std::string header(25, '\xC4');
    return {
        {22, 0, kTitle, 0x05},
        {25, 1, "Candlyte Listing for 03/03/95", 0x0E},
        {4, 3, "YESTERDAY", 0x02},
        {0, 4, header, 0x09},
        {27, 5, "MARLA QUENBY             ", 0x0B},
        {0, 8, "Celebrities born on this date...", 0x0E},
        {1, 9, "In 1962 MARLA QUENBY, great WWIV sysop", 0x0B},
    };
}

TEST(ColourConfigurator, PreviewWithAndWithoutTodayPath) {
    for (bool today : {true, false}) {
        Harness h;
        set_today(h, today);
        const size_t first = enter_configurator(h);
        h.display.key('q');
        leave(h);
        EXPECT_TRUE(h.run());
        const Shot& s = h.display.shots.at(first);
        const std::string name = today ? "configurator_today" : "configurator_no_today";
        EXPECT_EQ(s.dump(), golden(name, s.dump())) << name;

        // The date line, dy 1, is thus on row 8 with a TODAY path and on row 10 without.
        const int base = today ? 7 : 9;
        const auto els = elements();
        for (size_t e = 0; e < els.size(); ++e) {
            const Element& el = els[e];
            const int n = static_cast<int>(el.text.size());
            // Entries 5 and 6, the celebrity lines, exist only with a TODAY path; without one
            // their rows must be entirely blank.
            if (e >= 5 && !today) {
                EXPECT_EQ(s.row(base + el.dy), std::string(80, ' ')) << "no element " << e;
                continue;
            }
            EXPECT_EQ(s.text(el.x, base + el.dy, n), el.text) << e;
            EXPECT_TRUE(s.attrs_are(el.x, base + el.dy, n, el.default_attr)) << e;
        }
        // TODAY and TOMORROW share the digit of YESTERDAY, and the header lines at columns 27 and
        // 54 share that of the one at column 0, so they are checked apart from the table.
        EXPECT_EQ(s.text(37, base + 3, 5), "TODAY");
        EXPECT_EQ(s.text(62, base + 3, 8), "TOMORROW");
        EXPECT_TRUE(s.attrs_are(62, base + 3, 8, 0x02));
        EXPECT_EQ(s.text(27, base + 4, 25), std::string(25, '\xC4'));
        EXPECT_EQ(s.text(54, base + 4, 25), std::string(25, '\xC4'));
        EXPECT_TRUE(s.attrs_are(54, base + 4, 25, 0x09));

        EXPECT_EQ(s.text(20, 24, 38), "Color \xF0 Next \xF0 Previous \xF0 Reset \xF0 Quit");
        // The initials of the five words, which are also the keys, have one attribute and the four
        // separators another; the rest of the bar is 0x1F.
        for (int x : {20, 28, 35, 46, 54}) EXPECT_EQ(s.attr(x, 24), 0x1E) << x;
        for (int x : {26, 33, 44, 52}) EXPECT_EQ(s.attr(x, 24), 0x1C) << x;
        EXPECT_TRUE(s.attrs_are(0, 24, 20, 0x1F));
        EXPECT_TRUE(s.attrs_are(36, 24, 7, 0x1F));
        EXPECT_EQ(s.row(0), h.display.shots.at(0).row(0)) << "the title bar stays";
    }
}

TEST(ColourConfigurator, EachDigitSelectsItsColour) {
    // Indexed by the digit itself: digit 4 gives 0x1F.
    const uint8_t table[10] = {0x07, 0x0B, 0x0E, 0x05, 0x1F, 0x02, 0x0C, 0x09, 0x01, 0x03};
    for (int d = 0; d < 10; ++d) {
        Harness h;
        set_today(h, true);
        // All seven digits are set alike, so whichever digit an element reads, it has to show
        // table[d].
        h.preset([d](ListerSettings& s) { s.list_colors = std::string(7, static_cast<char>('0' + d)); });
        const size_t first = enter_configurator(h);
        h.display.key('q');
        leave(h);
        EXPECT_TRUE(h.run());
        const Shot& s = h.display.shots.at(first);
        for (const Element& el : elements())
            EXPECT_TRUE(s.attrs_are(el.x, 7 + el.dy, static_cast<int>(el.text.size()), table[d])) << d;
    }
}

TEST(ColourConfigurator, KeysChangeMoveAndResetTheDigits) {
    struct Case {
        bool today;
        const char* loaded;
        std::vector<std::vector<uint8_t>> keys;  // before the closing q
        const char* digits;
        size_t flashes;  // including the one at entry
    };
    // C adds one to the current digit and wraps from 9 to 0. N and P move round the visible slots,
    // seven with a TODAY path and five without: from the first slot, P then C changes the seventh
    // digit in one case and the fifth in the other. R restores all seven digits, hidden ones too.
    // Only entry and moves flash, so three moves give four flashes.
    const Case cases[] = {
        {true, "3257121", {}, "3257121", 1},
        {true, "3257121", {{'c'}}, "4257121", 1},
        {true, "9257121", {{'C'}}, "0257121", 1},
        {true, "3257121", {{'c'}, {'c'}, {'c'}, {'c'}, {'c'}, {'c'}, {'c'}, {'c'}, {'c'}, {'c'}}, "3257121", 1},
        {true, "3257121", {{'n'}, {'c'}}, "3357121", 2},
        {true, "3257121", {{'N'}, {'N'}, {'P'}, {'c'}}, "3357121", 4},
        {true, "3257121", {{'p'}, {'c'}}, "3257122", 2},
        {false, "3257121", {{'p'}, {'c'}}, "3257221", 2},
        {false, "3257121", {{'n'}, {'n'}, {'n'}, {'n'}, {'n'}, {'c'}}, "4257121", 6},
        {true, "3257121", {{'n'}, {'n'}, {'n'}, {'n'}, {'n'}, {'n'}, {'n'}, {'c'}}, "4257121", 8},
        {false, "9999999", {{'n'}, {'r'}}, "3257121", 2},
        {true, "3257121", {{0, kUp}, {0, kDown}, {0, 0x3B}, {0, 0x44}, {'x'}, {27}, {13}}, "3257121", 1},
    };
    for (const Case& c : cases) {
        Harness h;
        set_today(h, c.today);
        h.preset([&](ListerSettings& s) { s.list_colors.assign(c.loaded, 7); });
        enter_configurator(h);
        for (const auto& k : c.keys) {
            // Two bytes, the first of them 0, stand for an extended key.
            if (k.size() == 2)
                h.display.ext(k[1]);
            else
                h.display.key(k[0]);
        }
        h.display.key('q');
        h.display.ext(kF10);
        // An answer is queued only when F10 will ask for one. The test is on the value, not on
        // whether C was pressed: ten presses bring 3 back to 3 and there is no question. The shot
        // count below confirms that exactly the queued keys were read.
        if (std::memcmp(c.loaded, c.digits, 7) != 0) h.display.key('n');
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.session.working().list_colors, c.digits) << c.loaded << " " << c.keys.size();
        // One flash makes 30 delays, so the number of delays tells how many flashes ran.
        EXPECT_EQ(h.clock.delays.size(), 30 * c.flashes);
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "F10 asked only when the digits changed";
    }
}

TEST(ColourConfigurator, AChangedDigitIsDrawnAtOnceAndSavedWithF1) {
    Harness h;
    set_today(h, true);
    const size_t first = enter_configurator(h);
    h.display.key('n');
    h.display.key('c');  // date line: 2 -> 3, magenta
    // Taken right after C and before q, so this shot shows the new colour while the configurator
    // is still open.
    const size_t after = h.display.queued;
    h.display.key('q');
    h.display.ext(kF1);
    // No answer follows F10, because after saving with F1 there is nothing left to ask about.
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    EXPECT_TRUE(h.display.shots.at(first).attrs_are(25, 8, 29, 0x0E));
    EXPECT_TRUE(h.display.shots.at(after).attrs_are(25, 8, 29, 0x05));
    // Only what this run changed is stored: the preset TODAY path counts as loaded.
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(with_line(h.section_before(), "LIST_COLORS         =3,3,5,7,1,2,1")));
}

TEST(ColourConfigurator, TheFlashShowsThirtyFramesAndLeavesTheBufferAlone) {
    struct Case {
        bool today;
        int moves;  // N presses before looking
        int x, dy, n;
    };
    const Case cases[] = {
        {true, 0, 22, 0, 36},   // the title, at entry
        {true, 3, 0, 4, 79},    // the three header lines, drawn as one frame each
        {false, 4, 27, 5, 25},  // the name, last slot without a TODAY path
        {true, 6, 1, 9, 38},    // the celebrity line
    };
    // The flash runs through the colours in digit order, so frame 0 has the colour of digit 0 and
    // frame 13 that of digit 3.
    const uint8_t table[10] = {0x07, 0x0B, 0x0E, 0x05, 0x1F, 0x02, 0x0C, 0x09, 0x01, 0x03};
    for (const Case& c : cases) {
        Harness h;
        set_today(h, c.today);
        const size_t first = enter_configurator(h);
        for (int i = 0; i < c.moves; ++i) h.display.key('n');
        const size_t looked = h.display.queued;
        h.display.key('q');
        leave(h);
        EXPECT_TRUE(h.run());
        const int y = (c.today ? 7 : 9) + c.dy;
        // The flash at entry fills delays 0 to 29 and each N adds 30 more. After three moves the
        // header's flash is therefore in delays 90 to 119.
        const size_t from = static_cast<size_t>(c.moves) * 30;
        // Stops here when there are too few frames, since the loop below indexes without a check.
        ASSERT_GE(h.clock.frames_at_delay.size(), from + 30);
        for (size_t f = 0; f < 30; ++f) {
            EXPECT_EQ(h.clock.delays[from + f], 20u);
            const Shot& frame = h.clock.frames_at_delay[from + f];
            // Thirty frames pass through the ten colours three times.
            const uint8_t want = table[f % 10];
            for (int x = c.x; x < c.x + c.n; ++x) {
                if (frame.ch(x, y) == ' ' && c.dy == 4) continue;  // gaps between the header lines
                ASSERT_EQ(frame.attr(x, y), want) << "frame " << f << " column " << x;
            }
        }
        // Once the flash is over the element shows in its own colour again.
        const Shot& s = h.display.shots.at(looked);
        // The entry shot is taken after the flash at entry has ended, so it holds the normal
        // colours and can serve as the reference for the whole row.
        const Shot& entry = h.display.shots.at(first);
        EXPECT_EQ(s.text(0, y, 80), entry.text(0, y, 80));
        for (int x = 0; x < 80; ++x) EXPECT_EQ(s.attr(x, y), entry.attr(x, y)) << x;
    }
}

TEST(ColourConfigurator, DateLineYearsFrom2000OnHaveThreeDigits) {
    struct Case {
        int year;
        const char* shown;
    };
    // The year is shown as the count from 1900: 1995 gives 95 and 2026 gives 126. Shorter values
    // are padded here to three characters, so the cell after a two-digit year must be blank.
    const Case cases[] = {{1995, "95"}, {1999, "99"}, {2000, "100"}, {2009, "109"}, {2026, "126"}};
    for (const Case& c : cases) {
        HarnessOptions o;
        o.year = c.year;
        Harness h(o);
        const size_t first = enter_configurator(h);
        h.display.key('q');
        leave(h);
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.display.shots.at(first).text(25, 10, 30), "Candlyte Listing for 03/03/" + std::string(c.shown) +
                                                                    std::string(3 - std::strlen(c.shown), ' '))
            << c.year;
    }
}

TEST(ColourConfigurator, NameFieldWithAndWithoutUserNumbers) {
    const std::string name24 = "ALEXANDRA WINTERBOTTOM-X";
    ASSERT_EQ(name24.size(), 24u);
    struct Case {
        std::string name;
        bool numbers;
        std::string field;
    };
    // The field is 25 cells wide. A user number takes three of them, so a name of 24 letters is
    // cut to 22 before " #1" is added; without a number up to 25 letters stay.
    const Case cases[] = {
        {name24, false, name24 + " "},
        {name24, true, name24.substr(0, 22) + " #1"},
        {"MARLA QUENBY", true, "MARLA QUENBY #1          "},
        {std::string(40, 'N'), false, std::string(25, 'N')},
    };
    for (const Case& c : cases) {
        HarnessOptions o;
        o.demo.sysop_name = c.name;
        o.demo.birth_month = 12;
        o.demo.birth_day = 31;
        // A birth year counted from 1900: 9 appears as 1909 in the celebrity line.
        o.demo.birth_year = 9;
        Harness h(o);
        set_today(h, true);
        if (c.numbers) h.preset([](ListerSettings& s) { s.add_user_numbers = true; });
        const size_t first = enter_configurator(h);
        h.display.key('q');
        leave(h);
        EXPECT_TRUE(h.run());
        const Shot& s = h.display.shots.at(first);
        EXPECT_EQ(s.text(27, 12, 25), c.field) << c.name;
        EXPECT_EQ(s.text(25, 8, 29), "Candlyte Listing for 12/31/95");
        // Unlike the name field, this line neither cuts the name nor adds the user number, even
        // when numbers are on.
        const std::string celebrity = "In 1909 " + c.name + ", great WWIV sysop";
        EXPECT_EQ(s.text(1, 16, static_cast<int>(celebrity.size())), celebrity) << "the whole name";
    }
}

TEST(ColourConfigurator, StyleElevenShowsHeaderTxtReadAtEachEntry) {
    Harness h;
    h.preset([](ListerSettings& s) { s.header_style = 11; });
    ASSERT_TRUE(write_file(h.bbs + "/HEADER.TXT", std::string(30, '#') + "\r\n"));
    const size_t first = enter_configurator(h);
    // Rewrites the file just before the q is read, while the configurator is open. The first shot
    // still has the old text, and only a fresh read at the second entry can show the new one.
    h.display.before_key[first] = [&] { write_file(h.bbs + "/HEADER.TXT", std::string(30, '+') + "\r\n"); };
    h.display.key('q');
    h.display.key(13);  // still on item 13
    const size_t second = h.display.queued;
    h.display.key('q');
    leave(h);
    EXPECT_TRUE(h.run());
    // Without a TODAY path the header row is 9 + 4 = 13. The same line of the file appears in all
    // three columns.
    for (int x : {0, 27, 54}) {
        EXPECT_EQ(h.display.shots.at(first).text(x, 13, 25), std::string(25, '#'));
        EXPECT_EQ(h.display.shots.at(second).text(x, 13, 25), std::string(25, '+'));
    }
}

TEST(ColourConfigurator, TheEditorComesBackOnItem13) {
    for (uint8_t mode : {3, 7}) {
        HarnessOptions o;
        o.video_mode = mode;
        Harness h(o);
        h.display.ext(kUp);
        // The index of the Enter that opens the configurator, so this shot is the editor with item
        // 13 highlighted.
        const size_t before = h.display.queued;
        h.display.key(13);
        h.display.key('c');
        h.display.key('q');
        const size_t after = h.display.queued;
        h.display.ext(kF10);
        h.display.key('n');
        EXPECT_TRUE(h.run());
        const Shot& was = h.display.shots.at(before);
        const Shot& back = h.display.shots.at(after);
        EXPECT_EQ(back.cells, was.cells) << "rows 22 to 24, the item window, the highlight on 13 and its help";
        // Rows run from 0 to 24, so a cursor on row 25 is off the screen.
        EXPECT_EQ(back.cursor_row, 25);
        // The last shot is the one taken when the n was read, with the question of F10 still on
        // the screen.
        EXPECT_EQ(h.display.shots.back().text(0, 23, 18), "Changes not saved.") << "a colour change is unsaved";
    }
}

}  // namespace
}  // namespace editor_test
