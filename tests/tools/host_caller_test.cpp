// SPDX-License-Identifier: Apache-2.0
// The telnet caller of `make check-host`: what it makes of the host's bytes (telnet commands,
// escape sequences, prompts split across reads) and, as a process, that it answers over a real
// socket and ends everything the program it started left running.
#include "tools/lib/caller_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/skip.h"
#include "tests/support/temp_dir.h"

namespace {

std::string feed_all(CallerSession& s, const std::vector<std::string>& pieces) {
    std::string sent;
    for (const std::string& p : pieces) sent += s.feed(p);
    return sent;
}

TEST(CallerSession, TheTextIsWhatAScreenShows) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"telnet options", {"\xff\xfb\x01\xff\xfe\x22Hi"}, "Hi"},
        {"an option split across reads", {"A\xff", "\xfb", "\x01" "B"}, "AB"},
        {"a subnegotiation", {"x\xff\xfa\x18\x01\xff", "\xf0y"}, "xy"},
        {"an escaped 255 is data", {"a\xff\xff" "b"}, "a\xff" "b"},
        {"a two-byte command", {"a\xff\xf1" "b"}, "ab"},
        {"colours and cursor moves", {"\x1b[0;1;37mMore?\x1b[13D\x1b[?25h"}, "More?"},
        {"an escape split across reads", {"LIS\x1b[0", ";35", "mTER"}, "LISTER"},
        {"CR, NUL and bell dropped, LF and tab kept", {std::string("a\r\r\nb\0\t\a", 8)}, "a\nb\t"},
    };
    for (const Case& c : cases) {
        CallerSession s({}, {});
        EXPECT_EQ(feed_all(s, c.pieces), "") << c.what;
        EXPECT_EQ(s.text(), c.text) << c.what;
    }
}

TEST(CallerSession, ACursorQueryIsAnsweredAsATerminalDoes) {
    CallerSession s({}, {});
    EXPECT_EQ(s.feed("\x1b[s\x1b[999;999H\x1b[6"), "");
    EXPECT_EQ(s.feed("n\x1b[u"), "\x1b[1;1R");
    EXPECT_EQ(s.feed("\x1b[5n"), "") << "only the position query";
}

TEST(CallerSession, PromptsAreAnsweredOnceEachTimeTheyAppear) {
    CallerSession s({{"NN:", "1\r"}, {"PW:", "SECRET\r"}, {"More?", "\r"}}, {});
    EXPECT_EQ(s.feed("Enter number\r\nN"), "");
    EXPECT_EQ(s.feed("N: "), "1\r") << "a prompt split across reads";
    EXPECT_EQ(s.feed("   1\r\n"), "") << "the same prompt is not answered again";
    EXPECT_EQ(s.feed("PW: More? [Y/n/c]"), "SECRET\r\r") << "two prompts in one read, in order";
    EXPECT_EQ(s.feed("\x1b[13D      More? [Y/n/c]"), "\r") << "a second pause";
}

TEST(CallerSession, ExpectedTextsCountOnlyInTheirOrder) {
    CallerSession s({}, {"LISTER RAN", "Instance"});
    s.feed("Instance.... 1\r\n");
    EXPECT_FALSE(s.done());
    EXPECT_EQ(s.missing(), "LISTER RAN");
    s.feed("LISTER R");
    EXPECT_EQ(s.missing(), "LISTER RAN");
    s.feed("AN\r\r\n");
    EXPECT_EQ(s.missing(), "Instance") << "the Instance before the lister's line does not count";
    s.feed("Insta\x1b[1mnce");
    EXPECT_TRUE(s.done());
    EXPECT_EQ(s.missing(), "");
}

TEST(CallerSession, AnswersOnTheCommandLine) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"1\\r", "1\r"},           {"a\\nb\\tc", "a\nb\tc"}, {"\\e[1;1R", "\x1b[1;1R"},
        {"\\x41\\x7e", "A~"},      {"back\\\\", "back\\"},   {"", ""},
        {"\\x4", std::nullopt},    {"\\xg0", std::nullopt},  {"\\q", std::nullopt},
        {"end\\", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(unescape_answer(text), want) << text;
}

#ifndef _WIN32
// Runs host-caller with `args`; its exit code.
int run_caller(const std::string& args) {
    const std::string cmd = "'" CANDLYTE_BINARY_DIR "/host-caller' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process whose pid the file holds has ended: gone, or dead and not reaped yet
// (an orphan waits for whoever reaps orphans here), given a moment.
bool gone(const std::string& pid_file) {
    std::string text;
    if (!read_file(pid_file, text)) return false;
    const long pid = std::atol(text.c_str());
    if (pid <= 0) return false;
    for (int i = 0; i < 100; ++i) {
        std::string stat;
        if (!read_file("/proc/" + std::to_string(pid) + "/stat", stat)) return true;
        const size_t paren = stat.rfind(')');  // the state follows the name in parentheses
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') return true;
        ::usleep(20000);
    }
    return false;
}
#endif

TEST(HostCaller, AnswersOverTheSocketAndEndsWhatTheProgramLeft) {
    SKIP_ON_WINDOWS("the caller forks and hands over a socket");
#ifndef _WIN32
    TempDir tmp;
    const std::string dir = tmp.path();
    // A stand-in BBS on the socket: a prompt, the answer echoed, and a child left running
    // that would outlive the call.
    const std::string bbs = "/bin/sh -c 'exec <&{fd} >&{fd}; sleep 600 & echo $! >" + dir +
                            "/child; printf \"NN: \"; read a; printf \"got %s.\\n\" \"$a\"'";
    EXPECT_EQ(run_caller("--reply 'NN:=1\\n' --expect 'got 1.' --timeout 20 --log " + dir + "/raw --text " +
                         dir + "/text -- " + bbs),
              0);
    std::string raw, text;
    ASSERT_TRUE(read_file(dir + "/raw", raw));
    ASSERT_TRUE(read_file(dir + "/text", text));
    EXPECT_EQ(raw, "NN: got 1.\n");
    EXPECT_EQ(text, "NN: got 1.\n");
    EXPECT_TRUE(gone(dir + "/child")) << "the program's child outlived the call";

    // Not seen in time: exit 1, the program hung up on and its child ended all the same.
    EXPECT_EQ(run_caller("--expect never --timeout 1 -- /bin/sh -c 'exec <&{fd}; sleep 600 & echo $! >" + dir +
                         "/child2; read a'"),
              1);
    EXPECT_TRUE(gone(dir + "/child2"));

    EXPECT_EQ(run_caller("--reply NOEQUALS -- /bin/true"), 2);
    EXPECT_EQ(run_caller("--reply 'a=\\q' -- /bin/true"), 2);
    EXPECT_EQ(run_caller("--timeout soon -- /bin/true"), 2);
    EXPECT_EQ(run_caller("--expect x"), 2) << "no program";
#endif
}

}  // namespace
