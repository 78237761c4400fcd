// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(InstallE2eOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program through a POSIX shell; under wine /INSTALL is tested by the Windows end-to-end run"); }
#else
// /INSTALL as a sysop's shell runs the real program: answers piped in, a relative --drive,
// a BBS directory reached through a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/host/host_records.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

using Result = ShellResult;

// Runs `shell` (which names the program as $P) with standard output and error a pipe.
Result run(const std::string& shell) {
    const std::string cmd = "P='" CANDLYTE_BINARY_DIR "/candlyte-config'; unset CANDLYTE_DRIVE_C; " + shell + " 2>&1";
    return run_shell(cmd);
}

std::string event_of(const std::string& config_path) {
    std::string config;
    if (!read_file(config_path, config)) return "(unreadable)";
    config.resize(kHostConfigSize);
    HostConfig c;
    std::copy(config.begin(), config.end(), c.image);
    return c.logon_event();
}

std::string slurp(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

// `yes |` and `printf 'Y\nY\n' |` answer both questions (CONFIG.DAT's event, which the nodes
// without a section of their own run, and the LOGON_CMD that node 2 runs instead) with Y.
TEST(InstallE2e, AnswersPipedLineByLine) {
    for (const std::string feed : {"yes", "printf 'Y\\nY\\n'", "printf 'y\\r\\ny\\r\\n'"}) {
        SCOPED_TRACE(feed);
        TempDir tmp(false);
        const std::string bbs = tmp / "BBS";
        DemoOptions o;
        o.logon_event = "C:\\BBS\\OTHER.EXE";
        o.lister = true;
        ASSERT_EQ(make_demo_bbs(bbs, o), "");
        ASSERT_TRUE(write_file(bbs + "/WWIV.INI", slurp(bbs + "/WWIV.INI") + "[WWIV-2]\r\nLOGON_CMD = DOOR.BAT\r\n"));
        const Result r = run("cd '" + bbs + "' && " + feed + " | CANDLYTE_DRIVE_C='" + tmp.path() + "' \"$P\" /INSTALL");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("Current logon event: C:\\BBS\\OTHER.EXE\n\nChange it? Yes\n\n\nWWIV.INI sets LOGON_CMD "
                             "to DOOR.BAT"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Change it? Yes\n\nFinished!\n", r.out.find("DOOR.BAT")), std::string::npos) << r.out;
        EXPECT_EQ(event_of(bbs + "/CONFIG.DAT"), "C:\\BBS\\CANDLYTE.EXE L");
        EXPECT_NE(slurp(bbs + "/WWIV.INI").find("[WWIV-2]\r\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L\r\n"), std::string::npos)
            << slurp(bbs + "/WWIV.INI");
    }
}

// No WWIV.INI in the BBS directory, one in its parent: the host reads only its own
// directory's file, so the parent's [WWIV] keeps its LOGON_CMD and CONFIG.DAT gets the event.
TEST(InstallE2e, TheParentDirectorysWwivIniKeepsItsLogonCmd) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.logon_event = "C:\\BBS\\OTHER.EXE";
    o.logon_cmd = "DOOR.BAT";
    o.lister = true;
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    ASSERT_EQ(rename((bbs + "/WWIV.INI").c_str(), (tmp / "WWIV.INI").c_str()), 0);
    const std::string before = slurp(tmp / "WWIV.INI");
    const Result r = run("cd '" + bbs + "' && CANDLYTE_DRIVE_C='" + tmp.path() + "' \"$P\" --yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Current logon event: C:\\BBS\\OTHER.EXE\n\nChange it? Yes\n\nFinished!\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(event_of(bbs + "/CONFIG.DAT"), "C:\\BBS\\CANDLYTE.EXE L");
    const std::string after = slurp(tmp / "WWIV.INI");
    // Only this program's section may have been added to the parent's file.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.find("CANDLYTE.EXE L"), std::string::npos) << after;
    struct stat st;
    EXPECT_NE(stat((bbs + "/WWIV.INI").c_str(), &st), 0);
}

// "--drive C=." from the directory above the BBS, with --bbsdir: the mapping is that
// directory for the file names and for the DOS form alike.
TEST(InstallE2e, ARelativeDriveIsResolvedOnce) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.lister = true;
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    const Result r = run("cd '" + tmp.path() + "' && \"$P\" --bbsdir BBS --drive C=. --yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "\nCandlyte v1.22 Logon Event Installation\n\nFinished!\n");
    EXPECT_EQ(event_of(bbs + "/CONFIG.DAT"), "C:\\BBS\\CANDLYTE.EXE L");

    // A relative path given from inside the BBS directory means the same place.
    const Result again = run("cd '" + bbs + "' && \"$P\" --drive C=.. --check");
    EXPECT_NE(again.out.find("ok   logon event of every node: C:\\BBS\\CANDLYTE.EXE L, from CONFIG.DAT's logon event"),
              std::string::npos)
        << again.out;
}

// A BBS directory that is a symbolic link under the mapped drive: the directory as the shell
// reached it gives the DOS form; the resolved one lies outside the drive.
TEST(InstallE2e, ASymlinkedBbsDirectoryUnderAMappedDrive) {
    TempDir tmp(false);
    ASSERT_EQ(mkdir((tmp / "C").c_str(), 0777), 0);
    const std::string data = tmp / "storage";
    DemoOptions o;
    o.lister = true;
    ASSERT_EQ(make_demo_bbs(data + "/wwivdata", o), "");
    ASSERT_EQ(symlink("../storage/wwivdata", (tmp / "C/WWIV").c_str()), 0);
    const Result r = run("cd '" + tmp.path() + "/C/WWIV' && export PWD && CANDLYTE_DRIVE_C='" + tmp.path() +
                         "/C' \"$P\" --yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(event_of(data + "/wwivdata/CONFIG.DAT"), "C:\\WWIV\\CANDLYTE.EXE L") << r.out;
}

// The BBS directory a symbolic link under the mapped drive, to a directory DOS could not name:
// the mapping, written relative, with "..", in the environment or beside --bbsdir, is taken as
// the sysop wrote it, and a drive mapped elsewhere is not proposed again.
TEST(InstallE2e, ASymlinkedBbsDirectoryWithEveryFormOfTheMapping) {
    const struct {
        const char* name;
        std::string shell;  // run in the tree's root, $T; the BBS is $T/x/dos/BBS
    } cases[] = {
        {"--drive C=..", "cd x/dos/BBS && export PWD && \"$P\" --drive C=.. --yes /INSTALL"},
        {"CANDLYTE_DRIVE_C=..", "cd x/dos/BBS && export PWD && CANDLYTE_DRIVE_C=.. \"$P\" --yes /INSTALL"},
        {"--drive C=<bbs>/..", "cd x/dos/BBS && export PWD && \"$P\" --drive \"C=$T/x/dos/BBS/..\" --yes /INSTALL"},
        {"--bbsdir", "\"$P\" --bbsdir \"$T/x/dos/BBS\" --drive \"C=$T/x/dos\" --yes /INSTALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp(false);
        ASSERT_EQ(mkdir((tmp / "x").c_str(), 0777), 0);
        ASSERT_EQ(mkdir((tmp / "x/dos").c_str(), 0777), 0);
        DemoOptions o;
        o.lister = true;
        const std::string real = tmp / "x/real/Real Long Name";
        ASSERT_EQ(make_demo_bbs(real, o), "");
        ASSERT_EQ(symlink(real.c_str(), (tmp / "x/dos/BBS").c_str()), 0);
        const Result r = run("T='" + tmp.path() + "'; cd \"$T\" && export PWD && " + c.shell);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(event_of(real + "/CONFIG.DAT"), "C:\\BBS\\CANDLYTE.EXE L") << r.out;
    }

    // Drive C mapped to another directory: the advice names a drive not mapped yet.
    TempDir tmp(false);
    DemoOptions o;
    o.lister = true;
    ASSERT_EQ(make_demo_bbs(tmp / "BBS", o), "");
    ASSERT_EQ(mkdir((tmp / "other").c_str(), 0777), 0);
    const Result r = run("cd '" + tmp.path() + "/BBS' && \"$P\" --drive 'C=" + tmp.path() + "/other' --yes /INSTALL");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("It lies outside drive C (" + tmp.path() + "/other). Map a drive to it, for example "
                         "CANDLYTE_DRIVE_D="),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("CANDLYTE_DRIVE_C="), std::string::npos) << r.out;
}

}  // namespace
#endif  // _WIN32
