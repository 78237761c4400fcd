// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dosenv/multitasker.h"
#include "screen/keyboard.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/skip.h"

namespace {

using screen_test::ScreenTest;
using Keys = std::vector<uint8_t>;

// Runs the line editor, the key reader and the beep against in-memory displays fed with scripted
// keys, then checks the text, cells, cursor and calls that result. Displays derived from
// MemoryDisplay note what happens at a read, a present or a wait, and pass each call on to the
// base class. The fixture leaves the screen drawing into its buffer, so the editor's echo must
// reach the display past that buffer. A display swapped in needs screen_init or start_in_buffer
// before input_line runs on it.
class KeyboardTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_in_buffer();  // as the editor leaves it before a dialog
        // Filled without a terminator, so an empty result proves that input_line wrote the 0
        // itself.
        std::memset(line, 'q', sizeof line);
    }
    char line[64];
};

// Notes where the cursor stands each time a key is read.
class CursorAtRead : public platform::MemoryDisplay {
public:
    std::vector<std::pair<int, int>> at_read;  // column, row
    uint8_t read_key() override {
        // Noted before the base class takes the key, so each entry is the position left by the
        // keys before it; the last entry belongs to Enter.
        at_read.push_back({cursor_col, cursor_row});
        return MemoryDisplay::read_key();
    }
};

TEST_F(KeyboardTest, InputLineEditsInPlace) {
    struct Case {
        const char* name;
        Keys keys;  // ends with Enter
        int max_length, upper;
        std::string text;    // in the line buffer
        std::string screen;  // columns 10-15 of row 11 afterwards
        int cursor_col;      // where the cursor stood when Enter was read
    };
    // The cursor column is 10 plus the length of the text: the eight characters of "only a-z are
    // raised" end at 18, though the screen column compares just the first six. In "extended keys
    // ignored" the codes after a 0 include 0x0D and 0x08, which must neither end the line nor
    // erase the x. In "full line still backspaces" c is refused at length 2, 8 removes b, and d
    // takes its place.
    const Case cases[] = {
        {"Enter alone", {13}, 40, 1, "", "      ", 10},
        {"maximum length", {'a', 'b', 'c', 13}, 2, 1, "AB", "AB    ", 12},
        {"backspace on an empty line", {8, 8, 13}, 40, 1, "", "      ", 10},
        {"backspace after two", {'a', 'b', 8, 13}, 40, 1, "A", "A     ", 11},
        {"backspace then retype", {'a', 'b', 8, 'c', 'd', 13}, 40, 0, "acd", "acd   ", 13},
        {"control codes ignored", {'a', 27, 9, 1, 10, 31, 'b', 13}, 40, 1, "AB", "AB    ", 12},
        {"extended keys ignored", {'x', 0, 0x48, 0, 0x3B, 0, 0x0D, 0, 0x08, 'y', 13}, 40, 0, "xy", "xy    ", 12},
        {"only a-z are raised", {'z', '1', '.', '[', '`', '{', 0x80, 0xE9, 13}, 40, 1,
         "Z1.[`{\x80\xE9", "Z1.[`{", 18},
        // The code page's own small letters too where names are in it (Windows): a with
        // diaeresis is 0x84, its capital 0x8E.
        {"the code page's letters", {'g', 0x84, 13}, 40, 1, kOnWindows ? "G\x8E" : "G\x84", kOnWindows ? "G\x8E    " : "G\x84    ", 12},
        {"lower case kept without upper", {'a', 'B', 13}, 40, 0, "aB", "aB    ", 12},
        {"maximum 0 takes nothing", {'a', 13}, 0, 1, "", "      ", 10},
        {"full line still backspaces", {'a', 'b', 'c', 8, 'd', 13}, 2, 0, "ad", "ad    ", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorAtRead k;
        use_screen_on(k);
        start_in_buffer();
        // The case before left its own text and terminator here, which could hide a missing write.
        std::memset(line, 'q', sizeof line);
        screen_flush(s());
        // Taken after the flush, when buffer and display agree; an echo drawn into the buffer
        // would change this cell.
        const uint16_t buffered = buf(10, 11);
        k.push_keys(c.keys);
        input_line(s(), line, c.max_length, 10, 11, 0x1F, c.upper);

        EXPECT_EQ(std::string(line), c.text);
        EXPECT_EQ(k.row_text(11).substr(10, 6), c.screen);
        for (size_t i = 0; i < c.text.size() && i < 6; ++i) EXPECT_EQ(k.attr_at(10 + int(i), 11), 0x1F) << i;
        // Stops here if no key was read, since back() on an empty vector is undefined.
        ASSERT_FALSE(k.at_read.empty());
        EXPECT_EQ(k.at_read.back(), std::make_pair(c.cursor_col, 11));
        EXPECT_EQ(buf(10, 11), buffered) << "the echo is not in the buffer";
        EXPECT_EQ(k.cursor_row, 25) << "hidden below the last row";
        EXPECT_EQ(k.cursor_col, 0);
        // The echo went straight to the display, yet the caller must get its buffer target back,
        // or its next drawing would show at once.
        EXPECT_EQ(s().draw_to_buffer, 1);
    }
}

TEST_F(KeyboardTest, InputLineShowsEachKeyAndMovesTheCursorAsItGoes) {
    screen_flush(s());
    struct Seen {
        uint8_t row, col;
        // Cells at columns 10 and 11 of row 11, the first two of the input field.
        uint16_t first, second;
    };
    // Record the cursor with each frame the terminal would show.
    class Recording : public platform::MemoryDisplay {
    public:
        std::vector<Seen> seen;
        void present() override {
            // The base class presents first, then the cursor and cells are noted as they stand at
            // that moment.
            MemoryDisplay::present();
            seen.push_back({cursor_row, cursor_col, video_memory()[11 * 80 + 10], video_memory()[11 * 80 + 11]});
        }
    } rec;
    use_screen_on(rec);
    // Init alone leaves the target on the visible screen, unlike start_in_buffer.
    screen_init(s());
    rec.push_keys({'a', 'b', 8, 13});
    input_line(s(), line, 10, 10, 11, 0x1F, 0);

    ASSERT_FALSE(rec.seen.empty());
    // The last frame before each key is read shows that key's echo and the cursor after it.
    auto shown = [&](uint8_t col, uint16_t first, uint16_t second) {
        // Looks for a match in any frame, so extra presents between two keys do no harm; the order
        // of frames is not checked.
        for (const Seen& s : rec.seen)
            if (s.row == 11 && s.col == col && s.first == first && s.second == second) return true;
        return false;
    };
    EXPECT_TRUE(shown(10, 0x0720, 0x0720)) << "cursor on the empty field";
    EXPECT_TRUE(shown(11, 0x1F00 | 'a', 0x0720));
    EXPECT_TRUE(shown(12, 0x1F00 | 'a', 0x1F00 | 'b'));
    // The second cell tells this frame from the one after the first a: 0x1F20 is a blank the
    // editor wrote, 0x0720 one it has not touched.
    EXPECT_TRUE(shown(11, 0x1F00 | 'a', 0x1F20)) << "backspace blanks the cell in the attribute";
    EXPECT_EQ(rec.seen.back().row, 25) << "the hidden cursor reaches the terminal";
    EXPECT_STREQ(line, "a");
}

TEST_F(KeyboardTest, GetKeyDeliversExtendedKeysAsZeroThenTheScanCode) {
    d().push_extended(0x3B);  // F1
    d().push_text("y");
    EXPECT_EQ(key_waiting(s()), 1);
    EXPECT_EQ(get_key(s(), 1), 0);
    // Asks for no wait, as the scan code is the second half of a key whose 0 has already been
    // read.
    EXPECT_EQ(get_key(s(), 0), 0x3B);
    EXPECT_EQ(key_waiting(s()), 1) << "testing does not take the key";
    EXPECT_EQ(get_key(s(), 1), 'y');
    EXPECT_EQ(key_waiting(s()), 0);
}

// Logs every keyboard test, time-slice release, wait and read, and lets a key arrive on
// the given wait.
class ArrivingKey : public platform::MemoryDisplay {
public:
    // Static, so the interrupt handler, which captures nothing, can add to the same sequence as
    // the display.
    static std::vector<std::string> log;
    int arrive_on_wait = 1;
    bool key_waiting() override {
        log.push_back("test");
        return MemoryDisplay::key_waiting();
    }
    // Returning with no key stands for a wake-up that brought nothing usable (a dropped
    // escape sequence, a signal).
    void wait_for_input() override {
        log.push_back("wait");
        // Counts down to the wait that brings the key: 2 becomes 1 on the first wait and 0 on the
        // second. A start of 0 goes to -1 and brings none.
        if (--arrive_on_wait == 0) push_keys({'k'});
    }
    uint8_t read_key() override {
        log.push_back("read");
        return MemoryDisplay::read_key();
    }
};
std::vector<std::string> ArrivingKey::log;

TEST_F(KeyboardTest, GetKeyTestsFirstThenReleasesTheSliceWhileWaiting) {
    // The flags and interrupt handlers are global; the destructor resets them however the test
    // ends, so later tests don't run with this handler.
    struct Restore {
        ~Restore() {
            multitasker_flags = 0;
            reset_multitasker_interrupts();
        }
    } restore;
    multitasker_flags = kWindows;
    multitasker_interrupts().int2f = [](uint16_t ax) -> uint16_t {
        if (ax == 0x1680) ArrivingKey::log.push_back("release");
        return ax;
    };
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        int wait;
        bool key_ready;
        int arrive_on_wait;
        Log expected;
    };
    // Each wait that brings no key must lead back to a new test and a new release before the next
    // wait. With no waiting asked, get_key reads at once without testing.
    const Case cases[] = {
        {"key already there", 1, true, 0, {"test", "read"}},
        {"key arrives on the first wait", 1, false, 1, {"test", "release", "wait", "test", "read"}},
        {"key arrives on the second wait", 1, false, 2,
         {"test", "release", "wait", "test", "release", "wait", "test", "read"}},
        {"no waiting asked", 0, true, 0, {"read"}},
    };
    for (const Case& c : cases) {
        ArrivingKey k;
        k.arrive_on_wait = c.arrive_on_wait;
        if (c.key_ready) k.push_keys({'k'});
        VirtualScreen on_k(k);
        // The log is shared by all cases and may hold calls from setting up the screen; only those
        // of get_key are to be compared.
        ArrivingKey::log.clear();
        EXPECT_EQ(get_key(on_k, c.wait), 'k') << c.name;
        EXPECT_EQ(ArrivingKey::log, c.expected) << c.name;
    }
}

TEST_F(KeyboardTest, SpeakerBeep) {
    speaker_beep(s());
    ASSERT_EQ(d().beeps.size(), 1u);
    EXPECT_EQ(d().beeps[0].hz, 2000u);
    EXPECT_EQ(d().beeps[0].ms, 30u);
}

}  // namespace
