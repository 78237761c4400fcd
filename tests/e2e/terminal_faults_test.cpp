// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(TerminalFaultsOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they send POSIX signals and hang up pseudo-terminals"); }
#else
// The real editor in a real terminal (tmux) taken down from outside: each signal and a crash
// leaves the terminal sane and WWIV.INI as it was; closing the terminal ends the program
// promptly; a resize repaints; a terminal smaller than 80 x 25 asks to be enlarged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_harness.h"
#include "tools/lib/demo_bbs.h"

namespace {

using tmux_harness::TmuxSession;

class TerminalFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = TmuxSession::unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(make_demo_bbs(bbs_, DemoOptions{}), "");
    }

    std::unique_ptr<TmuxSession> start(bool keep_pane = true, int rows = 25) {
        tmux_harness::SessionOptions o;
        o.directory = bbs_;
        o.keep_pane = keep_pane;
        o.rows = rows;
        auto s = std::make_unique<TmuxSession>(
            tmux_harness::command_line({std::string(CANDLYTE_BINARY_DIR) + "/candlyte-config"}), o);
        EXPECT_TRUE(s->started()) << s->start_error();
        EXPECT_TRUE(s->wait_for_text(rows >= 25 ? "Candlyte Config v1.04" : "80 x 25")) << s->capture();
        return s;
    }

    std::string ini() const {
        std::string s;
        read_file(bbs_ + "/WWIV.INI", s);
        return s;
    }

    TempDir tmp_{false};
    std::string bbs_ = tmp_.path() + "/BBS";
};

// The line discipline of the pane's terminal, read from outside.
bool pane_is_sane(const TmuxSession& s, std::string& why) {
    const std::string tty = s.format("#{pane_tty}");
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = "cannot open " + tty;
        return false;
    }
    struct termios t;
    const bool got = tcgetattr(fd, &t) == 0;
    ::close(fd);
    if (!got) {
        why = "tcgetattr failed";
        return false;
    }
    if ((t.c_lflag & ECHO) == 0) why += "echo off; ";
    if ((t.c_lflag & ICANON) == 0) why += "line mode off; ";
    if ((t.c_lflag & ISIG) == 0) why += "signals off; ";
    if (s.alternate_on()) why += "alternate screen on; ";
    if (s.keypad_on()) why += "keypad mode on; ";
    if (!s.cursor().visible) why += "cursor hidden; ";
    return why.empty();
}

// Bytes typed into the pane that the program has not read yet; -1 when unknown.
int unread_input(const TmuxSession& s) {
    const int fd = ::open(s.format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int n = -1;
    if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
    ::close(fd);
    return n;
}

TEST_F(TerminalFaults, KeysDoNothingWhileTheTerminalIsTooSmallToShowTheEditor) {
    auto s = start(true, 24);  // the usual first window
    const std::string before = ini();
    // Each would act on the hidden editor: empty the ASCII path, reset everything, save
    // it, leave.
    for (const std::vector<std::string>& keys : std::vector<std::vector<std::string>>{{"Enter"}, {"Enter"}, {"F5"}, {"F1"}, {"Escape"}, {"Y"}}) {
        ASSERT_TRUE(s->send_keys(keys));
        ASSERT_TRUE(TmuxSession::wait_until([&] { return unread_input(*s) == 0; }, TmuxSession::kDefaultTimeoutMs));
    }
    ASSERT_TRUE(s->resize(80, 25));
    ASSERT_TRUE(s->wait_for_text("Candlyte Config v1.04")) << s->capture();
    EXPECT_NE(s->line(5).find("ASCII File Path                     GFILES"), std::string::npos) << s->capture();
    EXPECT_EQ(s->exit_status(), -1000) << "still running";
    EXPECT_EQ(ini(), before) << "nothing saved";
    // Nothing changed, so F10 leaves without a question.
    ASSERT_TRUE(s->send_keys({"F10"}));
    ASSERT_TRUE(s->wait_for_exit()) << s->capture();
    EXPECT_EQ(s->exit_status(), 0);
}

TEST_F(TerminalFaults, EachSignalAndACrashGiveTheTerminalBackAndKeepTheFile) {
    const struct {
        int sig;
        int status;  // as the shell reports it
    } cases[] = {{SIGTERM, 1}, {SIGHUP, 1}, {SIGINT, 1}, {SIGQUIT, 1}, {SIGSEGV, 128 + SIGSEGV}, {SIGABRT, 128 + SIGABRT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        auto s = start();
        // A change in memory only: it must not reach the file when the program is killed.
        ASSERT_TRUE(s->send_keys({"Down", "Down", "Down", "Down", "Space"}));
        ASSERT_TRUE(s->wait_for_text("Clear Screen                            No")) << s->capture();
        const std::string before = ini();
        const int pid = s->program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        ASSERT_TRUE(s->wait_for_exit()) << s->capture();
        if (c.status > 128) {
            // A crash ends by its signal; under the sanitizers their report ends it instead.
            EXPECT_NE(s->exit_status(), 0);
        } else {
            EXPECT_EQ(s->exit_status(), c.status);
        }
        std::string why;
        EXPECT_TRUE(pane_is_sane(*s, why)) << why;
        EXPECT_EQ(ini(), before);
    }
}

TEST_F(TerminalFaults, ClosingTheTerminalEndsTheProgramPromptly) {
    auto s = start(false);
    const int pid = s->program_pid();
    ASSERT_GT(pid, 0);
    const std::string before = ini();
    ASSERT_EQ(s->tmux({"kill-session", "-t", "candlyte"}).status, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool gone = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (kill(pid, 0) != 0) {
            gone = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "still running 3 s after its terminal went away";
    EXPECT_EQ(ini(), before);
}

TEST_F(TerminalFaults, ResizeRepaintsAndASmallTerminalAsksToBeEnlarged) {
    auto s = start();
    ASSERT_TRUE(s->resize(70, 20));
    EXPECT_TRUE(s->wait_for_text("80 x 25")) << s->capture();
    ASSERT_TRUE(s->resize(100, 30));
    EXPECT_TRUE(s->wait_for_text("Candlyte Config v1.04")) << s->capture();
    EXPECT_TRUE(TmuxSession::wait_until([&] { return s->line(5).find("ASCII File Path") != std::string::npos; },
                                        TmuxSession::kDefaultTimeoutMs))
        << s->capture();
    // Keys still work after the resize, and the program leaves normally.
    ASSERT_TRUE(s->send_keys({"F10"}));
    ASSERT_TRUE(s->wait_for_exit()) << s->capture();
    EXPECT_EQ(s->exit_status(), 0);
    std::string why;
    EXPECT_TRUE(pane_is_sane(*s, why)) << why;
}

}  // namespace
#endif  // _WIN32
