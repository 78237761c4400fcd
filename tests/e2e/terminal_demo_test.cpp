// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

// Checks how the terminal display shows CP437 cells and turns terminal input into DOS key codes,
// with one binary acting as both test runner and test subject. On Windows a single skipped test
// takes the place of all this. Elsewhere the fixture starts the binary again in a pane, and a
// namespace-scope initializer spots the flag and diverts that copy into the drawing loop before
// any test can run. The two processes share no memory: the tests send keys and signals through
// tmux and judge the outcome by the pane's text, cell styles, terminal modes and exit status.
// Drawing positions and expectations must therefore be changed together.
TEST(TerminalDemoOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program in tmux on a pseudo-terminal"); }
#else
// The terminal display end to end in tmux: this test program runs itself again with
// --draw-demo-screen inside a tmux pane, where it draws box glyphs, all 16 colours and a
// cursor straight into video memory, shows the codes of the keys it reads, and ends on
// 'q'. The tests read the pane back and check the screen, the keys and the terminal's
// state after the program has gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/term_renderer.h"
#include "platform/terminal.h"
#include "tests/support/tmux_harness.h"

namespace {

constexpr const char* kDemoFlag = "--draw-demo-screen";
// Doubles as the ready signal: start() waits for this text before a test reads the pane.
constexpr const char* kTitle = "Candlyte terminal check";
constexpr int kCursorRow = 20;
constexpr int kCursorCol = 10;
constexpr int kKeyRow = 13;

// A cell holds the attribute in its high byte and the character in its low byte, in rows of 80.
// Column 2 of row 8 is index 642. There is no bounds check, so callers must stay inside 80 x 25.
void put(uint16_t* cells, int x, int y, uint8_t attr, uint8_t ch) {
    cells[y * 80 + x] = static_cast<uint16_t>(attr << 8 | ch);
}

void put_text(uint16_t* cells, int x, int y, uint8_t attr, const std::string& s) {
    for (char c : s) put(cells, x++, y, attr, static_cast<uint8_t>(c));
}

// `frame` holds top left, top right, bottom left, bottom right, horizontal, vertical, in that
// order. Later tests overwrite earlier ones, so the corners have to come last; the inside is
// filled with blanks.
void draw_box(uint16_t* cells, int x, int y, int w, int h, uint8_t attr, const uint8_t* frame) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t ch = ' ';
            if (r == 0 || r == h - 1) ch = frame[4];
            if (c == 0 || c == w - 1) ch = frame[5];
            if (r == 0 && c == 0) ch = frame[0];
            if (r == 0 && c == w - 1) ch = frame[1];
            if (r == h - 1 && c == 0) ch = frame[2];
            if (r == h - 1 && c == w - 1) ch = frame[3];
            put(cells, x + c, y + r, attr, ch);
        }
}

// The return value becomes the exit status: 0 after 'q', 2 when no display opens. Returning also
// destroys the display before std::exit is called, which matters because std::exit does not
// destroy local objects.
int draw_demo_screen() {
    std::string error;
    std::unique_ptr<platform::Display> d = platform::open_terminal_display(error);
    if (d == nullptr) {
        std::fprintf(stderr, "no terminal: %s\n", error.c_str());
        return 2;
    }
    uint16_t* cells = d->video_memory();
    for (int i = 0; i < 80 * 25; ++i) cells[i] = 0x0700;
    for (int x = 0; x < 80; ++x) put(cells, x, 0, 0x1F, ' ');
    put_text(cells, 28, 0, 0x1F, kTitle);
    const uint8_t double_frame[] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    const uint8_t single_frame[] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    draw_box(cells, 2, 2, 20, 5, 0x1E, double_frame);
    draw_box(cells, 30, 2, 12, 5, 0x07, single_frame);
    // Colour c sits in column 2 + c of both rows, where the tests look for it. For c = 12 the
    // attributes are 0x0C and 0xC7; from 8 up the background sets the attribute's top bit.
    for (int c = 0; c < 16; ++c) {
        put(cells, 2 + c, 8, static_cast<uint8_t>(c), static_cast<uint8_t>('A' + c));             // foregrounds
        put(cells, 2 + c, 9, static_cast<uint8_t>(c << 4 | 0x07), static_cast<uint8_t>('a' + c));  // backgrounds
    }
    const uint8_t shades[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDF, 0xDC};
    for (int i = 0; i < 6; ++i) put(cells, 2 + i, 11, 0x07, shades[i]);
    // Codes 1 to 31 fill columns 10 to 40 and 0x7F follows in 41, so the test can search for all
    // of them as one unbroken string.
    for (int c = 1; c < 32; ++c) put(cells, 9 + c, 11, 0x07, static_cast<uint8_t>(c));
    put(cells, 41, 11, 0x07, 0x7F);
    put_text(cells, 2, kKeyRow, 0x07, "Keys:");
    d->set_cursor(0, kCursorRow, kCursorCol);
    d->present();

    std::string shown;
    for (;;) {
        const uint8_t key = d->read_key();
        // 'q' leaves before it is recorded, so it cannot itself be checked as a key code.
        if (key == 'q') break;
        // Two digits, a blank and the terminating NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", key);
        shown += hex;
        // Columns 8 to 79 hold 72 characters, or 24 codes of three. Dropping the excess from the
        // front removes whole codes, keeps the newest and stops the text from running into the
        // next row.
        if (shown.size() > 72) shown.erase(0, shown.size() - 72);
        for (int x = 8; x < 80; ++x) put(cells, x, kKeyRow, 0x07, ' ');
        put_text(cells, 8, kKeyRow, 0x07, shown);
        d->present();
    }
    return 0;
}

// Runs before the tests when the program was started as the demo screen.
bool demo_mode = [] {
    // This runs during static initialization, where argv is not at hand, so the arguments are read
    // from /proc. If that read yields nothing, the loop is skipped and the tests run as usual.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Arguments are separated by NUL bytes and compared whole, so a longer argument that merely
    // contains the flag does not match.
    for (size_t start = 0; start < cmdline.size();) {
        const size_t end = cmdline.find('\0', start);
        if (cmdline.compare(start, end - start, kDemoFlag) == 0) std::exit(draw_demo_screen());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}();

std::string self_path() {
    char buf[4096];
    // readlink adds no terminating NUL, so the string is built from the returned length. A failure
    // gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

using tmux_harness::TmuxSession;

class TerminalDemo : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = TmuxSession::unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }

    // The pane outlives the program, so the state it leaves the terminal in can be read.
    std::unique_ptr<TmuxSession> start(const std::string& term, std::vector<std::string> env = {}) {
        tmux_harness::SessionOptions o;
        o.term = term;
        o.env = std::move(env);
        o.keep_pane = true;
        auto s = std::make_unique<TmuxSession>(tmux_harness::command_line({self_path(), kDemoFlag}), o);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(s->started()) << s->start_error();
        EXPECT_TRUE(s->wait_for_text(kTitle)) << s->capture();
        return s;
    }

    // Sends keys and waits until the key row shows `codes`.
    static void expect_codes(TmuxSession& s, const std::function<void()>& send, const std::string& codes) {
        s.send_keys({"C-l"});  // a marker code (0C) that starts every check afresh
        // Seeing the marker last means the codes of earlier keys have been dealt with. A failure
        // here returns from this helper only; the caller's loop goes on to its next case.
        ASSERT_TRUE(TmuxSession::wait_until([&] { return ends_with(key_row(s), "0C"); }, 5000)) << key_row(s);
        send();
        // Including the marker in the match makes a stray code ahead of the expected ones fail the
        // check.
        const std::string want = "0C " + codes;
        EXPECT_TRUE(TmuxSession::wait_until([&] { return ends_with(key_row(s), want); }, 5000))
            << "wanted ..." << want << "\n got " << key_row(s);
    }

    // The demo writes a blank after each code, so trailing blanks are cut to let the row end in
    // the last code's digits.
    static std::string key_row(const TmuxSession& s) {
        std::string row = s.line(kKeyRow);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
    static bool ends_with(const std::string& s, const std::string& tail) {
        // The length test comes first because the unsigned subtraction would wrap for a short
        // string.
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    static void expect_given_back(const TmuxSession& s) {
        EXPECT_FALSE(s.alternate_on());
        EXPECT_FALSE(s.keypad_on());
        EXPECT_TRUE(s.cursor().visible);
    }
};

// PC colour number to the ANSI colour index tmux reports.
int ansi(int pc) { return ((pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2) + (pc & 8); }

TEST_F(TerminalDemo, ShowsGlyphsAllSixteenColoursAndTheCursor) {
    auto s = start("screen-256color");
    EXPECT_TRUE(s->alternate_on());
    EXPECT_FALSE(s->keypad_on()) << "the keypad stays numeric";
    // The box is 20 wide, which leaves 18 bars between its corners.
    EXPECT_NE(s->line(2).find("\u2554" + [] { std::string r; for (int i = 0; i < 18; ++i) r += "\u2550"; return r; }() + "\u2557"),
              std::string::npos) << s->line(2);
    EXPECT_NE(s->line(3).find("\u2551                  \u2551"), std::string::npos) << s->line(3);
    EXPECT_NE(s->line(6).find("\u255a"), std::string::npos);
    EXPECT_NE(s->line(2).find("\u250c\u2500\u2500"), std::string::npos);
    EXPECT_NE(s->line(6).find("\u2514\u2500"), std::string::npos);
    EXPECT_NE(s->line(11).find("\u2591\u2592\u2593\u2588\u2580\u2584"), std::string::npos) << s->line(11);
    EXPECT_NE(s->line(11).find("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b"
                               "\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f"
                               "\u2194\u25b2\u25bc\u2302"),
              std::string::npos)
        << s->line(11);

    const tmux_harness::StyledScreen screen = s->capture_styled();
    // Rows 8 and 9 are indexed without a bounds check below, so a short capture has to stop the
    // test here.
    ASSERT_GT(screen.size(), 9u);
    for (int c = 0; c < 16; ++c) {
        const tmux_harness::StyledCell& fg = screen[8].at(static_cast<size_t>(2 + c));
        EXPECT_EQ(fg.glyph, std::string(1, static_cast<char>('A' + c)));
        // PC and ANSI numbering swap the red and blue bits: 1 becomes 4, 4 becomes 1, and 12
        // becomes 9.
        EXPECT_EQ(fg.fg, ansi(c)) << "foreground " << c;
        EXPECT_EQ(fg.bg, 0) << "foreground " << c;
        const tmux_harness::StyledCell& bg = screen[9].at(static_cast<size_t>(2 + c));
        EXPECT_EQ(bg.bg, ansi(c)) << "background " << c;
        EXPECT_EQ(bg.fg, 7) << "background " << c;
        // The attribute's top bit must come out as a bright background here, not as blinking.
        EXPECT_FALSE(bg.blink) << "background " << c;
    }
    EXPECT_EQ(screen[0].at(28).bg, 4);   // title: bright white on blue
    EXPECT_EQ(screen[0].at(28).fg, 15);
    const tmux_harness::Cursor cursor = s->cursor();
    EXPECT_EQ(cursor.x, kCursorCol);
    EXPECT_EQ(cursor.y, kCursorRow);
    EXPECT_TRUE(cursor.visible);

    s->send_text("q");
    ASSERT_TRUE(s->wait_for_exit());
    EXPECT_EQ(s->exit_status(), 0);
    expect_given_back(*s);
}

TEST_F(TerminalDemo, EightColourAndColourlessTerminals) {
    {
        auto s = start("screen");  // 8 colours: bright as bold, bright background as blink
        const tmux_harness::StyledScreen screen = s->capture_styled();
        // PC colour 12 is ANSI 9, which eight colours can only show as 1 plus bold.
        const tmux_harness::StyledCell& bright_red = screen[8].at(2 + 12);
        EXPECT_EQ(bright_red.fg, 1);
        EXPECT_TRUE(bright_red.bold);
        const tmux_harness::StyledCell& dim_red = screen[8].at(2 + 4);
        EXPECT_EQ(dim_red.fg, 1);
        EXPECT_FALSE(dim_red.bold);
        // PC background 9 is ANSI 12, shown here as 4 plus blink.
        const tmux_harness::StyledCell& bright_blue_bg = screen[9].at(2 + 9);
        EXPECT_EQ(bright_blue_bg.bg, 4);
        EXPECT_TRUE(bright_blue_bg.blink);
    }
    {
        auto s = start("screen-256color", {"NO_COLOR=1"});
        const tmux_harness::StyledScreen screen = s->capture_styled();
        const tmux_harness::StyledCell& title = screen[0].at(28);
        // Without colours the title's 0x1F attribute has to survive as reverse and bold, with both
        // colours left at the terminal's default, reported as -1.
        EXPECT_TRUE(title.reverse);
        EXPECT_TRUE(title.bold);
        EXPECT_EQ(title.fg, -1);
        EXPECT_EQ(title.bg, -1);
    }
}

TEST_F(TerminalDemo, KeysOfEveryTerminalArriveAsDosCodes) {
    auto s = start("screen-256color");
    // `codes` is written the way the key row prints it. Function and cursor keys give two bytes,
    // 00 and then a second code, so F5 is "00 3F"; plain characters give one.
    const struct {
        const char* what;
        std::vector<std::string> named;  // tmux key names, or
        std::string raw;                 // bytes of another terminal
        const char* codes;
    } cases[] = {
        {"F1", {"F1"}, "", "00 3B"},
        {"F5", {"F5"}, "", "00 3F"},
        {"F10", {"F10"}, "", "00 44"},
        {"Up Down", {"Up", "Down"}, "", "00 48 00 50"},
        {"Home End PgUp PgDn", {"Home", "End", "PPage", "NPage"}, "", "00 47 00 4F 00 49 00 51"},
        {"Ins Del", {"IC", "DC"}, "", "00 52 00 53"},
        {"Enter Backspace Tab", {"Enter", "BSpace", "Tab"}, "", "0D 08 09"},
        {"Escape", {"Escape"}, "", "1B"},
        {"Ctrl-C is a key", {"C-c"}, "", "03"},
        {"Ctrl-Up", {"C-Up"}, "", "00 8D"},
        {"linux console F1", {}, "\x1b[[A", "00 3B"},
        {"rxvt F1", {}, "\x1b[11~", "00 3B"},
        {"vt220 F10", {}, "\x1b[21~", "00 44"},
        {"Alt-1 for F1, Alt-0 for F10", {}, "\x1b" "1", "00 3B"},
        {"keypad digits type digits", {"KP4", "KP8"}, "", "34 38"},
        {"ANSI-BBS F5, End, PgUp", {}, "\x1bOt\x1b[K\x1b[V", "00 3F 00 4F 00 49"},
        {"vt100 F10", {}, "\x1bOx", "00 44"},
        // A letter after each, so that a second key from the pair would show before it.
        {"Enter as CR LF", {}, "\r\nx", "0D 78"},
        {"Enter as CR NUL", {"Enter", "C-@", "x"}, "", "0D 78"},
        {"UTF-8 e acute", {}, "\xc3\xa9", "82"},
        {"unknown sequence dropped", {}, "\x1b[99~x", "78"},
    };
    // One session serves all the cases, which is why expect_codes sends a marker before each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_codes(*s, [&] {
            if (c.named.empty())
                s->send_text(c.raw);
            else
                s->send_keys(c.named);
        }, c.codes);
    }
    s->send_text("q");
    ASSERT_TRUE(s->wait_for_exit());
    EXPECT_EQ(s->exit_status(), 0);
}

TEST_F(TerminalDemo, AsksForARoomierTerminalAndComesBack) {
    auto s = start("screen-256color");
    ASSERT_TRUE(s->resize(70, 20));
    EXPECT_TRUE(s->wait_for_text(platform::kTerminalTooSmall)) << s->capture();
    ASSERT_TRUE(s->resize(100, 30));
    // No key is sent, and the demo's own loop presents only after one, so the repaint has to
    // happen while it waits in read_key.
    EXPECT_TRUE(s->wait_for_text(kTitle)) << s->capture();
    EXPECT_NE(s->line(2).find("\u2554"), std::string::npos) << "still at the top left";
    // find counts bytes, which equals the column here because only blanks come before the corner.
    // A picture centred in 100 columns would give 12.
    EXPECT_EQ(s->line(2).find("\u2554"), 2u);
}

TEST_F(TerminalDemo, SigtermRestoresTheTerminalAndEndsWithCode1) {
    auto s = start("screen-256color");
    ASSERT_TRUE(s->alternate_on());
    const int pid = s->program_pid();
    // kill treats zero and negative numbers as process groups or wider targets, so a failed lookup
    // must not reach it.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(s->wait_for_exit());
    // The demo itself returns only 0 or 2, so 1 shows that the signal ended it.
    EXPECT_EQ(s->exit_status(), 1);
    expect_given_back(*s);
}

}  // namespace
#endif  // _WIN32
