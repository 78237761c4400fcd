// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(EditorE2eOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the Linux program in tmux; the Windows end-to-end run does this for the .exe"); }
#else
// The real candlyte-config in a real terminal (tmux) on both demo trees: start, move, edit a
// path, toggle a switch, change a colour in the configurator, save with F1, leave with Esc
// and Y; then WWIV.INI byte for byte, the exit code, and the terminal given back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_harness.h"
#include "tools/lib/demo_bbs.h"

namespace {

using tmux_harness::TmuxSession;

// PC colour number to the ANSI colour index tmux reports.
int ansi(int pc) { return ((pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2) + (pc & 8); }

class EditorE2e : public ::testing::TestWithParam<DemoFlavour> {
protected:
    void SetUp() override {
        const std::string why = TmuxSession::unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        DemoOptions o;
        o.flavour = GetParam();
        ASSERT_EQ(make_demo_bbs(bbs_, o), "");
        ASSERT_TRUE(read_file(ini_path(), original_));
    }

    bool dos() const { return GetParam() == DemoFlavour::dos; }
    std::string ini_path() const { return bbs_ + (dos() ? "/WWIV.INI" : "/wwiv.ini"); }
    std::string ini() const {
        std::string s;
        read_file(ini_path(), s);
        return s;
    }

    std::unique_ptr<TmuxSession> start() {
        tmux_harness::SessionOptions o;
        o.directory = bbs_;
        o.env = {"CANDLYTE_DRIVE_C=" + tmp_.path()};
        o.keep_pane = true;  // so the terminal state left behind can be read
        auto s = std::make_unique<TmuxSession>(
            tmux_harness::command_line({std::string(CANDLYTE_BINARY_DIR) + "/candlyte-config"}), o);
        EXPECT_TRUE(s->started()) << s->start_error();
        EXPECT_TRUE(s->wait_for_text("Candlyte Config v1.04")) << s->capture();
        return s;
    }

    // Sends keys, then waits until `row` holds `text`.
    static void step(TmuxSession& s, const std::vector<std::string>& keys, int row, const std::string& text) {
        ASSERT_TRUE(s.send_keys(keys));
        EXPECT_TRUE(TmuxSession::wait_until([&] { return s.line(row).find(text) != std::string::npos; },
                                            TmuxSession::kDefaultTimeoutMs))
            << "waiting for \"" << text << "\" on row " << row << "\n"
            << s.capture();
    }

    TempDir tmp_{false};
    std::string bbs_ = tmp_.path() + "/BBS";
    std::string original_;
};

TEST_P(EditorE2e, EditSaveAndLeave) {
    auto s = start();
    EXPECT_TRUE(s->alternate_on());

    step(*s, {"Down"}, 23, "Path to the output ANSI Candlyte listing.");
    step(*s, {"Enter"}, 11, "ANSI path:");
    ASSERT_TRUE(s->send_text("c:\\bbs\\data"));
    step(*s, {"Enter"}, 6, "ANSI File Path " + std::string(16, ' ') + "C:\\BBS\\DATA");

    step(*s, {"Down", "Down", "Down"}, 23, "Do you want to clear the screen");
    step(*s, {"Space"}, 9, "Clear Screen " + std::string(27, ' ') + "No");

    step(*s, {"Up", "Up", "Up", "Up", "Up"}, 23, "This lets you configure the Candlyte list colors.");
    step(*s, {"Enter"}, 24, "Color");
    const int date_row = 10;  // no TODAY path: the preview starts on row 9
    EXPECT_NE(s->line(date_row).find("Candlyte Listing for 03/03/"), std::string::npos) << s->capture();
    ASSERT_TRUE(s->send_text("n"));
    ASSERT_TRUE(s->send_text("c"));
    // Digit 2 (yellow) becomes 3 (magenta) once the flash of the next slot is over.
    EXPECT_TRUE(TmuxSession::wait_until(
        [&] {
            const tmux_harness::StyledScreen screen = s->capture_styled();
            return screen.size() > date_row && screen[date_row].size() > 25 && screen[date_row][25].fg == ansi(5);
        },
        TmuxSession::kDefaultTimeoutMs))
        << s->capture_styled_text();
    // The colours are the last item, drawn on the row after the box's top and the others.
    step(*s, {"q"}, 4 + static_cast<int>(kSettingCount), "Configure Candlyte List Colors");

    const std::string eol = dos() ? "\r\n" : "\n";
    // The ASCII path was not changed: the "$" the section was created with is written back as
    // the directory it stands for.
    std::vector<std::string> lines = {"[Candlyte]"};
    for (const SettingRow& row : kSettings) {
        std::string value = row.gfiles_default ? (dos() ? "GFILES" : "gfiles") : row.default_value;
        if (std::string_view(row.key) == "ANSI_PATH") value = "C:\\BBS\\DATA";
        if (std::string_view(row.key) == "CLEAR_SCREEN") value = "No";
        if (std::string_view(row.key) == "LIST_COLORS") value = "3,3,5,7,1,2,1";
        lines.push_back(key_line(row.key, value));
    }
    std::string expected = original_ + eol;  // an empty line, then the section the program added
    for (const std::string& l : lines) expected += l + eol;

    ASSERT_TRUE(s->send_keys({"F1"}));
    EXPECT_TRUE(TmuxSession::wait_until([&] { return ini() == expected; }, TmuxSession::kDefaultTimeoutMs))
        << "after F1:\n"
        << ini().substr(original_.size());

    step(*s, {"Escape"}, 23, "Exit to DOS (Y/N)?");
    ASSERT_TRUE(s->send_text("Y"));
    ASSERT_TRUE(s->wait_for_exit()) << s->capture();
    EXPECT_EQ(s->exit_status(), 0);
    EXPECT_EQ(ini(), expected);
    EXPECT_FALSE(s->alternate_on());
    EXPECT_FALSE(s->keypad_on());
    EXPECT_TRUE(s->cursor().visible);
}

std::string flavour_name(const ::testing::TestParamInfo<DemoFlavour>& p) {
    return p.param == DemoFlavour::dos ? "dos" : "native";
}

INSTANTIATE_TEST_SUITE_P(BothTrees, EditorE2e, ::testing::Values(DemoFlavour::dos, DemoFlavour::native), flavour_name);

}  // namespace
#endif  // _WIN32
