// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/session.h"
#include "driver/settings.h"
#include "driver/settings_stage.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "platform/host_names.h"
#include "tests/support/skip.h"

namespace {

// Runs the conversion of an old settings file into a section of the host's ini file and checks
// what is left on disk. A test writes the old file, mostly beside an ini with or without a
// section, starts the program or one of its stages, then compares the exit code, the exact output,
// the section lines and both files. A good file is converted and deleted before the editor opens;
// a refused or failed one leaves the old file and the ini byte for byte as they were. Tests that
// replace system calls, captures or PATH put them back before they check results.
std::string bad(const char* key, const char* requirement) {
    // Each message starts with a line end and closes with one, so several can be joined with + in
    // the order the program prints them. The requirement brings its own full stop: LIST_COLORS
    // with "a number between 0 and 9." gives one complete sentence.
    return std::string("\nCANDLYTE.CFG entry for ") + key + " must contain " + requirement + "\n";
}
// The line after the faults of a file that was not converted.
const char* const kNotConverted =
    "\nCANDLYTE.CFG was not converted and nothing was written: correct the entries named above in it (one value "
    "a line, in the old order), or delete it to start from the defaults.\n";

// Paths, colours 9 8 7 6 5 4 3, flags Y N Y N Y N (clear, pause, abort, save blank, show blank,
// user numbers).
const char* const kOnePerLine = "C:\\BBS\\ASCII\nC:\\BBS\\ANSI\nC:\\TODAY\n9\n8\n7\n6\n5\n4\n3\nY\nN\nY\nN\nY\nN\n";

// What the file above converts to: its values, and the defaults of what it has no field for.
std::vector<std::string> converted() {
    // The seven colour digits of the old file end up joined by commas in a single LIST_COLORS
    // line, and each Y or N is spelt out as Yes or No.
    return with_lines(default_lines(), {"ASCII_PATH          =C:\\BBS\\ASCII", "ANSI_PATH           =C:\\BBS\\ANSI",
                                        "TODAY_PATH          =C:\\TODAY", "CLEAR_SCREEN        =Yes",
                                        "PAUSE_SCREEN        =No", "ALLOW_ABORT         =Yes",
                                        "SAVE_BLANK_LISTS    =No", "SHOW_BLANK_LISTS    =Yes",
                                        "ADD_USER_NUMBERS    =No", "LIST_COLORS         =9,8,7,6,5,4,3"});
}

// Runs each test once per flavour, with the old file named in upper case for DOS and in lower case
// for native.
class LegacyTest : public BbsTest {
protected:
    std::string legacy_file() const { return dos() ? "CANDLYTE.CFG" : "candlyte.cfg"; }
    bool legacy_exists(const std::string& name) const { return access(name.c_str(), F_OK) == 0; }
};

// Every layout must give the same section. After the three paths a field is one character followed
// by one separator of any kind, so "9;8;7" and "9\n8\n7" read alike, and what follows the last
// flag is ignored.
TEST_P(LegacyTest, OnePerLineAndCommaFormsConvertAndTheFileGoes) {
    const struct {
        const char* name;
        std::string cfg;
    } cases[] = {
        {"one field a line", kOnePerLine},
        {"colours and flags on a line each", "C:\\BBS\\ASCII\nC:\\BBS\\ANSI\nC:\\TODAY\n9,8,7,6,5,4,3\nY,N,Y,N,Y,N\n"},
        {"no line end after the last field", "C:\\BBS\\ASCII\nC:\\BBS\\ANSI\nC:\\TODAY\n9,8,7,6,5,4,3\nY,N,Y,N,Y,N"},
        {"blank lines before the paths, any separators",
         "\n\n  C:\\BBS\\ASCII C:\\BBS\\ANSI\tC:\\TODAY 9;8;7;6;5;4;3;Y;N;Y;N;Y;N;trailing junk"},
        {"text after an end-of-file mark", std::string(kOnePerLine) + "\x1Anever read"},
    };
    for (const auto& c : cases) {
        // Without a section the ini holds only the host's own text, so the conversion has to add
        // the section as well as fill it.
        for (const bool section_exists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (section_exists ? ", section present" : ", no section yet"));
            if (section_exists)
                write_section(default_lines());
            else
                ASSERT_TRUE(write_file(ini_file(), host_ini_));
            ASSERT_TRUE(write_file(legacy_file(), text(c.cfg)));
            const StageRun r = run_program();
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.out, "");
            // A fatal assertion leaves the whole test, not just this case, so the values below are
            // compared only after an editor call.
            ASSERT_TRUE(r.editor_called);
            EXPECT_EQ(r.saved.ascii_path, "C:\\BBS\\ASCII");
            EXPECT_EQ(r.saved.today_path, "C:\\TODAY");
            // The old format has no field for these two, so they show that defaults fill the gaps.
            EXPECT_EQ(r.saved.header_style, 1);
            EXPECT_FALSE(r.saved.show_only_once);
            // The converted values count as saved already: the editor starts with no pending
            // change.
            EXPECT_EQ(r.saved, r.working);
            EXPECT_EQ(section_lines(), converted());
            EXPECT_FALSE(legacy_exists(legacy_file()));
            // The host's text before the section is kept.
            EXPECT_EQ(read(ini_file()).compare(0, host_ini_.size(), host_ini_), 0);
        }
    }
}

// All faults of a file are reported in one run, in the order of its fields: paths, colours, then
// flags. A fault in one field does not stop the reading of the next.
TEST_P(LegacyTest, RefusedFilesStayAndNothingIsWritten) {
    // Valid colours and flags, so that a case about paths can fail on its paths alone.
    const std::string tail = "9\n8\n7\n6\n5\n4\n3\nY\nN\nY\nN\nY\nN\n";
    const std::string long_word(100000, 'w');
    // Expected faults follow from reading one character and skipping one. In "3, 2, 5, 7, 1, 2, 1"
    // the colours become 3, blank, comma, 5, blank, comma, 1. The flags then get blank, comma, 1,
    // Y, blank, comma, so only SAVE_BLANK_LISTS, which lands on the Y, goes unreported. Flags are
    // matched in upper case only, and a field past the end of the file is a fault like any other.
    const struct {
        const char* name;
        std::string cfg;
        std::string out;
    } cases[] = {
        // Comma and blank: blanks and commas land in the colour fields and the flags shift. A
        // value with several wrong characters is said once.
        {"comma and blank between fields",
         "C:\\A\nC:\\B\nC:\\T\n3, 2, 5, 7, 1, 2, 1\nY, N, Y, N, Y, N\n",
         bad("LIST_COLORS", "a number between 0 and 9.") + bad("CLEAR_SCREEN", "a Yes or No.") +
             bad("PAUSE_SCREEN", "a Yes or No.") + bad("ALLOW_ABORT", "a Yes or No.") +
             bad("SHOW_BLANK_LISTS", "a Yes or No.") + bad("ADD_USER_NUMBERS", "a Yes or No.")},
        // A field missing: line ends land in the colours, which are read as '?', never raw.
        {"the Today options missing",
         "GFILES\nGFILES\n\nBD\nYes\nNo\nYes\nNo\nNo\nNo\nNo\n4\n3,2,5,7,1,2,1\n",
         bad("LIST_COLORS", "a number between 0 and 9.") + bad("PAUSE_SCREEN", "a Yes or No.") +
             bad("ALLOW_ABORT", "a Yes or No.") + bad("SHOW_BLANK_LISTS", "a Yes or No.") +
             bad("ADD_USER_NUMBERS", "a Yes or No.")},
        {"lower-case flags",
         "C:\\A\nC:\\B\nC:\\T\n9\n8\n7\n6\n5\n4\n3\ny\nN\nn\nN\nY\ny\n",
         bad("CLEAR_SCREEN", "a Yes or No.") + bad("ALLOW_ABORT", "a Yes or No.") +
             bad("ADD_USER_NUMBERS", "a Yes or No.")},
        {"a file that ends after the paths", "C:\\A\nC:\\B\nC:\\T\n",
         bad("LIST_COLORS", "a number between 0 and 9.") + bad("CLEAR_SCREEN", "a Yes or No.") +
             bad("PAUSE_SCREEN", "a Yes or No.") + bad("ALLOW_ABORT", "a Yes or No.") +
             bad("SAVE_BLANK_LISTS", "a Yes or No.") + bad("SHOW_BLANK_LISTS", "a Yes or No.") +
             bad("ADD_USER_NUMBERS", "a Yes or No.")},
        {"an empty file", "",
         bad("LIST_COLORS", "a number between 0 and 9.") + bad("CLEAR_SCREEN", "a Yes or No.") +
             bad("PAUSE_SCREEN", "a Yes or No.") + bad("ALLOW_ABORT", "a Yes or No.") +
             bad("SAVE_BLANK_LISTS", "a Yes or No.") + bad("SHOW_BLANK_LISTS", "a Yes or No.") +
             bad("ADD_USER_NUMBERS", "a Yes or No.")},
        {"the last flag missing", "C:\\A\nC:\\B\nC:\\T\n9\n8\n7\n6\n5\n4\n3\nY\nN\nY\nN\nY\n",
         bad("ADD_USER_NUMBERS", "a Yes or No.")},
        {"a path of 61 characters", "C:\\A\n" + std::string(61, 'b') + "\nC:\\T\n" + tail,
         "\nCANDLYTE.CFG entry for ANSI_PATH must contain a path of at most 60 characters.\n"},
        {"a path of 100000 characters", long_word + "\nC:\\B\nC:\\T\n" + tail,
         "\nCANDLYTE.CFG entry for ASCII_PATH must contain a path of at most 60 characters.\n"},
        // The paths are taken by the rule of the editor and --set: ones the lister can name.
        {"paths the DOS lister cannot name", "C:\\BBS\\LONGDIRECTORYNAME\n/srv/bbs/ansi\nC:\\A+B\n" + tail,
         "\nCANDLYTE.CFG entry for ASCII_PATH must contain a DOS path, relative or on a mapped drive, each part a DOS "
         "8.3 name: LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot.\n"
         "\nCANDLYTE.CFG entry for ANSI_PATH must contain a DOS path, relative or on a mapped drive, its parts separated "
         "by \"\\\" (map the drive this directory lies on with --drive or CANDLYTE_DRIVE_X).\n"
         "\nCANDLYTE.CFG entry for TODAY_PATH must contain a DOS path, relative or on a mapped drive, each part a DOS "
         "8.3 name: A+B holds \"+\", which DOS names cannot.\n"},
    };
    for (const auto& c : cases) {
        for (const bool section_exists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (section_exists ? ", section present" : ", no section yet"));
            if (section_exists)
                write_section(default_lines());
            else
                ASSERT_TRUE(write_file(ini_file(), host_ini_));
            // Taken after the section is set up, so the comparison at the end covers the host's
            // text and the section together.
            const std::string ini_before = read(ini_file());
            const std::string cfg = text(c.cfg);
            ASSERT_TRUE(write_file(legacy_file(), cfg));
            const StageRun r = run_program();
            EXPECT_EQ(r.code, 1);
            // The closing line comes once, after the last fault, however many there are.
            EXPECT_EQ(r.out, c.out + kNotConverted);
            EXPECT_FALSE(r.editor_called);
            EXPECT_EQ(read(legacy_file()), cfg);
            EXPECT_EQ(read(ini_file()), ini_before);
        }
    }
}

// A path the lister cannot name stops the conversion, yet --show says it as the file holds it.
TEST_P(LegacyTest, APathTheListerCannotNameIsShownAsTheFileHoldsIt) {
    ASSERT_TRUE(write_file(legacy_file(), text("C:\\BBS\\LONGDIRECTORYNAME\nC:\\BBS\\ANSI\nC:\\TODAY\n9,8,7,6,5,4,3\nY,N,Y,N,Y,N\n")));
    std::string messages, result;
    // Messages and results go to separate strings, because the value must appear in the result
    // while the complaint goes to the console. Both strings are locals, so the captures are
    // cleared before they go out of scope.
    platform::set_console_capture(&messages);
    platform::set_result_capture(&result);
    EXPECT_EQ(run_show(), 1);
    platform::set_result_capture(nullptr);
    platform::set_console_capture(nullptr);
    // The line end in the searched text proves that the path is shown to its last character and
    // not cut at 8 or 60.
    EXPECT_NE(result.find("ASCII_PATH=C:\\BBS\\LONGDIRECTORYNAME\n"), std::string::npos) << result;
    EXPECT_NE(messages.find("LONGDIRECTORYNAME is longer than 8 characters"), std::string::npos) << messages;
}

// The upper edge of the length rule: 60 characters pass, while the refused cases include one of
// 61.
TEST_P(LegacyTest, ShortPathIsTakenWholeAndSixtyCharactersFit) {
    // DOS names, so only the length is in question.
    std::string p60 = "C:";
    // 2 for "C:", 6 times 9 for a backslash and eight letters, and 4 for the last part make 60.
    // Every part stays within 8 characters.
    for (int i = 0; i < 6; ++i) p60 += "\\PPPPPPPP";
    p60 += "\\PPP";
    ASSERT_EQ(p60.size(), 60u);
    ASSERT_TRUE(write_file(legacy_file(), text(p60 + "\nC:\\BBS\\ANSI\nC:\\TODAY\n9,8,7,6,5,4,3\nY,N,Y,N,Y,N\n")));
    const StageRun r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.saved.ascii_path, p60);
    ASSERT_FALSE(section_lines().empty());
    EXPECT_EQ(section_lines()[0], "ASCII_PATH          =" + p60);
}

// As the old program had it: the conversion stores "$" as it is, and the next start, which
// reads it as the GFILES directory, writes that directory in its place.
// The old file's "$" list paths are the GFILES directory from the run that converts it on,
// as a section's are; the Today path has no "$" and keeps the text.
TEST_P(LegacyTest, DollarPathIsResolvedInTheRunThatConvertsIt) {
    // Written once, before the loop: the second run starts from the section the first one left,
    // and must arrive at the same values.
    ASSERT_TRUE(write_file(legacy_file(), text("$\n$\n$\n9,8,7,6,5,4,3\nY,N,Y,N,Y,N\n")));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const StageRun r = run_program();
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.saved.ascii_path, gfiles_path());
        EXPECT_EQ(r.saved.ansi_path, gfiles_path());
        EXPECT_EQ(r.saved.today_path, "$");
        const std::vector<std::string> lines = section_lines();
        // Stops before the indexing below if the section is short.
        ASSERT_EQ(lines.size(), kSettingCount);
        EXPECT_EQ(lines[0], "ASCII_PATH          =" + gfiles_path());
        EXPECT_EQ(lines[1], "ANSI_PATH           =" + gfiles_path());
        EXPECT_EQ(lines[2], "TODAY_PATH          =$");
    }
}

// The old file is also looked for along PATH when the working directory has none, and it is
// deleted where it was found.
TEST_P(LegacyTest, FileInAPathDirectoryIsConvertedAndDeletedThere) {
    ASSERT_EQ(mkdir("bin", 0777), 0);
    const std::string in_bin = "bin/" + legacy_file();
    ASSERT_TRUE(write_file(in_bin, text(kOnePerLine)));
    // Copied into a string because setenv may invalidate the pointer that getenv returns.
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string sep(1, platform::path_list_separator());
    // The missing directory comes first, so the search has to pass over an entry that does not
    // exist before it reaches bin.
    setenv("PATH", (dir_.path() + "/nowhere" + sep + dir_.path() + "/bin" + sep + old).c_str(), 1);
    const StageRun r = run_program();
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(section_lines(), converted());
    EXPECT_FALSE(legacy_exists(in_bin));
}

TEST_P(LegacyTest, FileThatCannotBeOpenedIsReportedAndKept) {
    write_section(default_lines());
    const std::string ini_before = read(ini_file());
    const std::string cfg = text(kOnePerLine);
    ASSERT_TRUE(write_file(legacy_file(), cfg));
    // Fails like the system call, with errno set before -1 is returned; the message takes
    // "permission denied" from it. The match ignores case to cover both flavours' names, and other
    // paths go to the real open.
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "candlyte.cfg") != nullptr) {
            errno = EACCES;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    const StageRun r = run_program();
    platform::reset_os();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCould not open CANDLYTE.CFG to convert it: permission denied.\n");
    EXPECT_FALSE(r.editor_called);
    EXPECT_EQ(read(legacy_file()), cfg);
    EXPECT_EQ(read(ini_file()), ini_before);
}

// The old file may be deleted only once the converted section is safely written, so a failed save
// must leave both files alone.
TEST_P(LegacyTest, FailedSaveOfTheConvertedSectionKeepsTheFile) {
    write_section(default_lines());
    const std::string ini_before = read(ini_file());
    const std::string cfg = text(kOnePerLine);
    ASSERT_TRUE(write_file(legacy_file(), cfg));

    // Loaded before open is replaced, so this step is not affected by the failure set up below.
    HostConfig config;
    ASSERT_TRUE(open_host_config(O_RDONLY, config));
    SettingsSession session;
    // The open that loads the section goes through; the save of the converted lines does not.
    static int writable_opens;
    // The counter is static so that the lambda can use it without a capture. It keeps its value
    // between the two flavours' runs, hence the reset.
    writable_opens = 0;
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        // The && chain counts only opens of the ini that can write: the first makes the count 1
        // and passes, the second makes it 2 and fails. Masking with O_ACCMODE keeps other flags,
        // such as O_CREAT, from being taken for write access.
        if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY && ++writable_opens > 1) {
            errno = EACCES;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    std::string out;
    platform::set_console_capture(&out);
    SettingFaults faults;
    // The stage is called directly so that the session can be examined afterwards. It returns
    // false with no faults, since the values were good and only the write failed.
    const bool ok = run_settings_stage(session, config, SettingsAccess::edit, faults);
    EXPECT_TRUE(faults.empty());
    // Ending the session reports failure too, but the exact output below allows for just one
    // message.
    const bool saved = end_session(session);
    platform::set_console_capture(nullptr);
    platform::reset_os();
    EXPECT_TRUE(session.legacy());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(saved);
    EXPECT_EQ(out, "\nCould not write " + session.section().path() + ": permission denied; the settings were not saved.\n");
    EXPECT_EQ(read(legacy_file()), cfg);
    EXPECT_EQ(read(ini_file()), ini_before);
}

// The flavour's name becomes part of each test's name, which tells the two runs apart in a report.
INSTANTIATE_TEST_SUITE_P(BothFlavours, LegacyTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

}  // namespace
