// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(ChainE2eOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program and the logon commands through a POSIX shell"); }
#else
// The sysop's own logon command kept beside the lister (/INSTALL's K, --chain), run as each
// host runs it; /UNINSTALL putting back what was there; the drive map of the sysop's DOSBox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

ShellResult program(const std::string& dir, const std::string& args, const std::string& input = "",
                    const std::string& env = "env -u CANDLYTE_DRIVE_C") {
    return run_shell("cd '" + dir + "' && printf '" + input + "' | " + env + " '" CANDLYTE_BINARY_DIR
                     "/candlyte-config' " + args + " 2>&1");
}

std::string slurp(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool have_dosbox() { return access("/usr/bin/dosbox", X_OK) == 0; }

// The text before our section: what /UNINSTALL must leave as it was.
std::string without_our_section(const std::string& ini) {
    const size_t at = ini.find("\n[Candlyte]");
    return at == std::string::npos ? ini : ini.substr(0, at + 1);
}

// A 5.x tree with the lister beside it, whose [WWIV] LOGON_CMD is the sysop's `logon_cmd`;
// its directory, or "" when it could not be made.
std::string host5_tree(const TempDir& tmp, const std::string& logon_cmd) {
    const std::string bbs = tmp / "bbs";
    DemoOptions o;
    o.flavour = DemoFlavour::host5;
    o.lister = true;
    o.logon_cmd = logon_cmd;
    return make_demo_bbs(bbs, o).empty() ? bbs : std::string();
}

// A stand-in door: a DOS program that prints one line.
const std::string kDoor = std::string("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21", 12) + "BULL RAN\r\n$";

// 4.x: the event kept (K) is CALLed by a batch of ours before the lister; the host runs it
// through COMMAND.COM /C, as DOSBox runs it here. /UNINSTALL puts the event back.
TEST(ChainE2e, ADosHostRunsTheKeptEventAndThenTheLister) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.lister = true;
    o.logon_event = "C:\\BBS\\BULL.COM %1";
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    ASSERT_TRUE(write_file(bbs + "/BULL.COM", kDoor));
    // What a longer event before it left after the terminator, as DOS set-ups leave it.
    std::string config_before = slurp(bbs + "/CONFIG.DAT");
    ASSERT_EQ(config_before.size(), 5660u);
    config_before.replace(5262 + 19, 13, std::string("LONGDOOR.BAT\0", 13));
    ASSERT_TRUE(write_file(bbs + "/CONFIG.DAT", config_before));
    const std::string drive = "CANDLYTE_DRIVE_C='" + tmp.path() + "'";
    const ShellResult r = program(bbs, "/INSTALL", "k\\n", drive);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Change it? Keep it, and run the lister after it\n\nFinished!\n"), std::string::npos) << r.out;
    EXPECT_NE(slurp(bbs + "/CONFIG.DAT").find(std::string("C:\\BBS\\CANDLY1.BAT %1\0", 22)), std::string::npos);
    const ShellResult check = program(bbs, "--check", "", drive);
    EXPECT_NE(check.out.find("ok   logon event of every node: C:\\BBS\\BULL.COM %1, then the lister (C:\\BBS\\CANDLY1.BAT "
                             "%1), from CONFIG.DAT's logon event\n"),
              std::string::npos)
        << check.out;
    // Again: already there.
    EXPECT_EQ(program(bbs, "/INSTALL", "k\\n", drive).out, "\nCandlyte v1.22 has already been installed.\n");

    if (have_dosbox()) {
        ASSERT_TRUE(write_file(tmp / "RUNT.BAT",
                               "@ECHO OFF\r\nC:\r\nCD \\BBS\r\nZ:\\COMMAND.COM /C C:\\BBS\\CANDLY1.BAT C:\\BBS\\CHAIN.TXT"
                               " > C:\\OUT.TXT\r\n"));
        run_shell("cd '" + bbs + "' && SDL_VIDEODRIVER=dummy HOME='" + tmp.path() + "' timeout 60 /usr/bin/dosbox -c 'mount c " +
                  tmp.path() + "' -c c: -c 'call C:\\RUNT.BAT' -c exit >/dev/null 2>&1");
        EXPECT_EQ(slurp(tmp / "OUT.TXT"), "BULL RAN\r\nLISTER RAN\r\n");
    }

    const ShellResult u = program(bbs, "/UNINSTALL", "", drive);
    EXPECT_EQ(u.code, 0) << u.out;
    EXPECT_EQ(u.out, "\nCandlyte v1.22 Logon Event Removal\n\nCONFIG.DAT's logon event is C:\\BBS\\BULL.COM %1 again.\n"
                     "Removed CANDLY1.BAT, CANDLYTE.UND.\nFinished: no node runs the lister at logon any more.\n");
    // Byte for byte: nothing of the longer command of ours is left after the event's end,
    // and what was there before is.
    EXPECT_EQ(slurp(bbs + "/CONFIG.DAT"), config_before);
    EXPECT_FALSE(exists(bbs + "/CANDLY1.BAT"));
    // Nothing of ours left: said so, nothing changed.
    const ShellResult again = program(bbs, "/UNINSTALL", "", drive);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "\nCandlyte v1.22 is not installed here: nothing was changed.\n");
}

// /INSTALL run again with the tree on another drive letter: its own command by the old path
// (CONFIG.DAT's event, or a 4.x LOGON_CMD line) is ours still, since the record says we wrote
// it: moved to the new path without a question, never kept as the sysop's or recorded as what
// was there; /UNINSTALL then gives both files back as they were.
TEST(ChainE2e, AnInstallByAnotherDriveLetterMovesOurOwnCommand) {
    for (const bool line : {false, true})
        for (const char* answer : {"--yes", "--chain"}) {
            SCOPED_TRACE(std::string(line ? "LOGON_CMD line, " : "CONFIG.DAT's event, ") + answer);
            TempDir tmp(false);
            const std::string bbs = tmp / "BBS";
            DemoOptions o;
            o.lister = true;
            o.logon_event = "D.BAT";
            if (line) o.logon_cmd = "SYSOP.BAT %1";
            ASSERT_EQ(make_demo_bbs(bbs, o), "");
            std::string config = slurp(bbs + "/CONFIG.DAT");
            config.replace(5262, 13, std::string("D.BAT\0OR.BAT\0", 13));
            ASSERT_TRUE(write_file(bbs + "/CONFIG.DAT", config));
            // Node 2 runs the same command from a section of its own.
            if (line) {
                const std::string node2 = "[WWIV-2]\r\nLOGON_CMD = SYSOP.BAT %1\r\n";
                ASSERT_TRUE(write_file(bbs + "/WWIV.INI", slurp(bbs + "/WWIV.INI") + node2));
            }
            const std::string on_c = "env -u CANDLYTE_DRIVE_D CANDLYTE_DRIVE_C='" + bbs + "'";
            const std::string on_d = "env -u CANDLYTE_DRIVE_C CANDLYTE_DRIVE_D='" + bbs + "'";
            ASSERT_EQ(program(bbs, "--set HEADER_STYLE=1", "", on_c).code, 0);  // our section first
            const std::string ini = slurp(bbs + "/WWIV.INI");
            ASSERT_EQ(program(bbs, std::string(answer) + " /INSTALL", "", on_c).code, 0);
            const std::string check = program(bbs, "--check", "", on_d).out;
            EXPECT_NE(check.find(": runs the lister by another DOS path, C:\\"), std::string::npos) << check;
            EXPECT_EQ(check.find("ok   logon event"), std::string::npos) << check;
            const ShellResult again = program(bbs, std::string(answer) + " /INSTALL", "", on_d);
            EXPECT_EQ(again.code, 0) << again.out;
            EXPECT_EQ(again.out.find("Change it?"), std::string::npos) << again.out;
            EXPECT_NE(again.out.find(std::string(line ? "LOGON_CMD" : "CONFIG.DAT's logon event") +
                                     " ran the lister by another DOS path, C:\\"),
                      std::string::npos)
                << again.out;
            EXPECT_NE(again.out.find("; it is now D:\\"), std::string::npos) << again.out;
            EXPECT_EQ(again.out.find("by another DOS path"), again.out.rfind("by another DOS path")) << "said once";
            EXPECT_EQ(again.out.find("set as well"), std::string::npos) << again.out;
            EXPECT_NE(again.out.find("Finished!\n"), std::string::npos) << again.out;
            EXPECT_FALSE(exists(bbs + "/CANDLY2.BAT")) << "our own chain is not kept as the sysop's";
            const ShellResult u = program(bbs, "--yes /UNINSTALL", "", on_d);
            EXPECT_NE(u.out.find(line ? "LOGON_CMD of [WWIV] in WWIV.INI is SYSOP.BAT %1 again.\n"
                                      : "CONFIG.DAT's logon event is D.BAT again.\n"),
                      std::string::npos)
                << u.out;
            EXPECT_EQ(slurp(bbs + "/CONFIG.DAT"), config);
            EXPECT_EQ(without_our_section(slurp(bbs + "/WWIV.INI")), without_our_section(ini));
            EXPECT_FALSE(exists(bbs + "/CANDLY1.BAT"));
        }
}

// 5.x on Linux: --chain keeps the sysop's script, run with its % codes as the host gives
// them, its exit status no stop for the lister; /UNINSTALL leaves wwiv.ini as it was.
TEST(ChainE2e, ANativeHostRunsTheSysopsScriptFirstAndUninstallPutsItBack) {
    TempDir tmp(false);
    const std::string bbs = host5_tree(tmp, tmp / "bbs" + "/mine.sh %N \"%U\"");
    ASSERT_FALSE(bbs.empty());
    ASSERT_TRUE(write_file(bbs + "/mine.sh", "#!/bin/sh\necho \"MINE node=$1 user=$2 args=$#\"\nexit 3\n"));
    ASSERT_EQ(chmod((bbs + "/mine.sh").c_str(), 0755), 0);
    const std::string before = slurp(bbs + "/wwiv.ini");
    ASSERT_EQ(program(bbs, "--set PAUSE_SCREEN=No").code, 0);
    const ShellResult r = program(bbs, std::string(have_dosbox() ? "--emulator /usr/bin/dosbox " : "") + "--chain /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string ini = slurp(bbs + "/wwiv.ini");
    // The user's name, which a caller chooses, comes as the chain file (%C), never through bash.
    const std::string chain = bbs + "/candlyte-logon.sh 1 '%N' '%C'";
    EXPECT_NE(ini.find("LOGON_CMD               = " + chain + " ; each time a caller logs on\n"), std::string::npos)
        << ini;
    // As the host runs it: its codes put in, then bash -c in the BBS directory; the chain file
    // holds the user's number and then the name.
    const std::string chain_file = tmp / "chain.txt";
    ASSERT_TRUE(write_file(chain_file, "2\nSAM O'NEIL\nSam O'Neil\n"));
    const std::string expanded = bbs + "/candlyte-logon.sh 1 '2' '" + chain_file + "'";
    const ShellResult logon = run_shell("cd '" + bbs + "' && /bin/bash -c \"" + expanded + "\" 2>&1");
    if (have_dosbox())
        EXPECT_EQ(logon.out, "MINE node=2 user=SAM O'NEIL args=2\nLISTER RAN\n");
    else  // the tests' stand-in emulator prints nothing
        EXPECT_EQ(logon.out, "MINE node=2 user=SAM O'NEIL args=2\n");

    const ShellResult u = program(bbs, "--yes /UNINSTALL");
    EXPECT_EQ(u.code, 0) << u.out;
    EXPECT_NE(u.out.find("LOGON_CMD of [WWIV] in wwiv.ini is " + bbs + "/mine.sh %N \"%U\" again.\n"), std::string::npos)
        << u.out;
    EXPECT_EQ(without_our_section(slurp(bbs + "/wwiv.ini")), without_our_section(before) + "\n");
    EXPECT_FALSE(exists(bbs + "/candlyte-logon.sh"));
    EXPECT_FALSE(exists(bbs + "/candlyte.und"));
}

// What the sysop changed since /INSTALL is asked about before it is touched.
TEST(ChainE2e, UninstallAsksBeforeTouchingWhatTheSysopChangedSince) {
    TempDir tmp(false);
    const std::string bbs = host5_tree(tmp, "OLD.SH");
    ASSERT_FALSE(bbs.empty());
    ASSERT_EQ(program(bbs, "--yes /INSTALL").code, 0);
    std::string ini = slurp(bbs + "/wwiv.ini");
    const size_t at = ini.find(bbs + "/candlyte-logon.sh %1");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, (bbs + "/candlyte-logon.sh %1").size(), "NEWER.SH");
    ASSERT_TRUE(write_file(bbs + "/wwiv.ini", ini));
    const ShellResult u = program(bbs, "/UNINSTALL", "n\\ny\\n");
    EXPECT_NE(u.out.find("LOGON_CMD of [WWIV] in wwiv.ini is now NEWER.SH, not what /INSTALL wrote there.\n\n"
                         "Put back OLD.SH? No\n"),
              std::string::npos)
        << u.out;
    EXPECT_NE(slurp(bbs + "/wwiv.ini").find("= NEWER.SH"), std::string::npos);
    // No node runs the lister any more: nothing is left for the record to put back.
    EXPECT_FALSE(exists(bbs + "/candlyte.und"));
}

// An end signal sent to the logon script alone reaches the kept command it waits for, as it
// would have reached that command from the BBS.
TEST(ChainE2e, AnEndSignalToTheScriptEndsTheKeptCommand) {
    TempDir tmp(false);
    const std::string bbs = host5_tree(tmp, "sleep 41.%N");
    ASSERT_FALSE(bbs.empty());
    ASSERT_EQ(program(bbs, "--chain /INSTALL").code, 0);
    for (const char* sig : {"TERM", "HUP"}) {
        SCOPED_TRACE(sig);
        const ShellResult r = run_shell("cd '" + bbs + "' && { ./candlyte-logon.sh 1 7 & } && sleep 0.5 && "
                                        "pgrep -fx 'sleep 41.7' >/dev/null && echo kept-running; kill -" + sig +
                                        " $! ; sleep 0.5; pgrep -fx 'sleep 41.7' >/dev/null && echo still-running; "
                                        "pkill -fx 'sleep 41.7'; true");
        EXPECT_EQ(r.out, "kept-running\n");
    }
}

// A /UNINSTALL that cannot write wwiv.ini keeps everything of ours, the record whole, so
// the next one puts the sysop's command back.
TEST(ChainE2e, AnUninstallThatCouldNotWriteKeepsTheRecord) {
    TempDir tmp(false);
    const std::string bbs = host5_tree(tmp, "OLD.SH");
    ASSERT_FALSE(bbs.empty());
    ASSERT_EQ(program(bbs, "--yes /INSTALL").code, 0);
    const std::string record = slurp(bbs + "/candlyte.und");
    ASSERT_FALSE(record.empty());
    // Another program holds the file the whole time this run waits for it.
    const ShellResult held = run_shell("cd '" + bbs + "' && { flock -s wwiv.ini sleep 2 & } && sleep 0.3 && '"
                                       CANDLYTE_BINARY_DIR "/candlyte-config' --yes /UNINSTALL 2>&1; echo \"rc=$?\"; wait");
    EXPECT_NE(held.out.find("Could not write wwiv.ini: another program is using it; its lines were not put back.\n"),
              std::string::npos)
        << held.out;
    EXPECT_NE(held.out.find("rc=1"), std::string::npos) << held.out;
    EXPECT_EQ(slurp(bbs + "/candlyte.und"), record);
    EXPECT_TRUE(exists(bbs + "/candlyte-logon.sh"));
    const ShellResult again = program(bbs, "--yes /UNINSTALL");
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_NE(slurp(bbs + "/wwiv.ini").find("= OLD.SH"), std::string::npos);
    EXPECT_FALSE(exists(bbs + "/candlyte.und"));
}

// Without --drive or CANDLYTE_DRIVE_C, a dosbox.conf in the BBS directory that mounts C:
// gives the DOS form, and says so.
TEST(ChainE2e, TheDriveMapOfTheSysopsDosBox) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.lister = true;
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    ASSERT_TRUE(write_file(bbs + "/dosbox.conf", "[cpu]\ncycles=max\n[autoexec]\nmount c \"" + tmp.path() + "\"\nc:\n"));
    const ShellResult r = program(bbs, "--yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\nDrive C: is " + tmp.path() + ", as DOSBox's " + bbs +
                         "/dosbox.conf mounts it; give --drive C=DIR to map it another way.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(slurp(bbs + "/CONFIG.DAT").find(std::string("C:\\BBS\\CANDLYTE.EXE L\0", 22)), std::string::npos);
    // A mapping given wins, and nothing is said of the file.
    const ShellResult given = program(bbs, "--drive C=" + tmp.path() + " --check");
    EXPECT_EQ(given.out.find("dosbox.conf"), std::string::npos) << given.out;
}

// dosemu2 runs the autoexec of the drive C: it boots from, the $_hdimage directory: an lredir
// there maps the BBS's drive.
TEST(ChainE2e, TheDriveMapOfTheSysopsDosemuFromTheDriveItBootsFrom) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS", home = tmp / "home", boot = tmp / "boot";
    DemoOptions o;
    o.gfiles_dir_text = "D:\\BBS\\GFILES\\";
    o.data_dir_text = "D:\\BBS\\DATA\\";
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home + "/.dosemu").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(boot.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(home + "/.dosemu/.dosemurc", "$_hdimage = \"" + boot + "\"\n"));
    ASSERT_TRUE(write_file(boot + "/fdppauto.bat", "@echo off\r\nlredir d: linux\\fs" + tmp.path() + "\r\n"));
    const ShellResult r = program(bbs, "--check", "", "env -u CANDLYTE_DRIVE_C -u CANDLYTE_DRIVE_D HOME='" + home + "'");
    EXPECT_NE(r.out.find("\nDrive D: is " + tmp.path() + ", as dosemu2's " + boot +
                         "/fdppauto.bat mounts it; give --drive D=DIR to map it another way.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ok   D:\\BBS\\DATA\\USER.LST, record 1\n"), std::string::npos) << r.out;
}

}  // namespace
#endif
