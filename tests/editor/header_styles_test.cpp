// SPDX-License-Identifier: Apache-2.0
// Header lines: the ten patterns and the first line of HEADER.TXT.
#include "editor/header_styles.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/files.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "tests/support/skip.h"

namespace {

// Checks the text header_line gives for a style number: ten fixed patterns, an empty line for the
// other numbers tried, and for style 11 a line taken from a file in the current directory.
// Expected lines are 25 characters long and built with run_of. Several tests ask for style 2
// first, so that text left over from an earlier call would show up as a wrong result.
std::string run_of(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// Doubles as the expected fallback when style 11 finds fewer than 25 usable characters.
const std::string kStyle1 = run_of(25, '\xC4');

// The count includes "." and ".." and the descriptor opendir itself holds, so only the difference
// between two calls means anything.
int open_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) ++n;
    if (d != nullptr) closedir(d);
    return n;
}

TEST(HeaderLine, TheTenPatterns) {
    const std::string expected[10] = {
        kStyle1,
        "-=-=-=-=-=-=-=-=-=-=-=-=-",
        run_of(25, '~'),
        run_of(25, '='),
        run_of(25, '\xCD'),
        run_of(25, '\xF7'),
        run_of(25, '\xF0'),
        run_of(25, '\xDF'),
        run_of(12, '\xAE') + "*" + run_of(12, '\xAF'),
        run_of(12, '\xAF') + "*" + run_of(12, '\xAE'),
    };
    // Styles count from 1, the array from 0: style 9 is compared with expected[8].
    for (int16_t style = 1; style <= 10; ++style) EXPECT_EQ(header_line(style), expected[style - 1]) << style;
}

TEST(HeaderLine, OtherNumbersGiveNoLineWhateverCameBefore) {
    header_line(2);
    for (int16_t style : {0, 12, -1, 300}) EXPECT_EQ(header_line(style), "") << style;
}

TEST(HeaderLine, StyleElevenTakesTheFirstLineOfHeaderTxt) {
    const std::string forty = "<<<<<<<<<<<<<<<<<<<<==>>>>>>>>>>>>>>>>>>";
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        const char* what;
        std::string file;  // nothing written when empty
        std::string line;
    };
    // A carriage return is dropped but a line feed counts: 10 digits, one line feed and 14 letters
    // make 25. The NUL case passes its length, 11, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"first line of 40", forty + "\r\n" + thirty + "\r\n", forty.substr(0, 25)},
        {"exactly 25, line end dropped", forty.substr(0, 25) + "\r\n" + thirty, forty.substr(0, 25)},
        {"10 then 30: the line feed is part of it", "0123456789\r\n" + thirty,
         "0123456789\n" + thirty.substr(0, 14)},
        {"LF line ends", "0123456789\n" + thirty, "0123456789\n" + thirty.substr(0, 14)},
        {"20 characters in all", "01234567890123456789", kStyle1},
        {"Ctrl-Z after 10 hides the rest", "0123456789\x1A" + thirty + thirty, kStyle1},
        {"Ctrl-Z after 30", thirty + "\x1A" + "zz", thirty.substr(0, 25)},
        {"NUL after 10 ends the text", std::string("0123456789\0", 11) + thirty, kStyle1},
        {"only the first 80 bytes count", run_of(200, 'H'), run_of(25, 'H')},
        {"empty file", "", kStyle1},
        {"no file", "", kStyle1},
        // A FIFO would block the read for ever: it is no file, at once.
        {"a FIFO", "", kStyle1},
    };
    for (const Case& c : cases) {
        if (kOnWindows && std::string(c.what) == "a FIFO") continue;  // none on Windows
        TempDir dir;
        // If the read blocks, SIGALRM ends the test program after 20 seconds instead of letting it
        // hang.
        alarm(20);
        // The labels choose the setup, so renaming "a FIFO" or "no file" changes what is tested.
        if (std::string(c.what) == "a FIFO") {
            ASSERT_EQ(mkfifo("HEADER.TXT", 0644), 0);
        } else if (std::string(c.what) != "no file") {
            ASSERT_TRUE(write_file("HEADER.TXT", c.file));
        }
        header_line(2);
        EXPECT_EQ(header_line(11), c.line) << c.what;
        alarm(0);
    }
}

TEST(HeaderLine, HeaderTxtIsReadAgainAtEveryCallAndClosed) {
    TempDir dir;
    ASSERT_TRUE(write_file("header.txt", run_of(30, 'A')));  // a native tree's lower-case name
    // Taken after the file is written, so just the header_line calls lie between the two counts.
    const int before = open_descriptors();
    EXPECT_EQ(header_line(11), run_of(25, 'A'));
    // New text between the calls exposes a line kept from the first read.
    ASSERT_TRUE(write_file("header.txt", run_of(30, 'B')));
    EXPECT_EQ(header_line(11), run_of(25, 'B'));
    if (kOnWindows) {
        // No descriptor list to count there: a file still open would refuse an exclusive open.
        const platform::FileHandle alone(platform::os().open("header.txt", O_RDWR | platform::kOpenDenyAll, 0));
        EXPECT_TRUE(alone);
    } else {
        EXPECT_EQ(open_descriptors(), before);
    }
}

}  // namespace
