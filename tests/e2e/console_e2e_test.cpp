// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(ConsoleE2eOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program on a pseudo-terminal"); }
#else
// The real program from a batch file or a pipe: the console phase needs no terminal, and the
// editor refuses to start without one, after saving what the start-up changed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "driver/host/host_records.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

using Result = ShellResult;

// Runs the program in `dir` with `input` on standard input and standard output a pipe; drive
// C is the directory above it unless `mapped` is false.
Result run(const std::string& dir, const std::string& args, const std::string& input, bool mapped = true) {
    TempDir scratch(false);
    const std::string in = scratch / "in";
    write_file(in, input);
    const std::string drive = mapped ? "CANDLYTE_DRIVE_C='" + dir + "/..'" : "env -u CANDLYTE_DRIVE_C";
    const std::string cmd = "cd '" + dir + "' && " + drive + " '" CANDLYTE_BINARY_DIR "/candlyte-config' " + args +
                            " < '" + in + "' 2>&1";
    return run_shell(cmd);
}

TEST(ConsoleE2e, WithoutATerminalTheEditorDoesNotStartAndTheSectionIsSaved) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    ASSERT_EQ(make_demo_bbs(bbs, DemoOptions{}), "");
    const Result r = run(bbs, "", "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nThe configuration editor needs a terminal: standard input and output must be a terminal.\n");
    std::string ini;
    ASSERT_TRUE(read_file(bbs + "/WWIV.INI", ini));
    // Saved as every run that closes the section saves it: "$" written back as GFILES.
    EXPECT_NE(ini.find("[Candlyte]\r\nASCII_PATH          =GFILES\r\nANSI_PATH           =GFILES\r\n"),
              std::string::npos)
        << ini;
}

TEST(ConsoleE2e, InstallAnswersFromAPipe) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.logon_event = "C:\\BBS\\OTHER.EXE";
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    ASSERT_TRUE(write_file(bbs + "/CANDLYTE.EXE", "MZ"));
    const Result r = run(bbs, "/install", "y");
    EXPECT_EQ(r.code, 0);
    // The program lies outside the mapping: the lister in the BBS directory is taken.
    EXPECT_EQ(r.out.rfind("\nCandlyte v1.22 Logon Event Installation\n\nCurrent logon event: C:\\BBS\\OTHER.EXE\n\n"
                          "Change it? Yes\n\nFinished!\n",
                          0),
              0u)
        << r.out;
    std::string config;
    ASSERT_TRUE(read_file(bbs + "/CONFIG.DAT", config));
    ASSERT_EQ(config.size(), kHostConfigSize);
    HostConfig c;
    std::copy(config.begin(), config.end(), c.image);
    EXPECT_EQ(c.logon_event(), "C:\\BBS\\CANDLYTE.EXE L");

    // Asked again: already installed, nothing asked, nothing written.
    const Result again = run(bbs, "/INSTALL", "");
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "\nCandlyte v1.22 has already been installed.\n");
}

// As a sysop runs it on a tree with no mapping: relative directory texts give no DOS form,
// so nothing is written, the setting to make is named and the exit code is 1; absolute
// texts tell the drive, which is said, and the command is installed with it.
TEST(ConsoleE2e, InstallWithoutADriveMapping) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    ASSERT_EQ(make_demo_bbs(bbs, DemoOptions{}), "");
    ASSERT_TRUE(write_file(bbs + "/CANDLYTE.EXE", "MZ"));
    std::string before;
    ASSERT_TRUE(read_file(bbs + "/CONFIG.DAT", before));
    Result r = run(bbs, "/INSTALL", "", false);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("has no DOS path for the BBS to run CANDLYTE.EXE from. Map the drive it lies on, for "
                         "example CANDLYTE_DRIVE_C="),
              std::string::npos)
        << r.out;
    std::string after;
    ASSERT_TRUE(read_file(bbs + "/CONFIG.DAT", after));
    EXPECT_TRUE(after == before);

    DemoOptions absolute;
    absolute.gfiles_dir_text = "C:\\WWIV\\GFILES\\";
    absolute.data_dir_text = "C:\\WWIV\\DATA\\";
    ASSERT_EQ(make_demo_bbs(bbs, absolute), "");
    r = run(bbs, "/INSTALL", "", false);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(") for C:\\WWIV, since CONFIG.DAT's GFILES directory C:\\WWIV\\GFILES\\ is found in it"),
              std::string::npos)
        << r.out;
    ASSERT_TRUE(read_file(bbs + "/CONFIG.DAT", after));
    HostConfig c;
    std::copy(after.begin(), after.begin() + kHostConfigSize, c.image);
    EXPECT_EQ(c.logon_event(), "C:\\WWIV\\CANDLYTE.EXE L");
}

}  // namespace
#endif  // _WIN32
