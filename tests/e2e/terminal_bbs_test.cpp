// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(TerminalBbsOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program in tmux on a pseudo-terminal"); }
#else
// The real editor as a sysop reaches it from a BBS terminal program: in code page 437
// through a real converter (luit, under tmux) cell for cell against the UTF-8 screen; the
// bytes of the code page 437 and ASCII forms on a pseudo-terminal; and with no TERM at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings_table.h"
#include "platform/cp437.h"
#include "tests/e2e/pty_program.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_harness.h"
#include "tools/lib/demo_bbs.h"

namespace {

// The item window's bottom frame, which carries its footer: below the top frame and one row
// for each setting.
constexpr int kFooterRow = 5 + static_cast<int>(kSettingCount);

using tmux_harness::StyledScreen;
using tmux_harness::TmuxSession;

std::string program() { return std::string(CANDLYTE_BINARY_DIR) + "/candlyte-config"; }

class BbsTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(make_demo_bbs(bbs_, DemoOptions{}), ""); }

    std::string ini() const {
        std::string s;
        read_file(bbs_ + "/WWIV.INI", s);
        return s;
    }

    static void skip_without_tmux() {
        const std::string why = TmuxSession::unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }

    TempDir tmp_{false};
    std::string bbs_ = tmp_.path() + "/BBS";
};

// --- luit: the code page 437 screen, converted, is the UTF-8 screen ---

// The screens compared: the editor, the Today options checklist, the colour configurator.
struct Step {
    const char* what;
    std::vector<std::string> keys;
    int row;           // the row that shows the step is drawn
    const char* text;  // what it holds then
};
const Step kSteps[] = {
    {"the editor", {}, 23, "Path to the output ASCII Candlyte listing."},
    {"the Today options checklist, one option marked", {"Down", "Down", "Down", "Enter", "Space"}, 8, "(\u2219) Birthdays"},
    {"back in the editor, the option unmarked again", {"Space", "Escape"}, 8, "Today Options  "},
    {"the colour configurator", {"Up", "Up", "Up", "Up", "Enter"}, 24, "Color"},
};

// The cell as a code page 437 terminal shows it: the control range's glyphs have stand-ins.
StyledScreen with_stand_ins(StyledScreen screen) {
    std::map<std::string, std::string> stand_in;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<uint8_t>(code);
        if (code < 0x20 || code == 0x7F || code == 0xFF)
            stand_in[std::string(platform::cp437_utf8(c))] = std::string(1, platform::cp437_byte(c));
    }
    stand_in.erase(" ");  // code 0 is shown as a blank already
    for (auto& row : screen)
        for (auto& cell : row) {
            const auto it = stand_in.find(cell.glyph);
            if (it != stand_in.end()) cell.glyph = it->second;
        }
    return screen;
}

bool same_cell(const tmux_harness::StyledCell& a, const tmux_harness::StyledCell& b) {
    return a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink &&
           a.reverse == b.reverse && a.dim == b.dim;
}

// The first cells that differ, for the failure message; "" when none do.
std::string differences(const StyledScreen& want, const StyledScreen& got) {
    std::string out;
    int shown = 0;
    const size_t rows = std::max(want.size(), got.size());
    for (size_t r = 0; r < rows && shown < 8; ++r) {
        const size_t cols = std::max(r < want.size() ? want[r].size() : 0, r < got.size() ? got[r].size() : 0);
        for (size_t c = 0; c < cols && shown < 8; ++c) {
            const bool in_want = r < want.size() && c < want[r].size();
            const bool in_got = r < got.size() && c < got[r].size();
            if (in_want && in_got && same_cell(want[r][c], got[r][c])) continue;
            out += "row " + std::to_string(r) + " column " + std::to_string(c) + ": wanted \"" +
                   (in_want ? want[r][c].glyph : "(none)") + "\" fg " + (in_want ? std::to_string(want[r][c].fg) : "") +
                   " bg " + (in_want ? std::to_string(want[r][c].bg) : "") + ", got \"" +
                   (in_got ? got[r][c].glyph : "(none)") + "\" fg " + (in_got ? std::to_string(got[r][c].fg) : "") +
                   " bg " + (in_got ? std::to_string(got[r][c].bg) : "") + "\n";
            ++shown;
        }
    }
    return out;
}

bool wait_for_row(const TmuxSession& s, int row, const std::string& text) {
    return TmuxSession::wait_until([&] { return s.line(row).find(text) != std::string::npos; },
                                   TmuxSession::kDefaultTimeoutMs);
}

// A process's state as /proc tells it, for the message when it does not end.
std::string process_state(int pid) {
    std::string stat, wchan;
    read_file("/proc/" + std::to_string(pid) + "/stat", stat);
    read_file("/proc/" + std::to_string(pid) + "/wchan", wchan);
    return stat.empty() ? "process " + std::to_string(pid) + " gone" : stat + " waiting in " + wchan;
}

// Leaving, for generous waits: under the sanitizers on a busy machine the final save's
// flushes to disk can take a while.
constexpr int kExitTimeoutMs = 30000;

TEST_F(BbsTerminal, Cp437ThroughLuitShowsTheUtf8ScreenCellForCell) {
    skip_without_tmux();
    if (tmux_harness::find_program("luit") == "luit") GTEST_SKIP() << "luit is not installed (tools/ensure-packages.sh installs it)";
    const std::string bbs2 = tmp_.path() + "/BBS2";
    ASSERT_EQ(make_demo_bbs(bbs2, DemoOptions{}), "");

    // The same tree twice, side by side: the program in UTF-8, and in code page 437 through
    // luit, which turns its bytes into UTF-8 for tmux (and tmux's keys into code page 437).
    // The exit statuses come from a shell around each program rather than from tmux, which
    // on a busy machine has been seen to leave an ended pane's process unreaped for long.
    tmux_harness::SessionOptions o;
    o.directory = bbs_;
    o.env = {"CANDLYTE_CHARSET=utf8"};
    o.keep_pane = true;
    TmuxSession utf8(tmux_harness::command_line({program()}), o);
    ASSERT_TRUE(utf8.started()) << utf8.start_error();
    const std::string status_file = tmp_.path() + "/status";
    o.directory = bbs2;
    o.env = {"CANDLYTE_CHARSET=cp437"};
    o.keep_pane = false;
    TmuxSession cp437(tmux_harness::exec_command({"luit", "-encoding", "CP437", "--", "sh", "-c",
                                                  "\"$0\"; echo $? > \"$1\"", program(), status_file}),
                      o);
    ASSERT_TRUE(cp437.started()) << cp437.start_error();

    std::vector<StyledScreen> shown;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        for (TmuxSession* s : {&utf8, &cp437}) {
            if (!step.keys.empty()) {
                ASSERT_TRUE(s->send_keys(step.keys));
            }
            ASSERT_TRUE(wait_for_row(*s, step.row, step.text)) << s->capture();
        }
        // Both captured afresh each time: the configurator's flash settles in its own time.
        StyledScreen want, got;
        const bool same = TmuxSession::wait_until(
            [&] {
                want = with_stand_ins(utf8.capture_styled());
                got = cp437.capture_styled();
                return differences(want, got).empty();
            },
            TmuxSession::kDefaultTimeoutMs);
        EXPECT_TRUE(same) << differences(want, got) << cp437.capture();
        shown.push_back(utf8.capture_styled());
    }
    // The screens held what the comparison is about.
    const auto has = [&](size_t step, const std::string& glyphs) {
        std::string all;
        for (const auto& row : shown.at(step))
            for (const auto& cell : row) all += cell.glyph;
        return all.find(glyphs) != std::string::npos;
    };
    EXPECT_TRUE(has(0, "\u2554\u2550\u2550")) << "the double frame";
    EXPECT_TRUE(has(0, "\u2591\u2591\u2591")) << "the shading";
    EXPECT_TRUE(has(0, "\u25c4\u2500\u2518")) << "the arrow in the frame";
    EXPECT_TRUE(has(1, "\u250c\u2500\u2500")) << "the checklist's single frame";
    EXPECT_TRUE(has(1, "\u2219")) << "the checklist's mark";

    for (TmuxSession* s : {&utf8, &cp437}) {
        ASSERT_TRUE(s->send_keys({"q"}));
        ASSERT_TRUE(wait_for_row(*s, kFooterRow - 1, "Configure Candlyte List Colors")) << s->capture();
    }
    EXPECT_NE(cp437.line(kFooterRow).find("Use <\u2500\u2518 to change values"), std::string::npos) << cp437.line(kFooterRow);
    const int pid = utf8.program_pid();
    for (TmuxSession* s : {&utf8, &cp437}) ASSERT_TRUE(s->send_keys({"F10"}));
    ASSERT_TRUE(utf8.wait_for_exit(kExitTimeoutMs)) << process_state(pid);
    EXPECT_EQ(utf8.exit_status(), 0);
    ASSERT_TRUE(TmuxSession::wait_until([&] { return access(status_file.c_str(), F_OK) == 0; }, kExitTimeoutMs));
    std::string status;
    read_file(status_file, status);
    EXPECT_EQ(status, "0\n");
}

// --- the bytes themselves ---

struct Dump {
    std::string screen_bytes;  // everything sent while the editor was up
    pty_program::ReplayedScreen screen;
    int status = -1000;
};

Dump run_on_pty(const std::string& bbs, const std::string& charset) {
    Dump d;
    pty_program::PtyProgram p({program()}, {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "CANDLYTE_CHARSET=" + charset, "NO_COLOR",
                                            "ESCDELAY"},
                              bbs);
    EXPECT_TRUE(p.started());
    EXPECT_TRUE(p.read_until("Candlyte Config v1.04")) << p.output;
    d.screen_bytes = p.output;
    d.screen = pty_program::replay(d.screen_bytes);
    p.send("\x1b[21~");  // F10: nothing changed, so it leaves at once
    d.status = p.wait_for_exit(kExitTimeoutMs);
    return d;
}

// Code points of well-formed UTF-8 sequences of two or more bytes in `s`.
std::vector<char32_t> utf8_sequences(const std::string& s) {
    std::vector<char32_t> found;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) continue;
        char32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < len && ok; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        if (ok) found.push_back(cp);
    }
    return found;
}

TEST_F(BbsTerminal, Cp437AndAsciiBytesOnAPseudoTerminal) {
    const Dump cp437 = run_on_pty(bbs_, "cp437");
    EXPECT_EQ(cp437.status, 0);
    EXPECT_EQ(cp437.screen.controls, "") << "no control byte outside a sequence";
    for (char ch : cp437.screen.text) {
        const auto b = static_cast<unsigned char>(ch);
        EXPECT_TRUE((b >= 0x20 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) << "byte " << int(b);
    }
    for (char32_t cp : utf8_sequences(cp437.screen.text))
        EXPECT_LT(platform::unicode_to_cp437(cp), 0) << "the UTF-8 form of a glyph, U+" << std::hex << static_cast<long>(cp);
    const std::string shade17(17, '\xB0');
    EXPECT_EQ(cp437.screen.rows[4], shade17 + "\xC9" + std::string(44, '\xCD') + "\xBB" + shade17);
    EXPECT_EQ(cp437.screen.rows[5].substr(17, 20), "\xBA ASCII File Path   ");
    EXPECT_NE(cp437.screen.rows[kFooterRow].find("\xCD Use <\xC4\xD9 to change values \xCD"), std::string::npos) << cp437.screen.rows[kFooterRow];

    const Dump ascii = run_on_pty(bbs_, "ascii");
    EXPECT_EQ(ascii.status, 0);
    EXPECT_EQ(ascii.screen.controls, "");
    for (char ch : ascii.screen.text) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << "byte " << int(static_cast<unsigned char>(ch));
    EXPECT_EQ(ascii.screen.rows[4], std::string(17, '#') + "+" + std::string(44, '-') + "+" + std::string(17, '#'));
    EXPECT_NE(ascii.screen.rows[kFooterRow].find("- Use <-+ to change values -"), std::string::npos) << ascii.screen.rows[kFooterRow];
    // Cell for cell the ASCII look-alike of the code page 437 screen.
    for (size_t r = 0; r < cp437.screen.rows.size(); ++r) {
        std::string want;
        for (char ch : cp437.screen.rows[r]) want += platform::cp437_ascii(static_cast<uint8_t>(ch));
        EXPECT_EQ(ascii.screen.rows[r], want) << "row " << r;
    }
}

// --- no TERM ---

TEST_F(BbsTerminal, WithoutTermTheEditorOpensEditsSavesAndGivesTheTerminalBack) {
    skip_without_tmux();
    tmux_harness::SessionOptions o;
    o.directory = bbs_;
    o.keep_pane = true;
    TmuxSession s(tmux_harness::command_line({"env", "-u", "TERM", program()}), o);
    ASSERT_TRUE(s.started()) << s.start_error();
    ASSERT_TRUE(s.wait_for_text("Candlyte Config v1.04")) << s.capture();
    EXPECT_FALSE(s.alternate_on()) << "the plain ANSI profile has no alternate screen";
    EXPECT_NE(s.line(4).find("\u2554\u2550"), std::string::npos) << "UTF-8, from the locale";

    ASSERT_TRUE(s.send_keys({"Down", "Down", "Down", "Down", "Space"}));
    ASSERT_TRUE(wait_for_row(s, 9, "Clear Screen " + std::string(27, ' ') + "No")) << s.capture();
    ASSERT_TRUE(s.send_keys({"F1"}));
    EXPECT_TRUE(TmuxSession::wait_until([&] { return ini().find("CLEAR_SCREEN        =No") != std::string::npos; },
                                        TmuxSession::kDefaultTimeoutMs))
        << ini();
    ASSERT_TRUE(s.send_keys({"Escape"}));
    ASSERT_TRUE(s.wait_for_text("Exit to DOS (Y/N)?")) << s.capture();
    const int pid = s.program_pid();
    ASSERT_TRUE(s.send_text("Y"));
    ASSERT_TRUE(s.wait_for_exit(kExitTimeoutMs)) << process_state(pid) << s.capture();
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_NE(ini().find("CLEAR_SCREEN        =No"), std::string::npos);
    EXPECT_FALSE(s.alternate_on());
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_EQ(s.capture().find("Candlyte"), std::string::npos) << "the screen is left clear";
}

}  // namespace
#endif  // _WIN32
