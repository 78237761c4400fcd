// SPDX-License-Identifier: Apache-2.0
// Finding the file, finding or creating the section, loading it, and the lookups.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/inifile/ini_support.h"
#include "tests/support/env_var.h"
#include "tests/support/skip.h"

namespace {

using namespace ini_test;

std::string cwd() {
    char buf[8192];
    return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

std::vector<std::string> entries_of(IniFile& ini) {
    std::vector<std::string> out;
    for (int i = 0; i < ini.entry_count(); ++i) out.emplace_back(ini.entry(i));
    return out;
}

std::vector<std::string> default_entries() { return {kDefaults, kDefaults + kDefaultCount}; }

using Open = IniTest;

TEST_F(Open, CurrentDirectoryWinsOverParentAndParentIsUsedAlone) {
    const std::string top = cwd();
    ASSERT_EQ(mkdir("BBS", 0777), 0);
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=parent\n"));
    ASSERT_EQ(chdir("BBS"), 0);

    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(ini.path(), shown_path(top + "/WWIV.INI"));
    EXPECT_EQ(ini.get("K"), "parent");
    ini.close();

    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=here\n"));
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(ini.path(), shown_path(top + "/BBS/WWIV.INI"));
    EXPECT_EQ(ini.get("K"), "here");
    ini.close();
    ASSERT_EQ(chdir(top.c_str()), 0);
}

// Only a regular file is the file: a FIFO in the parent (which would block a reader for ever)
// or a directory in the current directory is passed over at once, as if it were missing.
TEST_F(Open, WhatIsNotARegularFileIsPassedOver) {
    SKIP_ON_WINDOWS("there are no FIFOs in its file systems");
    alarm(20);
    const std::string top = cwd();
    ASSERT_EQ(mkdir("BBS", 0777), 0);
    ASSERT_EQ(mkfifo("WWIV.INI", 0644), 0);
    ASSERT_EQ(chdir("BBS"), 0);
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_EQ(ini.path(), top + "/BBS/WWIV.INI");
    ini.close();
    ASSERT_EQ(unlink("WWIV.INI"), 0);
    ASSERT_EQ(mkdir("WWIV.INI", 0777), 0);
    const IniOpened opened = ini.open("WWIV.INI", "Candlyte", kDefaults);
    EXPECT_EQ(opened, IniOpen::failed);
    EXPECT_EQ(opened.problem.what, IniProblem::What::create);
    EXPECT_EQ(opened.problem.error, EEXIST);
    ini.close();
    ASSERT_EQ(chdir(top.c_str()), 0);
    alarm(0);
}

TEST_F(Open, DosPathsOnAMappedDriveWithoutADoubledRootBackslash) {
    EnvVar drive("CANDLYTE_DRIVE_C", cwd());
    ASSERT_EQ(mkdir("BBS", 0777), 0);
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n"));
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);  // in the root
    EXPECT_EQ(ini.path(), "C:\\WWIV.INI");
    ini.close();

    ASSERT_EQ(chdir("BBS"), 0);
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);  // the root as parent
    EXPECT_EQ(ini.path(), "C:\\WWIV.INI");
    ini.close();

    EXPECT_EQ(ini.open("NEW.INI", "Candlyte", kDefaults), IniOpen::created);  // created here
    EXPECT_EQ(ini.path(), "C:\\BBS\\NEW.INI");
    EXPECT_TRUE(exists("NEW.INI"));
    ini.close();
    ASSERT_EQ(chdir(".."), 0);
    unlink("WWIV.INI");
    EXPECT_EQ(ini.open("ROOT.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_EQ(ini.path(), "C:\\ROOT.INI");
    ini.close();
}

TEST_F(Open, DirectoryPathsOfAnyLength) {
    SKIP_ON_WINDOWS("paths past 260 characters need the long-path form there");
    std::string deep;
    for (int i = 0; i < 6; ++i) {
        const std::string part(60, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(part.c_str(), 0777), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
    }
    deep = cwd();
    ASSERT_GT(deep.size(), 360u);
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_EQ(ini.path(), deep + "/WWIV.INI");
    ini.close();
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(entries_of(ini), default_entries());
    ini.close();
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
}

TEST_F(Open, NoFileAnywhereCreatesOneWithCommentsAndDefaults) {
    EnvVar tz("TZ", "UTC");
    tzset();
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_EQ(entries_of(ini), default_entries());
    EXPECT_EQ(ini.section(), "Candlyte");
    EXPECT_EQ(slurp("WWIV.INI"),
              "; WWIV.INI created on Thu Jul  1 00:00:00 1993\n"
              "; by Tallowmere's class IniFile 1.5\n"
              "\n[Candlyte]\n" +
                  default_block("\n"));
    EXPECT_TRUE(ini.close());
    tzset();
}

TEST_F(Open, MissingSectionIsAppendedInTheFilesOwnLineEnds) {
    struct Case {
        const char* name;
        std::string before;
        std::string eol;
    };
    const Case cases[] = {
        {"lf", "[OTHER]\nA=1\n", "\n"},
        {"crlf", "[OTHER]\r\nA=1\r\n", "\r\n"},
        {"empty file", "", "\n"},
        {"no line end at the end", "[OTHER]\nA=1", "\n"},
        // Not headers of ours: a name that only begins like it, and a bracket that does not
        // begin the line.
        {"longer name", "[CandlyteOld]\nK=1\n", "\n"},
        {"blank before the bracket", " [Candlyte]\nK=1\n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", c.before));
        IniFile ini;
        EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
        EXPECT_EQ(entries_of(ini), default_entries());
        EXPECT_EQ(slurp("WWIV.INI"), c.before + c.eol + "[Candlyte]" + c.eol + default_block(c.eol));
        EXPECT_TRUE(ini.close());
    }
}

TEST_F(Open, HeaderIsFoundWithoutRegardToCase) {
    for (const char* text : {"[candlyte]\nK=1\n", "[CANDLYTE]\r\nK=1\r\n", "[X]\n[CandLyte]\nK=1\n[Y]\nZ=2\n"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(write_file("WWIV.INI", text));
        IniFile ini;
        EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(entries_of(ini), std::vector<std::string>{"K=1"});
        EXPECT_EQ(slurp("WWIV.INI"), text);  // found: nothing written
        ini.close();
    }
}

TEST_F(Open, WhatLoadingTakesAsEntries) {
    const std::string long_line = std::string(300, 'L');
    std::string text = "[Candlyte]\n; comment\n\nx\nK=1\nbare line\n" + long_line + "\n  =blank key\r\nLAST=9";
    ASSERT_TRUE(write_file("WWIV.INI", "[A]\nB=2\n" + text));
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    // Comments and lines of 0 or 1 characters are not entries; a 300-character line is one
    // entry; the section runs to the end of the file.
    EXPECT_EQ(entries_of(ini),
              (std::vector<std::string>{"x", "K=1", "bare line", long_line, "  =blank key", "LAST=9"}));
    ini.close();

    std::string many = "[Candlyte]\n";
    for (int i = 0; i < 35; ++i) many += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    ASSERT_TRUE(write_file("WWIV.INI", many + "[NEXT]\nN=1\n"));
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(entries_of(ini).size(), 30u);
    EXPECT_EQ(ini.entry(29), "K29=29");
    EXPECT_EQ(ini.get("K30"), "");
    ini.close();

    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n[NEXT]\nN=1\n"));
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(entries_of(ini), std::vector<std::string>{"K=1"});  // stops at the next header
    ini.close();
}

TEST_F(Open, SectionNameIsKeptToTwentyNineCharacters) {
    const std::string name(40, 'S');
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", name.c_str(), kDefaults), IniOpen::created);
    EXPECT_EQ(std::string(ini.section()), name.substr(0, 29));
    ini.set("NEW=1");
    EXPECT_TRUE(ini.close());
    // The save finds the header it was opened with: one section, holding the new line.
    EXPECT_EQ(ini.open("WWIV.INI", name.c_str(), kDefaults), IniOpen::found);
    EXPECT_EQ(ini.get("NEW"), "1");
    ini.close();
    const std::string text = slurp("WWIV.INI");
    EXPECT_EQ(text.find("[" + name + "]"), text.rfind("[" + name + "]"));
}

// The file is closed by the time open() reports a created section: an exclusive lock is
// free, and the default lines are the entries.
TEST_F(Open, CreatedSectionIsLoadedWithTheFileClosed) {
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    const int fd = ::open(ini.path().c_str(), O_RDWR);
    EXPECT_TRUE(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(ini.entry_count(), kDefaultCount);
    EXPECT_EQ(ini.entry(12), kDefaults[12]);
    ini.close();
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.close();
    // Without default lines the section is created empty.
    EXPECT_EQ(ini.open("WWIV.INI", "Other", nullptr), IniOpen::created);
    EXPECT_EQ(ini.entry_count(), 0);
    ini.close();
    EXPECT_EQ(slurp("WWIV.INI").substr(slurp("WWIV.INI").size() - 9), "\n[Other]\n");
}

// Both probes fail because another process holds the file past the retries: the create
// step must not empty the file, which is there after all.
TEST_F(Open, HeldFileIsNeverRecreated) {
    const std::string text = "[Candlyte]\nK=1\n";
    ASSERT_TRUE(write_file("WWIV.INI", text));
    platform::os().flock = [](int fd, int op) {
        if ((op & (LOCK_SH | LOCK_EX)) != 0) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return platform::real_os().flock(fd, op);
    };
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::failed);
    platform::reset_os();
    EXPECT_EQ(slurp("WWIV.INI"), text);
    EXPECT_EQ(ini.entry_count(), 0);
    EXPECT_TRUE(ini.close());
}

TEST_F(Open, UnreadableFileOrDirectoryFails) {
    SKIP_ON_WINDOWS("files and directories have no permission bits to take away");
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n"));
    ASSERT_EQ(chmod("WWIV.INI", 0444), 0);
    IniFile ini;
    if (geteuid() != 0) {
        EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::failed);  // found, but not writable
        ini.close();
    }
    platform::os().getcwd = [](char*, size_t) -> char* {
        errno = EIO;
        return nullptr;
    };
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::failed);
    platform::reset_os();
    ini.close();
}

using Lookup = IniTest;

class Loaded : public IniTest {
protected:
    void load(const std::string& section_lines) {
        ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\n" + section_lines));
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    }
    void TearDown() override { ini.close(); }
    IniFile ini;
};

TEST_F(Loaded, FindKeyTable) {
    load("CLEAR_SCREEN_X=1\nCLEAR_SCREEN\nclear_screen \t =No\nCLEAR_SCREEN        =Yes\n KEY=lead\n");
    struct Case {
        const char* key;
        int slot;
    } const cases[] = {
        {"CLEAR_SCREEN", 2},           // not _X (no blank before "="), not the bare key
        {"Clear_Screen   ", 2},        // trailing blanks of the key do not count
        {"CLEAR_SCREEN=whatever", 2},  // a whole line: only the part before "=" counts
        {"CLEAR_SCREEN_X", 0},
        {"CLEAR", -1},
        {"KEY", -1},  // leading blanks take part
        {" KEY", 4},
        {"MISSING", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.find_key(c.key), c.slot);
    }
}

TEST_F(Loaded, GetValuesAndDefaults) {
    load("HEADER_STYLE        =   11\nTABBED=\tx \nEMPTY=\nDUP=first\nDUP=second\n");
    EXPECT_EQ(ini.get("HEADER_STYLE"), "11");
    EXPECT_EQ(ini.get("header_style", "dflt"), "11");
    EXPECT_EQ(ini.get("TABBED"), "\tx ");  // a tab stays, trailing blanks too
    EXPECT_EQ(ini.get("EMPTY", "dflt"), "");       // found, though empty
    EXPECT_EQ(ini.get("NOPE", "dflt"), "dflt");
    EXPECT_EQ(ini.get("NOPE", ""), "");
    EXPECT_EQ(ini.get("NOPE"), "");
    EXPECT_EQ(ini.get("DUP"), "first");
    EXPECT_EQ(ini.entry(3), "DUP=first");
    EXPECT_EQ(ini.entry(5), "");
    EXPECT_EQ(ini.entry(-1), "");
    EXPECT_EQ(ini.entry(30), "");
}

TEST_F(Loaded, TruthValues) {
    load("A=Yes\nB=yes\nC=1\nD=True\nE=No\nF=0\nG=False\nH=X\nI=\nJ=  y\n");
    struct Case {
        const char* key;
        int t, f;
    } const cases[] = {{"A", 1, 0}, {"B", 1, 0}, {"C", 1, 0}, {"D", 1, 0}, {"E", 0, 1}, {"F", 0, 1},
                       {"G", 0, 1}, {"H", 0, 0}, {"I", 0, 0}, {"J", 1, 0}, {"MISSING", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.is_true(c.key), c.t);
        EXPECT_EQ(ini.is_false(c.key), c.f);
    }
}

TEST_F(Loaded, SetReplacesAddsAndRefusesWhenFull) {
    load("HEADER_STYLE        =1\nDUP=a\nDUP=b\n");
    EXPECT_EQ(ini.set("HEADER_STYLE        =1"), 1);  // identical: not a change
    EXPECT_EQ(ini.dirty(), 0);
    EXPECT_EQ(ini.set("header_style=3"), 1);  // replaces in place
    EXPECT_EQ(ini.dirty(), 1);
    EXPECT_EQ(ini.entry(0), "header_style=3");
    EXPECT_EQ(ini.set("DUP = c"), 1);  // only the first of two sees it
    EXPECT_EQ(ini.entry(1), "DUP = c");
    EXPECT_EQ(ini.entry(2), "DUP=b");
    EXPECT_EQ(ini.set("NEW=1"), 1);  // after the others
    EXPECT_EQ(ini.entry(3), "NEW=1");
    EXPECT_EQ(ini.set(ini.entry(3)), 1);  // a line that is the stored text itself
    EXPECT_EQ(ini.entry(3), "NEW=1");
    for (int i = 4; i < 30; ++i) EXPECT_EQ(ini.set(("K" + std::to_string(i) + "=1").c_str()), 1);
    EXPECT_EQ(ini.set("ONE_TOO_MANY=1"), 0);
    EXPECT_EQ(ini.find_key("ONE_TOO_MANY"), -1);
    EXPECT_EQ(ini.set("K29=2"), 1);  // a full section still takes replacements
}

TEST_F(Loaded, LongLinesAndKeysAreHandedOutWhole) {
    load("K=1\n");
    const std::string long_key(300, 'k');
    const std::string long_value(500, 'v');
    EXPECT_EQ(ini.set(("LONG=" + long_value).c_str()), 1);
    EXPECT_EQ(ini.get("LONG"), long_value);
    EXPECT_EQ(ini.entry(1), "LONG=" + long_value);
    EXPECT_EQ(ini.get("NOPE", long_value), long_value);
    EXPECT_EQ(ini.set((long_key + "=x").c_str()), 1);
    EXPECT_EQ(ini.find_key((long_key + "=x").c_str()), -1);  // a key past the lookup's 99 characters
    EXPECT_EQ(ini.find_key(long_key.substr(0, 99).c_str()), -1);
    EXPECT_EQ(ini.find_key(std::string(98, 'k').c_str()), -1);
    EXPECT_EQ(ini.find_key("K"), 0);
}

}  // namespace
