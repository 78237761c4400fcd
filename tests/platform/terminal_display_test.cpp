// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

// This skipped test stands in for the whole suite on Windows, where the POSIX headers and calls of
// the other branch are left out.
TEST(TerminalDisplayOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they drive the terminal display through a pseudo-terminal"); }
#else
// The terminal display on a pseudo-terminal: what it sends, the modes it sets and gives
// back, the keys it decodes, and how it ends on signals and hang-ups.
#include "platform/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/term_renderer.h"
#include "platform/terminal.h"
#include "tests/support/pty_read.h"

namespace {

using platform::Display;

// Rows count from 0 to 24 on the 25-line screen, so 25 is the first row beyond it.
constexpr int kHiddenRow = 25;  // the cursor row that hides it

// The monotonic clock keeps timeouts and measured delays right when the wall clock is set during a
// test.
long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Holds both ends of a pseudo-terminal. The display under test gets the slave as its terminal,
// while the test plays keyboard and screen on the master. Keeping the slave open here lets the
// test read the modes after the display has gone.
struct Pty {
    int master = -1;
    int slave = -1;
    struct termios original {};

    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the
    // test's controlling terminal. The modes are saved before a display has touched them, as the
    // reference for modes_as_found.
    explicit Pty(int cols = 80, int rows = 25) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pty");
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) throw std::runtime_error("no pty slave");
        tcgetattr(slave, &original);
        set_size(cols, rows);
    }
    ~Pty() {
        // HangUpEndsTheProgramWithCode1 closes the master itself and sets it to -1, so it must not
        // be closed a second time here.
        if (master >= 0) close(master);
        close(slave);
    }
    // The structure takes rows before columns. The slave is not the test's controlling terminal,
    // so the change brings the test process no SIGWINCH; tests in this process send it to
    // themselves afterwards.
    void set_size(int cols, int rows) const {
        struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ioctl(master, TIOCSWINSZ, &ws);
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    void type(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // Reads what the program sent, until `needle` has arrived or the time is up.
    std::string read_until(const std::string& needle, int timeout_ms = 3000) {
        // Reads in steps of at most 50 ms, so the deadline is checked even when the terminal stays
        // silent.
        const long long end = now_ms() + timeout_ms;
        while (seen.find(needle) == std::string::npos && now_ms() < end) {
            if (!read_some(50)) continue;
        }
        std::string out = seen;
        const size_t at = seen.find(needle);
        // What follows the needle stays for the next call: with "xAy" in seen and "A" wanted, "xA"
        // is returned and "y" remains. After a timeout everything is returned and seen is emptied,
        // so a caller has to look for the needle in the result.
        seen = at == std::string::npos ? std::string() : seen.substr(at + needle.size());
        return at == std::string::npos ? out : out.substr(0, at + needle.size());
    }
    // Takes what is left in seen plus what still arrives, and stops at the first 50 ms wait that
    // brings nothing.
    std::string drain() {
        while (read_some(50)) {
        }
        std::string out;
        out.swap(seen);
        return out;
    }
    bool read_some(int wait_ms) {
        return read_pty_some(master, wait_ms, seen);
    }
    // "As found" means the four flag words; line speeds and control characters are not compared.
    bool modes_as_found() const {
        struct termios now;
        tcgetattr(slave, &now);
        return now.c_lflag == original.c_lflag && now.c_iflag == original.c_iflag && now.c_oflag == original.c_oflag &&
               now.c_cflag == original.c_cflag;
    }
    std::string seen;
};

// Opens the display with the slave as both input and output. The result is null on refusal, with
// the reason in error. Tests that type escape sequences pass a longer esc_delay than the default
// 25 ms, so that a slow machine does not split a sequence into a lone Esc and text.
std::unique_ptr<Display> open_on(const Pty& pty, const std::string& term, std::string& error, bool no_color = false,
                                 int esc_delay = 25, platform::Charset charset = platform::Charset::utf8) {
    platform::TerminalSettings s;
    s.in_fd = pty.slave;
    s.out_fd = pty.slave;
    s.term = term;
    s.no_color = no_color;
    s.esc_delay_ms = esc_delay;
    s.charset = charset;
    return platform::open_terminal_display(s, error);
}

// Blocks until n bytes have come, so asking for too many hangs the test. An extended key counts as
// two: 0 and its scan code.
std::vector<uint8_t> read_keys(Display& d, size_t n) {
    std::vector<uint8_t> keys;
    while (keys.size() < n) keys.push_back(d.read_key());
    return keys;
}

TEST(TerminalDisplay, TakesTheTerminalAndGivesItBackAsFound) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm-256color", error);
    ASSERT_NE(d, nullptr) << error;
    // Autowrap off serves as the end marker of the opening sequence, so the checks below see what
    // was sent up to that point.
    const std::string enter = pty.read_until("\x1b[?7l");
    EXPECT_NE(enter.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
    EXPECT_NE(enter.find("\x1b[?1h"), std::string::npos) << "cursor keys mode";
    // The keypad stays numeric: in application mode its digits send F5-F10 of the vt100.
    EXPECT_EQ(enter.find("\x1b="), std::string::npos) << "keypad mode";
    struct termios raw;
    tcgetattr(pty.slave, &raw);
    // With these off, input arrives byte by byte without echo, and Ctrl-C comes in as the byte 3
    // instead of raising a signal.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // ICRNL off keeps Enter as 13, and IXON off lets Ctrl-S and Ctrl-Q through as keys.
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);

    const platform::BiosVideo bios = d->bios();
    // BIOS mode 3 is 80-column colour text; mode 7, expected in the next test for terminals
    // without colour, is monochrome text.
    EXPECT_EQ(bios.mode, 3);
    EXPECT_EQ(bios.columns, 80);
    EXPECT_EQ(bios.rows_minus_1, 24);

    uint16_t* cells = d->video_memory();
    // A cell holds the attribute in the high byte and the CP437 character in the low byte. 0x1F41
    // is "A" in bright white (15) on blue (1), which is sent as 97;44.
    cells[0] = 0x1F41;
    cells[80 * 24 + 79] = 0x07CD;  // the bottom right cell
    // Row 2 and column 3 count from 0, while the terminal counts from 1, so the expected address
    // is "3;4H".
    d->set_cursor(0, 2, 3);
    d->present();
    const std::string frame = pty.read_until("\x1b[?25h");
    EXPECT_NE(frame.find("\x1b[2J\x1b[97;44mA"), std::string::npos);
    // CP437 code 0xCD is U+2550. It is the last cell of the frame, so the cursor address follows
    // it directly.
    EXPECT_NE(frame.find("\u2550\x1b[3;4H"), std::string::npos);
    d->video_memory()[1] = 0x1F42;
    d->present();
    // Only the change (its colour differs from the last cell drawn), then the cursor back.
    EXPECT_EQ(pty.read_until("\x1b[3;4H"), "\x1b[1;2H\x1b[97;44mB\x1b[3;4H");

    // The terminal gets a single BEL; the pitch and the length have no counterpart in it.
    d->beep(2000, 30);
    EXPECT_EQ(pty.read_until("\a"), "\a");

    // Destroying the display is what gives the terminal back, so the restoring sequences can be
    // collected right after this.
    d.reset();
    const std::string restore = pty.drain();
    EXPECT_NE(restore.find("\x1b[?25h"), std::string::npos) << "cursor visible";
    EXPECT_NE(restore.find("\x1b[?1l\x1b>"), std::string::npos) << "keypad mode off";
    EXPECT_NE(restore.find("\x1b[?7h"), std::string::npos) << "autowrap on";
    EXPECT_NE(restore.find("\x1b[?1049l"), std::string::npos) << "normal screen";
    EXPECT_TRUE(pty.modes_as_found());
}

TEST(TerminalDisplay, ColoursAndVideoModeFollowTheTerminalType) {
    const struct {
        const char* term;
        bool no_color;
        uint8_t mode;
        // The attribute 0x1E is yellow (14) on blue (1). A terminal with bright colours gets
        // 93;44, one with eight colours gets bold plus 33;44, and one without colours gets bold
        // reverse.
        const char* yellow_on_blue;
        // The rxvt strings are split after "\x1b" because a hex escape takes as many hex digits as
        // follow: unsplit, the "7" or "8" would become part of the escape.
        const char* enter;
        const char* restore_end;
    } cases[] = {
        {"xterm-256color", false, 3, "\x1b[93;44m", "\x1b[?1049h", "\x1b[?1049l"},
        {"xterm", false, 3, "\x1b[0;1;33;44m", "\x1b[?1049h", "\x1b[?1049l"},
        {"screen", false, 3, "\x1b[0;1;33;44m", "\x1b[?1049h", "\x1b[?1049l"},
        {"rxvt", false, 3, "\x1b[0;1;33;44m", "\x1b" "7\x1b[?47h", "\x1b" "8"},
        {"linux", false, 3, "\x1b[0;1;33;44m", "\x1b[?7l", "\x1b[H\x1b[2J"},  // no alternate screen
        {"vt100", false, 7, "\x1b[0;1;7m", "\x1b[?7l", "\x1b[H\x1b[2J"},      // no colours
        {"xterm-256color", true, 7, "\x1b[0;1;7m", "\x1b[?1049h", "\x1b[?1049l"},
        {"candlyte-unknown-terminal", false, 3, "\x1b[0;1;33;44m", "\x1b[?1049h", "\x1b[?1049l"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.no_color ? " with NO_COLOR" : ""));
        // Each case has its own pseudo-terminal, and its display is closed before the next opens,
        // since one display at a time is allowed.
        Pty pty;
        std::string error;
        auto d = open_on(pty, c.term, error, c.no_color);
        ASSERT_NE(d, nullptr) << error;
        EXPECT_NE(pty.read_until("\x1b[?7l").find(c.enter), std::string::npos);
        EXPECT_EQ(d->bios().mode, c.mode);
        d->video_memory()[0] = 0x1E41;
        d->present();
        EXPECT_NE(pty.read_until("A").find(c.yellow_on_blue), std::string::npos);
        d.reset();
        const std::string restore = pty.drain();
        EXPECT_NE(restore.find(c.restore_end), std::string::npos);
        EXPECT_TRUE(pty.modes_as_found());
    }
}

TEST(TerminalDisplay, WithoutTermOrWithABbsTermOnlyPlainAnsi) {
    for (const char* term : {"", "syncterm"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        Pty pty;
        std::string error;
        auto d = open_on(pty, term, error);
        ASSERT_NE(d, nullptr) << error;
        EXPECT_EQ(d->bios().mode, 3);
        d->video_memory()[0] = 0x1E41;
        // With the cursor hidden, the frames need not end in a cursor address.
        d->set_cursor(0, kHiddenRow, 0);
        d->present();
        std::string frame = pty.read_until("A");
        EXPECT_NE(frame.find("\x1b[0;1;33;44mA"), std::string::npos) << "8 colours";
        // Cells 3 and 5 are columns 4 and 6 on the terminal. The jump from B to C over the
        // unchanged cell between them has to be a full row and column address.
        d->video_memory()[3] = 0x0742;
        d->video_memory()[5] = 0x0743;
        d->present();
        frame += pty.read_until("C");
        EXPECT_NE(frame.find("\x1b[1;4HB\x1b[1;6HC"), std::string::npos) << "no column moves";
        // frame starts with what opening the display sent, so these are ruled out there as well as
        // in the two frames. The prefix "\x1b[?25" covers both showing and hiding the cursor, and
        // "G" ends a column move.
        for (const char* unknown_to_some : {"\x1b[?1049h", "\x1b[?25", "\x1b[?1h", "\x1b=", "G"})
            EXPECT_EQ(frame.find(unknown_to_some), std::string::npos) << unknown_to_some;
        d.reset();
        // An exact match: colours reset, autowrap on, cursor home and screen cleared, with nothing
        // more, since no alternate screen was entered.
        EXPECT_EQ(pty.drain(), "\x1b[0m\x1b[?7h\x1b[H\x1b[2J");
        EXPECT_TRUE(pty.modes_as_found());
    }
}

TEST(TerminalDisplay, RefusesWhatItCannotDrive) {
    for (const char* term : {"dumb", "vt52"}) {
        Pty pty;
        std::string error;
        EXPECT_EQ(open_on(pty, term, error), nullptr) << term;
        EXPECT_FALSE(error.empty()) << term;
        EXPECT_TRUE(pty.modes_as_found()) << term;
        // No output and unchanged modes mean the type has to be refused before the terminal is
        // touched.
        EXPECT_EQ(pty.drain(), "") << term;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::TerminalSettings s;
    s.in_fd = fds[0];
    s.out_fd = fds[1];
    // A good terminal type, so the refusal can only come from the descriptors, which are pipe
    // ends.
    s.term = "xterm";
    std::string error;
    EXPECT_EQ(platform::open_terminal_display(s, error), nullptr);
    EXPECT_EQ(error, "standard input and output must be a terminal");
    close(fds[0]);
    close(fds[1]);

    Pty pty;
    // The first display has to stay alive while the second is attempted; after its destruction
    // another could be opened.
    auto first = open_on(pty, "xterm", error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open_on(pty, "xterm", error), nullptr) << "one display at a time";
}

TEST(TerminalDisplay, Cp437TerminalsGetAndSendTheCodesThemselves) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm", error, false, 1000, platform::Charset::cp437);
    ASSERT_NE(d, nullptr) << error;
    d->video_memory()[0] = 0x07CD;
    d->video_memory()[1] = 0x0711;  // the arrow: a control byte, so its stand-in
    d->video_memory()[2] = 0x0782;
    d->present();
    // 0xCD and 0x82 go out as single bytes, not as UTF-8. 0x11 would act as a control code on the
    // terminal, so "<" goes in its place.
    EXPECT_NE(pty.read_until("\x82").find("\xCD<\x82"), std::string::npos);
    pty.type("\x82\x1b[A\r\n");
    // 0x82 comes in unchanged, the cursor sequence becomes 0 and 0x48, and the carriage return is
    // 13.
    EXPECT_EQ(read_keys(*d, 4), (std::vector<uint8_t>{0x82, 0, 0x48, 13}));
}

TEST(TerminalDisplay, DecodesWhatTheKeyboardSends) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm", error, false, 1000);
    ASSERT_NE(d, nullptr) << error;
    EXPECT_FALSE(d->key_waiting());
    // Cursor up, then F1 in two spellings, é as two UTF-8 bytes, Enter, DEL and Ctrl-C. The three
    // function keys give two bytes each, é becomes the CP437 code 0x82 and DEL becomes backspace
    // (8), which makes ten bytes in all.
    pty.type("\x1b[A\x1b[[A\x1b[11~\xc3\xa9\r\x7f\x03");
    EXPECT_EQ(read_keys(*d, 10), (std::vector<uint8_t>{0, 0x48, 0, 0x3B, 0, 0x3B, 0x82, 13, 8, 3}));
    EXPECT_FALSE(d->key_waiting());

    // A sequence split across two reads is still one key.
    pty.type("\x1b[2");
    // The pause must stay well below the 1000 ms Esc delay set above, or the first half would be
    // taken for a lone Esc.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(d->key_waiting());
    pty.type("1~");
    // The joined sequence is "\x1b[21~", F10, whose scan code is 0x44.
    EXPECT_EQ(read_keys(*d, 2), (std::vector<uint8_t>{0, 0x44}));
}

TEST(TerminalDisplay, ALoneEscArrivesAfterTheEscDelay) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm", error, false, 150);
    ASSERT_NE(d, nullptr) << error;
    pty.type("\x1b");
    const long long start = now_ms();
    EXPECT_FALSE(d->key_waiting()) << "not before the delay";
    EXPECT_EQ(d->read_key(), 27);
    // The clock is read after the Esc was typed, so a little of the 150 ms may already have
    // passed; 140 leaves room for that.
    EXPECT_GE(now_ms() - start, 140);
    // If part of the sequence leaked through, the next key would be "[" or "9" and not "x".
    pty.type("\x1b[99~x");  // an unknown key is dropped whole
    EXPECT_EQ(d->read_key(), 'x');
}

TEST(TerminalDisplay, WaitingForAKeyUsesNoProcessorTime) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm", error);
    ASSERT_NE(d, nullptr) << error;
    const int master = pty.master;
    // The key has to come from another thread, since this one is blocked in wait_for_input. A
    // failed write aborts, because the wait would otherwise have nothing to end it.
    std::thread typist([master] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (write(master, "k", 1) != 1) std::abort();
    });
    struct rusage before, after;
    // RUSAGE_THREAD counts the calling thread alone, so the typist's work does not enter the
    // figure.
    getrusage(RUSAGE_THREAD, &before);
    d->wait_for_input();
    getrusage(RUSAGE_THREAD, &after);
    typist.join();
    // User and system time are added in microseconds. A loop spinning through the wait could use
    // about 300,000; the limit is a third of that.
    const long cpu_us = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000000L +
                        (after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                        (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000000L +
                        (after.ru_stime.tv_usec - before.ru_stime.tv_usec);
    EXPECT_LT(cpu_us, 100000) << "a 300 ms wait should not spin";
    EXPECT_TRUE(d->key_waiting());
    EXPECT_EQ(d->read_key(), 'k');
}

TEST(TerminalDisplay, ResizeRepaintsOrAsksForARoomierTerminal) {
    Pty pty;
    std::string error;
    auto d = open_on(pty, "xterm-256color", error);
    ASSERT_NE(d, nullptr) << error;
    d->video_memory()[0] = 0x0741;
    d->present();
    pty.read_until("A");

    pty.set_size(80, 24);
    kill(getpid(), SIGWINCH);
    // Called for its effect and not its result: the display acts on the new size here.
    d->key_waiting();
    EXPECT_NE(pty.read_until(platform::kTerminalTooSmall).find(platform::kTerminalTooSmall), std::string::npos);
    pty.drain();
    // The B is written while the screen is too small to show it, and "AB" in the repaint below
    // proves that it was kept.
    d->video_memory()[1] = 0x0742;
    d->present();  // kept, not shown
    EXPECT_EQ(pty.drain(), "");

    pty.set_size(100, 30);
    kill(getpid(), SIGWINCH);
    d->key_waiting();
    const std::string repaint = pty.read_until("AB");
    EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(repaint.find("AB"), std::string::npos);
}

// Polls for a key for up to `ms`; the key, or -1 when none came.
int key_within(Display& d, int ms) {
    // Polling with a deadline lets a test assert that no key comes, where read_key would block.
    // The result is an int so that -1 stays apart from the byte values 0 to 255.
    const long long end = now_ms() + ms;
    while (!d.key_waiting()) {
        if (now_ms() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return d.read_key();
}

TEST(TerminalDisplay, KeysDoNothingWhileTheScreenIsHidden) {
    Pty pty(80, 24);
    std::string error;
    auto d = open_on(pty, "xterm-256color", error);
    ASSERT_NE(d, nullptr) << error;
    d->present();
    // Waiting for the notice makes sure the display is already hidden when the keys are typed.
    pty.read_until(platform::kTerminalTooSmall);
    // Enter, F5 and Esc Y would act on an editor the sysop cannot see.
    pty.type("\r\x1b[15~\x1by");
    EXPECT_EQ(key_within(*d, 200), -1);

    auto resize = [&](int cols, int rows) {
        pty.set_size(cols, rows);
        kill(getpid(), SIGWINCH);
        d->key_waiting();  // sees the new size
    };
    resize(80, 25);
    pty.type("k");
    EXPECT_EQ(key_within(*d, 3000), 'k') << "the first key typed once the screen shows";
    EXPECT_FALSE(d->key_waiting());

    // Keys not yet taken when the window shrinks are dropped.
    pty.type("ab");
    // Taking "a" leaves "b" unread, so there is a key for the resize to drop.
    ASSERT_EQ(key_within(*d, 3000), 'a');
    resize(70, 25);
    EXPECT_EQ(key_within(*d, 200), -1);

    // Keys typed while hidden and still unread when the screen comes back are dropped.
    pty.type("zz");
    // FIONREAD gives the number of bytes waiting on the slave. Without this wait the two keys
    // might arrive after the resize and count as typed on a visible screen. 600 tries of 5 ms
    // limit it to about 3 seconds.
    for (int waiting = 0, tries = 0; waiting < 2 && tries < 600; ++tries) {  // until they are queued
        if (ioctl(pty.slave, FIONREAD, &waiting) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    resize(80, 25);
    pty.type("c");
    // Getting "c" first shows that both z's were dropped.
    EXPECT_EQ(key_within(*d, 3000), 'c');
}

// A window-size request (CSI 8 ; rows ; columns t) anywhere in `out`.
bool has_size_request(const std::string& out) {
    // Matches by form and not by one size: "\x1b[8;25;80t" counts, while "\x1b[8;24H", a cursor
    // address that begins the same way, does not, and the search goes on from the next character.
    for (size_t at = out.find("\x1b[8;"); at != std::string::npos; at = out.find("\x1b[8;", at + 1)) {
        size_t i = at + 4;
        while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';')) ++i;
        if (i < out.size() && out[i] == 't') return true;
    }
    return false;
}

TEST(TerminalDisplay, ASmallWindowIsAskedOnceFor80x25AndGetsItsSizeBack) {
    for (const bool obliges : {true, false}) {
        SCOPED_TRACE(obliges ? "the terminal obliges" : "the terminal ignores the request");
        Pty pty(80, 24);
        std::string error;
        auto d = open_on(pty, "xterm-256color", error);
        ASSERT_NE(d, nullptr) << error;
        const std::string enter = pty.read_until("\x1b[8;25;80t");
        EXPECT_NE(enter.find("\x1b[8;25;80t"), std::string::npos);
        // The test plays the terminal's part: it grants the request by resizing and signalling, or
        // leaves the window at 24 rows.
        if (obliges) {
            pty.set_size(80, 25);
            kill(getpid(), SIGWINCH);
        }
        d->video_memory()[0] = 0x0741;
        d->set_cursor(0, kHiddenRow, 0);
        d->present();
        // Hiding the cursor ends the frame whether the screen or the notice is shown, so one
        // marker serves both cases.
        const std::string frame = pty.read_until("\x1b[?25l");
        EXPECT_EQ(frame.find(platform::kTerminalTooSmall) == std::string::npos, obliges);
        EXPECT_FALSE(has_size_request(frame)) << "asked only once";
        d.reset();
        const std::string restore = pty.drain();
        // The old size is asked for again just when the window really changed; a terminal that
        // ignored the first request gets no second one.
        EXPECT_EQ(restore.find("\x1b[8;24;80t") != std::string::npos, obliges) << restore;
        EXPECT_TRUE(pty.modes_as_found());
    }
    {
        SCOPED_TRACE("the sysop chose another size afterwards");
        Pty pty(80, 24);
        std::string error;
        auto d = open_on(pty, "xterm-256color", error);
        ASSERT_NE(d, nullptr) << error;
        pty.set_size(80, 25);
        kill(getpid(), SIGWINCH);
        d->key_waiting();
        // By the time of closing, the window is no longer the 80x25 that was asked for, so going
        // back to 24 rows would undo the sysop's choice.
        pty.set_size(120, 40);
        kill(getpid(), SIGWINCH);
        d->key_waiting();
        d.reset();
        EXPECT_EQ(pty.drain().find("\x1b[8;24;80t"), std::string::npos);
    }
    // 0 by 0 is what a terminal reports when its size is not known; it is treated as large enough.
    // A larger window is left as it is.
    for (const auto& size : {std::pair{80, 25}, std::pair{0, 0}, std::pair{132, 50}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        Pty pty(size.first, size.second);
        std::string error;
        auto d = open_on(pty, "xterm-256color", error);
        ASSERT_NE(d, nullptr) << error;
        d->set_cursor(0, kHiddenRow, 0);
        d->present();
        const std::string frame = pty.read_until("\x1b[?25l");
        EXPECT_FALSE(has_size_request(frame)) << "no request";
        EXPECT_EQ(frame.find(platform::kTerminalTooSmall), std::string::npos);
        d.reset();
        EXPECT_FALSE(has_size_request(pty.drain()));
    }
}

// Runs `body` in a child process holding the display on the pty; returns its exit status
// (or minus the signal that ended it) and collects what it sent.
int run_child(Pty& pty, const std::function<void(Display&)>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);  // a hang ends as SIGALRM instead of a stuck test
        // The child gives up its copy of the master so that the parent alone holds that end.
        close(pty.master);
        std::string error;
        auto d = open_on(pty, "xterm-256color", error);
        // 99 sets a failed opening apart from the statuses the tests expect. _exit leaves the
        // copied test runner without running its exit handlers or flushing its buffers twice.
        if (d == nullptr) _exit(99);
        body(*d);
        d.reset();
        _exit(0);
    }
    // The parent keeps reading while it waits, because a child whose output fills the
    // pseudo-terminal would block and not exit. The loop after it collects what was sent just
    // before the end.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) pty.read_some(20);
    while (pty.read_some(20)) {
    }
    // An exit gives its code and a signal its negative number, so exit code 3 and death by signal
    // 3 stay distinct.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What the child sent after its last take of the terminal gives it back.
bool restored_at_end(const std::string& out) {
    // Searching from the back picks the last take, so a terminal that was given back and then
    // taken again does not pass on the earlier restore. The cursor must also be shown after that
    // take.
    const size_t taken = out.rfind("\x1b[?1049h");
    const size_t given = out.rfind("\x1b[?1049l");
    return taken != std::string::npos && given != std::string::npos && given > taken &&
           out.find("\x1b[?25h", taken) != std::string::npos;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(TerminalDisplay, EndingSignalsRestoreTheTerminalThenExitWithCode1) {
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
        Pty pty;
        // The display's signal handling has to end the child inside raise; a status of 42 would
        // mean that raise returned.
        const int status = run_child(pty, [sig](Display& d) {
            d.present();
            raise(sig);
            _exit(42);  // not reached
        });
        EXPECT_EQ(status, 1) << strsignal(sig);
        // run_child leaves the output in pty.seen, so it is examined there and not read again.
        EXPECT_TRUE(restored_at_end(pty.seen)) << strsignal(sig);
        EXPECT_TRUE(pty.modes_as_found()) << strsignal(sig);
    }
}

TEST(TerminalDisplay, FaultsRestoreTheTerminalThenTakeTheirCourse) {
    const struct {
        const char* what;
        std::function<void(Display&)> body;
        // In the form run_child returns: negative for a signal, otherwise the exit code. A fault
        // must still end the process by its own signal after the terminal is restored.
        int status;
    } cases[] = {
        {"abort", [](Display&) { std::abort(); }, -SIGABRT},
        {"segmentation fault", [](Display&) { raise(SIGSEGV); }, -SIGSEGV},
        // On a thread of its own, where no test framework catches it.
        {"uncaught exception", [](Display&) { std::thread([] { throw std::runtime_error("uncaught"); }).join(); },
         -SIGABRT},
        {"exit without closing the display", [](Display&) { std::exit(3); }, 3},
    };
    for (const auto& c : cases) {
        Pty pty;
        const int status = run_child(pty, c.body);
        if (kSanitized && c.status == -SIGSEGV)
            EXPECT_NE(status, 0) << c.what;  // the sanitizer reports the fault and exits
        else
            EXPECT_EQ(status, c.status) << c.what;
        EXPECT_TRUE(restored_at_end(pty.seen)) << c.what;
        EXPECT_TRUE(pty.modes_as_found()) << c.what;
    }
}

TEST(TerminalDisplay, HangUpEndsTheProgramWithCode1) {
    // The hang-up is tried on a child blocked in read_key and on one that keeps drawing and
    // polling, since each has to notice it by a different call.
    for (const bool waiting : {true, false}) {
        Pty pty;
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            close(pty.master);
            std::string error;
            auto d = open_on(pty, "xterm-256color", error);
            if (d == nullptr) _exit(99);
            // Written after the display is open, so the parent does not hang up before the child
            // holds the terminal.
            if (write(pty.slave, "ready", 5) != 5) _exit(98);
            // The display's descriptors are the child's own copies of the slave; the parent
            // keeps none, so closing the master hangs the terminal up.
            if (waiting) {
                d->read_key();
            } else {
                for (;;) {
                    d->present();
                    d->key_waiting();
                    usleep(1000);
                }
            }
            _exit(0);
        }
        // The parent's copy of the slave has to go as well, or the terminal would still have a
        // user outside the child. /dev/null takes its place so that the Pty destructor has a
        // descriptor to close.
        close(pty.slave);
        pty.slave = open("/dev/null", O_RDONLY);
        pty.read_until("ready");
        close(pty.master);
        pty.master = -1;
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << (waiting ? "waiting" : "polling") << ": signal " << WTERMSIG(status);
        // 0 would mean read_key returned after the hang-up, and 98 or 99 that the child never got
        // as far as the test.
        EXPECT_EQ(WEXITSTATUS(status), 1) << (waiting ? "waiting" : "polling");
    }
}

TEST(TerminalDisplay, CtrlZGivesTheTerminalBackAndContinueTakesItAgain) {
    Pty pty;
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        setpgid(0, 0);  // a process group of its own, so the stop is not discarded
        close(pty.master);
        std::string error;
        auto d = open_on(pty, "xterm-256color", error);
        if (d == nullptr) _exit(99);
        d->video_memory()[0] = 0x0741;
        d->present();
        // The display gives the terminal back before the process stops. raise returns after the
        // parent sends SIGCONT.
        raise(SIGTSTP);
        d->key_waiting();  // sees the resume and repaints
        if (write(pty.slave, "done", 4) != 4) _exit(98);
        d.reset();
        _exit(0);
    }
    int status = 0;
    // WUNTRACED makes waitpid report a stopped child as well as one that has ended. The asserts
    // end the test here if it did not stop, as the rest relies on that.
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::string before_stop = pty.drain();
    EXPECT_TRUE(restored_at_end(before_stop));
    // Parent and child share one terminal, so the modes the child restored can be read through the
    // parent's slave.
    EXPECT_TRUE(pty.modes_as_found());

    kill(pid, SIGCONT);
    // The child writes "done" after key_waiting, so whatever the resume sent during that call
    // comes before it.
    const std::string after = pty.read_until("done");
    EXPECT_NE(after.find("\x1b[?1049h"), std::string::npos) << "alternate screen again";
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "full repaint";
    EXPECT_NE(after.find("A"), std::string::npos);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pty.drain();
    EXPECT_TRUE(pty.modes_as_found());
}

TEST(TerminalDisplay, AvailableOnlyWhenBothEndsAreTerminals) {
    // The test runner's standard streams are whatever started it; only check consistency.
    EXPECT_EQ(platform::terminal_available(), isatty(0) && isatty(1));
}

}  // namespace
#endif  // _WIN32
