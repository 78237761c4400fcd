// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(Host5E2eOnWindows, LinuxOnly) { SKIP_ON_WINDOWS("a 5.x BBS on Linux runs its logon command through bash"); }
#else
// A tree as the 5.x host's own wwivconfig makes it (directories without a trailing
// separator, config.json, wwiv.ini): the program reads it as that host does, and /INSTALL
// gives it a logon command that the host's bash runs, which shows the caller the lister.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

// The program run in `dir`, its messages and results together.
ShellResult program(const std::string& dir, const std::string& args, const std::string& env = "") {
    return run_shell("cd '" + dir + "' && env -u CANDLYTE_DRIVE_C " + env + " '" CANDLYTE_BINARY_DIR
                     "/candlyte-config' " + args + " </dev/null 2>&1");
}

std::string slurp(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

// The LOGON_CMD value of [WWIV], as the host reads it.
std::string logon_cmd(const std::string& ini) {
    const size_t at = ini.find("\nLOGON_CMD");
    if (at == std::string::npos) return {};
    const size_t eq = ini.find('=', at);
    const size_t end = ini.find('\n', eq);
    std::string v = ini.substr(eq + 1, end - eq - 1);
    v.erase(0, v.find_first_not_of(' '));
    return v;
}

bool have_dosbox() { return access("/usr/bin/dosbox", X_OK) == 0; }

class Host5E2e : public ::testing::Test {
protected:
    void SetUp() override {
        DemoOptions o;
        o.flavour = DemoFlavour::host5;
        o.lister = true;
        ASSERT_EQ(make_demo_bbs(bbs_, o), "");
    }
    TempDir tmp_{false};
    const std::string bbs_ = tmp_ / "bbs";
};

// The directories are joined as 5.x joins them, and "$" stands for gfiles itself.
TEST_F(Host5E2e, TheTreeIsReadAsTheHostReadsIt) {
    const ShellResult check = program(bbs_, "--check");
    EXPECT_NE(check.out.find("ok   data\\USER.LST, record 1\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("ok   ASCII_PATH gfiles\n"), std::string::npos) << check.out;
    const ShellResult show = program(bbs_, "--show");
    // Before the section exists: what the first run writes, the directory "$" stands for.
    EXPECT_NE(show.out.find("ASCII_PATH=gfiles\n"), std::string::npos) << show.out;
    // The four nodes config.json names, none running the lister yet.
    for (const char* node : {"1", "2", "3", "4"})
        EXPECT_NE(check.out.find("FAIL logon event of node " + std::string(node) + ": runs nothing"), std::string::npos)
            << check.out;
    EXPECT_EQ(check.out.find("node 5"), std::string::npos) << check.out;
    // Without config.json, 5.0 may run the tree too: its CONFIG.DAT event is to be the DOS command.
    ASSERT_EQ(unlink((bbs_ + "/config.json").c_str()), 0);
    const ShellResult v50 = program(bbs_, "--check");
    EXPECT_NE(v50.out.find("FAIL logon event of every node under 5.0: runs nothing, from CONFIG.DAT's logon event; run "
                           "candlyte-config /INSTALL to make it C:\\CANDLYTE.EXE L\n"),
              std::string::npos)
        << v50.out;
}

// /INSTALL without an emulator anywhere on PATH says what to install and writes nothing.
TEST_F(Host5E2e, WithoutAnEmulatorNothingIsInstalled) {
    const std::string ini = slurp(bbs_ + "/wwiv.ini"), config = slurp(bbs_ + "/config.dat");
    const ShellResult r = program(bbs_, "--drive C=. --yes /INSTALL", "PATH=/nonexistent");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("No DOS emulator was found on PATH to run CANDLYTE.EXE at logon: install DOSBox (sudo "
                         "apt-get install dosbox) or dosemu2, or name one with --emulator PATH. Nothing was installed.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(bbs_ + "/wwiv.ini"), ini);
    EXPECT_TRUE(slurp(bbs_ + "/config.dat") == config);
    struct stat st;
    EXPECT_NE(lstat((bbs_ + "/candlyte-logon.sh").c_str(), &st), 0);
}

// The whole way: installed with DOSBox, the logon command run as the host runs it (bash -c
// in the BBS directory, the chain file for %1) prints what the lister printed, without CR.
// No drive is mapped: the emulator's drive C is the BBS directory.
TEST_F(Host5E2e, TheInstalledLogonCommandShowsTheLister) {
    if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed (Debian: dosbox)";
    ASSERT_EQ(program(bbs_, "--set PAUSE_SCREEN=No").code, 0);
    const ShellResult r = program(bbs_, "--emulator /usr/bin/dosbox --yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Finished!\n"), std::string::npos) << r.out;
    const std::string ini = slurp(bbs_ + "/wwiv.ini");
    const std::string cmd = logon_cmd(ini);
    ASSERT_EQ(cmd, bbs_ + "/candlyte-logon.sh %1") << ini;
    EXPECT_NE(ini.find("\nSPAWNOPT[LOGON]        = STDIO\n"), std::string::npos) << ini;

    // As bbs/exec_unix.cpp runs it: %1 expanded, through /bin/bash -c, in the BBS directory.
    std::string expanded = cmd;
    expanded.replace(expanded.find("%1"), 2, "e/1/temp/chain.txt");
    const ShellResult logon = run_shell("cd '" + bbs_ + "' && /bin/bash -c '" + expanded + "' 2>&1");
    EXPECT_EQ(logon.code, 0);
    EXPECT_EQ(logon.out, "LISTER RAN\n");

    const ShellResult check = program(bbs_, "--check");
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_NE(check.out.find("ok   logon script " + bbs_ + "/candlyte-logon.sh: runs the lister through DOSBox "
                             "(/usr/bin/dosbox)\n"),
              std::string::npos)
        << check.out;
    // Run again: nothing to do; the emulator chosen then stays chosen.
    const ShellResult again = program(bbs_, "--yes /INSTALL");
    EXPECT_EQ(again.out, "\nCandlyte v1.22 has already been installed.\n");
}

// A file of our script's name that we did not write is never written over.
TEST_F(Host5E2e, AScriptOfTheSysopsIsNeverWrittenOver) {
    ASSERT_TRUE(write_file(bbs_ + "/candlyte-logon.sh", "#!/bin/sh\necho mine\n"));
    const ShellResult r = program(bbs_, "--drive C=. --yes /INSTALL");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("is not one that candlyte-config wrote: rename it, or remove it if nothing needs it. "
                         "Nothing was installed.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(bbs_ + "/candlyte-logon.sh"), "#!/bin/sh\necho mine\n");
}

}  // namespace
#endif
