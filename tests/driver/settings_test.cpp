// SPDX-License-Identifier: Apache-2.0
#include "driver/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/legacy_cfg.h"
#include "driver/session.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "tests/support/env_var.h"
#include "tests/support/skip.h"

namespace {

// A directory name as the tree spells it, in the upper case --set gives paths.
std::string dos_mode_upper(std::string s) {
    // toupper is defined for unsigned char values and EOF only; where char is signed, a byte
    // beyond ASCII would reach it as a negative number without the inner cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Builds the exact text of one fault, line breaks included: bad("HEADER_STYLE", kStyle) ends in
// "must contain a number between 1 and 11." and a line feed. The requirement brings its own full
// stop, and several results joined with + are the expected output of a run with several faults.
std::string bad(const char* key, const char* requirement) {
    return std::string("\nWWIV.INI entry for ") + key + " must contain " + requirement + "\n";
}
const char* const kYesNo = "a Yes or No.";
const char* const kColour = "a number between 0 and 9.";
const char* const kToday = "a letter from B,D,H,I,R,S.";
const char* const kStyle = "a number between 1 and 11.";
const char* const kPath60 = "a path of at most 60 characters.";

std::string colors_of(const ListerSettings& s) { return s.list_colors; }
// Packs the seven switches into one string, so that a test compares them at once: "YYYNNNN" is
// clear, pause and abort on and the rest off. The order is that of the default lines, not the
// order in which faults are reported, where SHOW_ONLY_ONCE comes after ADD_USER_NUMBERS.
std::string flags_of(const ListerSettings& s) {
    std::string out;
    for (bool f : {s.clear_screen, s.pause_screen, s.allow_abort, s.show_only_once, s.save_blank_lists,
                   s.show_blank_lists, s.add_user_numbers})
        out += f ? 'Y' : 'N';
    return out;
}

using SettingsStageTest = BbsTest;

// A run with /INSTALL that could install (a lister here, drive C mapped to this directory):
// invalid settings end it before anything is installed or written.
struct InstallRun {
    // The drive is mapped to whatever directory is current at this moment, so create the object
    // only once the demo tree is in place. The checks use EXPECT because a constructor cannot hold
    // an ASSERT, which returns from its function.
    InstallRun() : drive("CANDLYTE_DRIVE_C", platform::current_dir_host().c_str()) {
        EXPECT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
        options.install = true;
    }
    EnvVar drive;
    RunOptions options;
};

// Starts from the two states without a section of ours: the demo's WWIV.INI as the host has it,
// then no file at all. Both must load the same defaults and leave the same lines behind.
TEST_P(SettingsStageTest, FreshSectionLoadsTheDefaultsAndWritesTheGfilesPathBack) {
    for (const bool ini_exists : {true, false}) {
        SCOPED_TRACE(ini_exists ? "section appended" : "file created");
        if (!ini_exists) {
            // The first pass left a section in the file, so without this the second pass would
            // load that section instead of creating one.
            ASSERT_EQ(unlink(ini_file().c_str()), 0);
        }
        const StageRun r = run_program();
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(r.editor_called);
        EXPECT_EQ(r.saved.ascii_path, gfiles_path());
        EXPECT_EQ(r.saved.ansi_path, gfiles_path());
        EXPECT_EQ(r.saved.today_path, "");
        EXPECT_EQ(r.saved.today_opts, "");
        EXPECT_EQ(flags_of(r.saved), "YYYNNNN");
        EXPECT_EQ(r.saved.header_style, 1);
        EXPECT_EQ(colors_of(r.saved), "3257121");
        // Straight after loading nothing has been edited, so the stored and the working copy must
        // agree.
        EXPECT_EQ(r.saved, r.working);
        // A file the program creates gets the name the host opens: wwiv.ini on a native tree.
        // The run closes the section, which writes the directory "$" stands for in its place.
        EXPECT_EQ(section_lines(ini_file()), written_lines());
        // The second pass has no host text to look for, since its file was made by the program.
        if (ini_exists) {
            // The host's own text before the section is kept.
            EXPECT_EQ(read(ini_file()).compare(0, host_ini_.size(), host_ini_), 0);
        }
    }
}

// One section and what loading it must give. The expected output also picks the branch of the
// test: when it is empty, the check runs on the loaded values; otherwise the run must report
// exactly these faults and check stays unset.
struct LoadCase {
    const char* name;
    std::vector<std::string> overrides;
    std::string out;  // "" for a clean load
    std::function<void(const ListerSettings&)> check;
};

TEST_P(SettingsStageTest, SectionValues) {
    // The longest path that a line may hold and the shortest one that is refused, at a limit of 60
    // characters.
    const std::string p60(60, 'p'), p61(61, 'q');
    const LoadCase cases[] = {
        {"semicolons between the colours",
         {"LIST_COLORS         =1;2;3;4;5;6;7"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(colors_of(s), "1234567"); }},
        // A value with several wrong characters is one fault, said once.
        {"letters in two colour positions", {"LIST_COLORS         =1,A,3,4,5,B,7"}, bad("LIST_COLORS", kColour), {}},
        {"a short colour value gives the defaults",
         {"LIST_COLORS         =9,9,9"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(colors_of(s), "3257121"); }},
        {"a 14-character colour value gives the defaults",
         {"LIST_COLORS         =9,9,9,9,9,9,9,"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(colors_of(s), "3257121"); }},
        {"a missing colour key gives the defaults",
         {"LIST_COLORS"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(colors_of(s), "3257121"); }},
        {"lower-case Today options", {"TODAY_OPTS          =bd"}, bad("TODAY_OPTS", kToday), {}},
        {"a repeated Today option",
         {"TODAY_OPTS          =BBD"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(s.today_opts, "BBD"); }},
        {"nine Today options fill the field",
         {"TODAY_OPTS          =BDHIRSBDH"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(s.today_opts, "BDHIRSBDH"); }},
        {"ten Today options are refused, not cut",
         {"TODAY_OPTS          =BDHIRSBDHI"},
         bad("TODAY_OPTS", "at most 9 letters from B,D,H,I,R,S."),
         {}},
        {"yes/no by first character",
         {"CLEAR_SCREEN        =true", "PAUSE_SCREEN        =1", "ALLOW_ABORT         =yes",
          "SHOW_ONLY_ONCE      =0", "SAVE_BLANK_LISTS    =False", "SHOW_BLANK_LISTS    =T",
          "ADD_USER_NUMBERS    =nope"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(flags_of(s), "YYYNNYN"); }},
        {"yes/no neither true nor false, or missing",
         {"CLEAR_SCREEN        =X", "SHOW_ONLY_ONCE      =", "SAVE_BLANK_LISTS"},
         bad("CLEAR_SCREEN", kYesNo) + bad("SAVE_BLANK_LISTS", kYesNo) + bad("SHOW_ONLY_ONCE", kYesNo),
         {}},
        {"header style 11", {"HEADER_STYLE        =11"}, "", [](const ListerSettings& s) { EXPECT_EQ(s.header_style, 11); }},
        {"header style after white space, with letters after it",
         {"HEADER_STYLE        =\t3abc"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(s.header_style, 3); }},
        {"header style with a plus sign", {"HEADER_STYLE        =+5"}, "", [](const ListerSettings& s) { EXPECT_EQ(s.header_style, 5); }},
        {"header style 12", {"HEADER_STYLE        =12"}, bad("HEADER_STYLE", kStyle), {}},
        {"header style 0", {"HEADER_STYLE        =0"}, bad("HEADER_STYLE", kStyle), {}},
        {"header style -1", {"HEADER_STYLE        =-1"}, bad("HEADER_STYLE", kStyle), {}},
        {"header style without digits", {"HEADER_STYLE        =abc"}, bad("HEADER_STYLE", kStyle), {}},
        {"missing header style", {"HEADER_STYLE"}, bad("HEADER_STYLE", kStyle), {}},
        {"header style that would wrap round into the range", {"HEADER_STYLE        =65537"}, bad("HEADER_STYLE", kStyle), {}},
        {"\"$\" is replaced whole; not in the Today path",
         {"ASCII_PATH          =$\\WHATEVER\\X", "ANSI_PATH           =D:\\ANSI", "TODAY_PATH          =$"},
         "",
         [&](const ListerSettings& s) {
             // The whole value "$\WHATEVER\X" gives way to the directory, not just its first
             // character. TODAY_PATH has no such substitution and keeps the "$" as plain text.
             EXPECT_EQ(s.ascii_path, gfiles_path());
             EXPECT_EQ(s.ansi_path, "D:\\ANSI");
             EXPECT_EQ(s.today_path, "$");
         }},
        {"a path of 60 characters",
         {"ASCII_PATH          =" + p60, "TODAY_PATH          =" + p60},
         "",
         [&](const ListerSettings& s) {
             EXPECT_EQ(s.ascii_path, p60);
             EXPECT_EQ(s.today_path, p60);
         }},
        {"paths of 61 and 150 characters are refused, not cut",
         {"ANSI_PATH           =" + p61, "TODAY_PATH          =" + std::string(150, 'z')},
         bad("ANSI_PATH", kPath60) + bad("TODAY_PATH", kPath60),
         {}},
        {"every check runs, in order",
         {"ASCII_PATH          =" + p61, "LIST_COLORS         =x,2,3,4,5,6,y", "TODAY_OPTS          =Bq",
          "CLEAR_SCREEN        =?", "PAUSE_SCREEN        =?", "ALLOW_ABORT         =?", "SHOW_ONLY_ONCE      =?",
          "SAVE_BLANK_LISTS    =?", "SHOW_BLANK_LISTS    =?", "ADD_USER_NUMBERS    =?", "HEADER_STYLE        =99"},
         bad("ASCII_PATH", kPath60) + bad("LIST_COLORS", kColour) +
             bad("TODAY_OPTS", kToday) + bad("CLEAR_SCREEN", kYesNo) + bad("PAUSE_SCREEN", kYesNo) +
             bad("ALLOW_ABORT", kYesNo) + bad("SAVE_BLANK_LISTS", kYesNo) + bad("SHOW_BLANK_LISTS", kYesNo) +
             bad("ADD_USER_NUMBERS", kYesNo) + bad("SHOW_ONLY_ONCE", kYesNo) + bad("HEADER_STYLE", kStyle),
         {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the thirteen default lines, so an override of one case
        // cannot reach the next, and a fault can only come from the lines that the case names.
        write_section(with_lines(default_lines(), c.overrides));
        // Read between writing and running, because a run that closes the section may put the
        // GFILES directory in place of "$" and so change the file.
        const std::string before = read(ini_file());
        const StageRun r = run_program();
        EXPECT_EQ(r.out, c.out);
        if (c.out.empty()) {
            EXPECT_EQ(r.code, 0);
            ASSERT_TRUE(r.editor_called);
            // Calling an empty std::function would throw, so a case may leave its check out.
            if (c.check) c.check(r.saved);
            EXPECT_EQ(r.saved, r.working);
        } else {
            // The editor opens on the invalid values, to correct them.
            EXPECT_EQ(r.code, 0);
            EXPECT_TRUE(r.editor_called);
            // The faults handed to the editor, turned into text, must equal what the console
            // showed: both callers see the same records in the same order.
            EXPECT_EQ(fault_lines(r.faults), c.out);
            // /INSTALL installs nothing on them, and writes nothing: the "$" substitution
            // of this run is not kept either.
            write_section(with_lines(default_lines(), c.overrides));
            // The section was written afresh just before, since the run above closed it and may
            // have changed it. The same lines give the same bytes, so the copy taken before the
            // first run still serves for the comparison below.
            const InstallRun run;
            const StageRun install = run_program(run.options);
            // The same faults that open the editor in a plain run end an /INSTALL run with code 1,
            // before the editor is reached.
            EXPECT_EQ(install.code, 1);
            EXPECT_FALSE(install.editor_called);
            EXPECT_EQ(install.out, c.out);
            EXPECT_EQ(read(ini_file()), before);
        }
    }
}

TEST_P(SettingsStageTest, GfilesDirectoryLongerThanAStoredPathIsRefused) {
    const std::string sep = dos() ? "\\" : "/";
    // Sixty characters of DOS names fit a stored line, and are written in place of "$".
    std::string fits = "GGGGGGGG";
    // Eight characters, then five parts of a separator and eight more, make 53; the last part adds
    // seven and brings the path to exactly 60, with no part longer than a DOS name allows.
    for (int i = 0; i < 5; ++i) fits += "\\GGGGGGGG";
    fits += "\\GGGGGG";
    ASSERT_EQ(fits.size(), 60u);
    // The separator is stored in CONFIG.DAT but is not part of what "$" stands for, so it does not
    // count towards the 60. The zero byte ends the text here, whatever the former path left behind
    // it.
    patch_config(HostConfig::gfiles_dir_offset, fits + sep + std::string(1, '\0'));
    write_section(default_lines());
    StageRun r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.saved.ascii_path, fits);
    EXPECT_EQ(section_lines()[0], "ASCII_PATH          =" + fits);

    // One more character makes 61. The last part is then seven long and still a valid DOS name, so
    // the length alone is at fault.
    const std::string too_long = fits + "G";
    patch_config(HostConfig::gfiles_dir_offset, too_long + sep + std::string(1, '\0'));
    // ANSI_PATH also defaults to "$" and would add a second fault; with a path of its own, only
    // ASCII_PATH depends on the long directory.
    write_section(with_lines(default_lines(), {"ANSI_PATH           =A:\\"}));
    const std::string before = read(ini_file());
    {
        // The inner block ends the life of the InstallRun, and with it of its drive variable,
        // before the results are checked; r is declared outside so that it outlasts the block.
        const InstallRun run;
        r = run_program(run.options);
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, bad("ASCII_PATH",
                         "a path of at most 60 characters. The GFILES directory of CONFIG.DAT that \"$\" stands "
                         "for is longer."));
    EXPECT_EQ(read(ini_file()), before);
}

// "$" stays in the file where the directory it stands for is no text the lister could use
// in its place; loading still reads it as that directory, and the next run tries again.
TEST_P(SettingsStageTest, DollarStaysWhereItsDirectoryCannotBeWrittenBack) {
    const struct {
        const char* name;
        std::string gfiles;  // CONFIG.DAT's text, without its separator
    } cases[] = {
        {"empty", ""},
        {"a part longer than a DOS name", "GFILESDIRECTORY"},
        {"a Linux path", "/srv/bbs/gfiles"},
    };
    const std::string sep = dos() ? "\\" : "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty directory gets no separator either, since a lone separator would name the root.
        // Only the zero byte is patched in then, which makes the stored text empty.
        patch_config(HostConfig::gfiles_dir_offset, c.gfiles + (c.gfiles.empty() ? "" : sep) + std::string(1, '\0'));
        write_section(default_lines());
        const StageRun r = run_program();
        EXPECT_EQ(r.code, 0) << r.out;
        // Loading and writing back are separate here: the setting holds the directory from
        // CONFIG.DAT, while the check after this one finds the "$" lines unchanged in the file.
        EXPECT_EQ(r.saved.ascii_path, c.gfiles);
        EXPECT_EQ(section_lines(), default_lines());
    }
}

TEST_P(SettingsStageTest, StoringWritesTheExactLinesBack) {
    // The lines are out of the default order and spelled loosely: a key in small letters without
    // padding, semicolons between colours, "true", "0", "y" and "1" as switches, blanks before the
    // 7. TODAY_PATH is left out, to see where a missing key goes.
    write_section({"; kept comment", "list_colors=1;2;3;4;5;6;7", "CLEAR_SCREEN        =true",
                   "PAUSE_SCREEN        =0", "ALLOW_ABORT=y", "SHOW_ONLY_ONCE      =No", "SAVE_BLANK_LISTS    =No",
                   "SHOW_BLANK_LISTS    =No", "ADD_USER_NUMBERS    =1", "HEADER_STYLE        =   7",
                   "ASCII_PATH          =C:\\BBS\\ASC", "ANSI_PATH           =$", "TODAY_OPTS          =SB"});
    RunOptions o;
    // Saves from inside the editor callback, while the session is still open; run_program calls
    // finish() only after this returns.
    o.in_editor = [](SettingsSession& session) { EXPECT_TRUE(session.save_all()); };
    const StageRun r = run_program(o);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    // Known keys are rewritten where they stand and take their standard spelling, the comment line
    // keeps its place, and the missing TODAY_PATH is added at the end with an empty value.
    // ANSI_PATH holds the directory and no longer the "$".
    EXPECT_EQ(section_lines(), (std::vector<std::string>{
                                   "; kept comment",
                                   "LIST_COLORS         =1,2,3,4,5,6,7",
                                   "CLEAR_SCREEN        =Yes",
                                   "PAUSE_SCREEN        =No",
                                   "ALLOW_ABORT         =Yes",
                                   "SHOW_ONLY_ONCE      =No",
                                   "SAVE_BLANK_LISTS    =No",
                                   "SHOW_BLANK_LISTS    =No",
                                   "ADD_USER_NUMBERS    =Yes",
                                   "HEADER_STYLE        =7",
                                   "ASCII_PATH          =C:\\BBS\\ASC",
                                   "ANSI_PATH           =" + gfiles_path(),
                                   "TODAY_OPTS          =SB",
                                   "TODAY_PATH          =",
                               }));
}

// The file cannot be opened at all: one line says so, not one for every setting.
TEST_P(SettingsStageTest, SectionThatCannotBeOpenedIsSaidSoOnce) {
    write_section(default_lines());
    const std::string before = read(ini_file());
    // Fails only for paths that contain the ini file's name, in whatever letter case, and passes
    // the others on. It must call real_os() for that: os().open is this very function by now and
    // would call itself without end. ENOENT is what the message below turns into words.
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "wwiv.ini") != nullptr) {
            errno = ENOENT;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    const StageRun r = run_program();
    // The hook is taken out as soon as the run is over, so that the checks after it do not work
    // through an open that fails.
    platform::reset_os();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nWWIV.INI cannot be created: no such file or directory (" +
                         shown_path(platform::current_dir_dos() + "/" + shown_ini_file()) + ").\n");
    EXPECT_EQ(read(ini_file()), before);
}

// Runs each test of the suite once on a DOS tree and once on a native one; flavour_name supplies
// the "dos" or "native" at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(BothFlavours, SettingsStageTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

// A command of the command line run here, with what it printed.
struct CommandRun {
    int code = -1;
    std::string out;  // results
    std::string err;  // messages
};

// Keeps results and messages apart by capturing the two channels into different strings. Both
// captures point into the local r, so they are cleared before it is returned.
template <class F>
CommandRun command(F&& run) {
    CommandRun r;
    platform::set_console_capture(&r.err);
    platform::set_result_capture(&r.out);
    r.code = run();
    platform::set_result_capture(nullptr);
    platform::set_console_capture(nullptr);
    return r;
}

using SetCommandTest = BbsTest;

// A value with a line break would add lines of its own to the file, a [WWIV] section with a
// logon command among them; every control character is refused, nothing is written.
TEST_P(SetCommandTest, ValuesWithControlCharactersAreRefusedAndNothingIsWritten) {
    SKIP_ON_WINDOWS("its directories have control characters in their names, which Windows refuses");
    write_section(default_lines());
    // The directories really exist under these names, so that a refusal comes from the control
    // characters and not from a path that cannot be found. The whole text after the slash is one
    // directory name, line breaks included.
    ASSERT_EQ(mkdir((gfiles_path() + "/X\n[WWIV]\nLOGON_CMD=EVIL.EXE").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((gfiles_path() + "/T\tB").c_str(), 0755), 0);
    const std::string before = read(ini_file());
    const std::string path = bad("TODAY_PATH", "a path without line breaks or other control characters.");
    // Only the path cases expect the message about control characters. Each of the other kinds
    // answers with its own requirement, as it would for any other value that it cannot take.
    const struct {
        const char* key;
        std::string value;
        std::string err;
    } cases[] = {
        {"TODAY_PATH", "GFILES\\X\n[WWIV]\nLOGON_CMD=EVIL.EXE", path},
        {"TODAY_PATH", "GFILES\\T\tB", path},
        {"CLEAR_SCREEN", "Yes\n[WWIV]", bad("CLEAR_SCREEN", kYesNo)},
        {"HEADER_STYLE", "3\r", bad("HEADER_STYLE", kStyle)},
        {"LIST_COLORS", "1\n2,3,4,5,6,7", bad("LIST_COLORS", "seven numbers between 0 and 9, as 3,2,5,7,1,2,1.")},
        {"TODAY_OPTS", "B\x1b", bad("TODAY_OPTS", kToday)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const CommandRun r = command([&] { return run_set({{c.key, c.value}}); });
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        // Compares the whole file and not just our section, because a line break that got through
        // would add lines under another section's name.
        EXPECT_EQ(read(ini_file()), before);
    }
}

// A value given is a whole number in range, or letters all from the set: anything else is
// refused with the setting's message, said once however many of its characters are wrong.
TEST_P(SetCommandTest, ValuesThatAreNotWholeNumbersOrTheLettersAreRefusedOnce) {
    write_section(default_lines());
    const std::string before = read(ini_file());
    // Stricter than loading: a stored "3abc" or "+5" is read as 3 or 5, but "4x" and "+4" are
    // refused when given here. 65537 is 65536 + 1 and would become 1, a valid style, if it were
    // cut to 16 bits before the range check. "12345AB" has the right seven characters, so its
    // message is about the digits and not about the shape.
    const struct {
        const char* key;
        const char* value;
        std::string err;
    } refused[] = {
        {"HEADER_STYLE", "4x", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", "11abc", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", "+4", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", " 4", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", "", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", "-1", bad("HEADER_STYLE", kStyle)},
        {"HEADER_STYLE", "65537", bad("HEADER_STYLE", kStyle)},
        {"TODAY_OPTS", "BXQ", bad("TODAY_OPTS", kToday)},
        {"TODAY_OPTS", "bxq", bad("TODAY_OPTS", kToday)},
        {"LIST_COLORS", "12345AB", bad("LIST_COLORS", "a number between 0 and 9.")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const CommandRun r = command([&] { return run_set({{c.key, c.value}}); });
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read(ini_file()), before);
    }
    // Letters in small capitals are the same choices; they are stored as the checklist writes them.
    const CommandRun r = command([] { return run_set({{"HEADER_STYLE", "011"}, {"TODAY_OPTS", "bdH"}}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // The comparison starts from written_lines(), not default_lines(), because a successful --set
    // also writes the GFILES directory in place of "$".
    EXPECT_EQ(section_lines(), with_lines(written_lines(), {"HEADER_STYLE        =11", "TODAY_OPTS          =BDH"}));
}

// An old settings file or a section holding such a path is refused where it is read.
TEST_P(SetCommandTest, StoredPathsWithControlCharactersAreRefused) {
    write_section(with_lines(default_lines(), {"TODAY_PATH          =GFILES\x1b[2J"}));
    StageRun r;
    {
        // Run as an installation, since a plain run would go on to open the editor on the fault
        // instead of ending with code 1.
        const InstallRun run;
        r = run_program(run.options);
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, bad("TODAY_PATH", "a path without line breaks or other control characters."));

    ListerSettings saved;
    // The first line holds the three paths, separated by blanks, and only the first of them has a
    // control character, so exactly one fault is expected, for ASCII_PATH. The Z ends the escape
    // before it, as it is no hexadecimal digit.
    ASSERT_TRUE(write_file("OLD.CFG", "C:\\A\x01Z C:\\B C:\\C\n3 2 5 7 1 2 1\nY Y Y N N N\n"));
    const SettingFaults faults = read_legacy_settings("OLD.CFG", saved, true);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(fault_line(faults[0]),
              "\nCANDLYTE.CFG entry for ASCII_PATH must contain a path without line breaks or other control "
              "characters.\n");
}

// --set corrects a stored value that is invalid or missing; another invalid value that it
// does not set still refuses it.
TEST_P(SetCommandTest, RepairsTheInvalidOrMissingValueItSets) {
    // Some cases set the very value that the damaged line is already read as: "Maybe" reads as No,
    // and six colours read as the defaults. Comparing old and new values would find no difference
    // there and leave the line as it was, so these cases make sure that it is rewritten all the
    // same.
    const struct {
        const char* name;
        std::vector<std::string> stored;
        std::vector<std::pair<std::string, std::string>> set;
        int code;
        std::vector<std::string> expected;  // overrides of the default lines; empty: unchanged
    } cases[] = {
        {"invalid yes/no set to the value a bool reads it as",
         {"CLEAR_SCREEN        =Maybe"},
         {{"CLEAR_SCREEN", "No"}},
         0,
         {"CLEAR_SCREEN        =No"}},
        {"missing header style",
         {"HEADER_STYLE"},
         {{"HEADER_STYLE", "4"}},
         0,
         {"HEADER_STYLE        =4"}},
        {"two invalid values, both set",
         {"PAUSE_SCREEN        =?", "LIST_COLORS         =1,A,3,4,5,6,7"},
         {{"PAUSE_SCREEN", "yes"}, {"LIST_COLORS", "7654321"}},
         0,
         {"PAUSE_SCREEN        =Yes", "LIST_COLORS         =7,6,5,4,3,2,1"}},
        {"another invalid value is not set", {"ALLOW_ABORT         =?", "HEADER_STYLE        =0"}, {{"HEADER_STYLE", "2"}}, 1, {}},
        {"colours of another shape, read as the defaults, set to the defaults",
         {"LIST_COLORS         =9,9,9,9,9,9"},
         {{"LIST_COLORS", "3,2,5,7,1,2,1"}},
         0,
         {"LIST_COLORS         =3,2,5,7,1,2,1"}},
        {"a yes in small letters and a header style with a leading zero, set as they read",
         {"CLEAR_SCREEN        =yes", "HEADER_STYLE        =02"},
         {{"CLEAR_SCREEN", "Yes"}, {"HEADER_STYLE", "2"}},
         0,
         {"CLEAR_SCREEN        =Yes", "HEADER_STYLE        =2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_section(with_lines(default_lines(), c.stored));
        const std::string before = read(ini_file());
        const CommandRun r = command([&] { return run_set(c.set); });
        EXPECT_EQ(r.code, c.code) << r.err;
        // An empty list marks the case that must be refused. HEADER_STYLE is given and therefore
        // not complained about; ALLOW_ABORT is invalid and not given, so it alone is named, and
        // even the valid new value is not stored.
        if (c.expected.empty()) {
            // Only the value not given is named, with what to do.
            EXPECT_EQ(r.err, bad("ALLOW_ABORT", kYesNo) +
                                 "\nNothing was written: give the settings named above in the same --set, or correct "
                                 "them in the editor.\n");
            EXPECT_EQ(read(ini_file()), before);
            continue;
        }
        EXPECT_EQ(r.err, "");
        // The expected section is built in two steps: the stored lines over the defaults with "$"
        // already replaced, then the corrected values over those.
        const std::vector<std::string> lines = with_lines(written_lines(), c.stored);
        std::vector<std::string> got = section_lines();
        // Both lists are sorted because only the content matters here. For the missing
        // HEADER_STYLE, with_lines appends the new line at the end, which need not be where the
        // program puts it.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = with_lines(lines, c.expected);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // The corrected section must also load again without a fault, which --show reports through
        // its code.
        EXPECT_EQ(command([] { return run_show(); }).code, 0);
    }
}

// The lister is a DOS program: a path must be one it can use. The message gives the DOS
// form where the directory has one; --check flags such a path already stored.
TEST_P(SetCommandTest, PathsMustBeDosPaths) {
    SKIP_ON_WINDOWS("its refusals are of Linux paths; every Windows path is a DOS path");
    write_section(default_lines());
    const std::string here = platform::current_dir_host();
    // All three directories are created so that each path below exists, and what is refused is its
    // form.
    ASSERT_EQ(mkdir((gfiles_path() + "/SUB").c_str(), 0755), 0);
    ASSERT_EQ(mkdir("MY DIR", 0755), 0);
    ASSERT_EQ(mkdir("A;B", 0755), 0);
    const std::string dos = "a DOS path, relative or on a mapped drive, without blanks or \";\"";
    const std::string linux_form = "a DOS path, relative or on a mapped drive, its parts separated by \"\\\"";
    const std::string before = read(ini_file());
    {
        // With no drive mapped, an absolute Linux path has no DOS form to suggest, so the message
        // asks for a mapping. A relative path needs no drive, and its message can name the form to
        // use, such as GFILES\SUB.
        EnvVar unmapped("CANDLYTE_DRIVE_C", nullptr);
        const struct {
            std::string value;
            std::string err;
        } cases[] = {
            {here + "/" + gfiles_path(), bad("ASCII_PATH", (linux_form + " (map the drive this directory lies on with --drive or CANDLYTE_DRIVE_X).").c_str())},
            {gfiles_path() + "/SUB", bad("ASCII_PATH", (linux_form + " (here " + (dos_mode_upper(gfiles_path()) + "\\SUB") + ").").c_str())},
            {"MY DIR", bad("ASCII_PATH", (dos + ".").c_str())},
            {"A;B", bad("ASCII_PATH", (dos + ".").c_str())},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            const CommandRun r = command([&] { return run_set({{"ASCII_PATH", c.value}}); });
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(read(ini_file()), before);
        }
    }
    // Now the same directory can be reached through drive C. The Linux spelling is still refused,
    // but the message offers C:\GFILES in place of the advice to map a drive, and a path of that
    // form is then accepted.
    EnvVar mapped("CANDLYTE_DRIVE_C", here.c_str());
    const CommandRun linux_path = command([&] { return run_set({{"ANSI_PATH", here + "/" + gfiles_path()}}); });
    EXPECT_EQ(linux_path.code, 1);
    EXPECT_EQ(linux_path.err, bad("ANSI_PATH", (linux_form + " (here C:\\" + dos_mode_upper(gfiles_path()) + ").").c_str()));
    EXPECT_EQ(command([] { return run_set({{"ANSI_PATH", "C:\\GFILES\\SUB"}}); }).code, 0);

    // Stored by hand, or by an older version: --check says what to do.
    write_section(with_lines(default_lines(), {"ASCII_PATH          =/SRV/BBS/GFILES"}));
    const CommandRun check = command([] { return run_check("C:\\CANDLYTE.EXE"); });
    EXPECT_EQ(check.code, 1);
    // A check line reuses the requirement text of the refusal without its full stop, because the
    // advice about --set follows in the same sentence.
    EXPECT_NE(check.out.find("FAIL ASCII_PATH /SRV/BBS/GFILES: the lister needs " + linux_form +
                             " (map the drive this directory lies on with --drive or CANDLYTE_DRIVE_X); correct it "
                             "with --set ASCII_PATH=DIR\n"),
              std::string::npos)
        << check.out;
    // ANSI_PATH is still the default "$" and shows as the directory it stands for; one bad path
    // must not hide that the other one passes.
    EXPECT_NE(check.out.find("ok   ANSI_PATH " + gfiles_path() + "\n"), std::string::npos) << check.out;
}

// Directories that exist but whose names the DOS lister cannot use are refused; --check
// fails one that is stored already.
TEST_P(SetCommandTest, PathsMustBeDosNames) {
    write_section(default_lines());
    const std::string before = read(ini_file());
    // The second field is the part of the message that differs, after the fixed words about DOS
    // 8.3 names. The last name is written as two literals because B is a hexadecimal digit and
    // would otherwise be read as part of the escape before it.
    const struct {
        const char* dir;
        std::string why;
    } cases[] = {
        {"LONGDIRECTORYNAME", "LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot."},
        {"ABCDEFGHI.TXT", "ABCDEFGHI.TXT is longer than 8 characters, or 3 after its dot."},
        {"A.B.C", "A.B.C has more than one dot."},
        {"A+B", "A+B holds \"+\", which DOS names cannot."},
        {"\xC3\x84" "B", "\xC3\x84" "B holds a character beyond ASCII, which the DOS lister reads as others."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // On Windows a name's bytes beyond ASCII are the DOS code page's, and taken.
        if (static_cast<unsigned char>(c.dir[0]) >= 0x80 && platform::names_in_dos_code_page()) continue;
        // Created under the name that DOS cannot hold, so that the refusal is about the name and
        // not about a missing directory.
        ASSERT_EQ(mkdir((gfiles_path() + "/" + c.dir).c_str(), 0755), 0);
        const CommandRun r = command([&] { return run_set({{"ANSI_PATH", "GFILES\\" + std::string(c.dir)}}); });
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, bad("ANSI_PATH", ("a DOS path, relative or on a mapped drive, each part a DOS 8.3 name: " + c.why).c_str()));
        EXPECT_EQ(read(ini_file()), before);
    }
    // The directory was made by the first case above and still exists, so the failure that --check
    // reports is again about its name.
    write_section(with_lines(default_lines(), {"TODAY_PATH          =GFILES\\LONGDIRECTORYNAME"}));
    const CommandRun check = command([] { return run_check("C:\\CANDLYTE.EXE"); });
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("FAIL TODAY_PATH GFILES\\LONGDIRECTORYNAME: the lister needs a DOS path, relative or on a "
                             "mapped drive, each part a DOS 8.3 name: LONGDIRECTORYNAME is longer than 8 characters, "
                             "or 3 after its dot; correct it with --set TODAY_PATH=DIR\n"),
              std::string::npos)
        << check.out;
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, SetCommandTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

// The path rule, as the editor's dialog, --set, --check and the conversion take it: each part
// a DOS 8.3 name in ASCII, relative or from a drive letter, one "\" between two parts.
TEST(DosPathRule, WhatTheListerCanName) {
    const std::string dos = "a DOS path, relative or on a mapped drive";
    // Includes the near misses of the refusals below: 12345678.123 uses the full eight and three
    // characters, while COM10, LPT and NULL.DIR only resemble device names. The parts "." and ".."
    // are taken although "A." is refused for its dot, and so is a single separator at the end.
    const char* const taken[] = {
        "GFILES", "gfiles", "C:\\BBS\\GFILES", "C:GFILES", "C:", "C:\\", "..\\GFILES", ".\\GFILES", "GFILES\\",
        "12345678.123", "A.TXT", "DIR_1~{}", "!#$%&'()", "-@^`.{}~", "$", "$\\X", "", "CONFIG", "COM10", "LPT", "NULL.DIR",
    };
    for (const char* path : taken) EXPECT_FALSE(dos_path_fault(path)) << path;
    // An empty brief means that its text is not compared for this path, not that the fault has
    // none; its length is still checked.
    const struct {
        std::string path;
        std::string requirement;  // after "a DOS path, relative or on a mapped drive"
        std::string brief;
    } refused[] = {
        {"GFILES\\LONGDIRECTORYNAME", ", each part a DOS 8.3 name: LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot.",
         "LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot."},
        {"ABCDEFGHI.TXT", ", each part a DOS 8.3 name: ABCDEFGHI.TXT is longer than 8 characters, or 3 after its dot.", ""},
        {"A.TEXT", ", each part a DOS 8.3 name: A.TEXT is longer than 8 characters, or 3 after its dot.", ""},
        {"A.B.C", ", each part a DOS 8.3 name: A.B.C has more than one dot.", ""},
        {"A.", ", each part a DOS 8.3 name: A. has nothing before or after its dot.", ""},
        {".TXT", ", each part a DOS 8.3 name: .TXT has nothing before or after its dot.", ""},
        {"A+B", ", each part a DOS 8.3 name: A+B holds \"+\", which DOS names cannot.", ""},
        {"C:\\A,B", ", each part a DOS 8.3 name: A,B holds \",\", which DOS names cannot.", ""},
        {"AB:C", ", each part a DOS 8.3 name: AB:C holds \":\", which DOS names cannot.", ""},
        {"A*", ", each part a DOS 8.3 name: A* holds \"*\", which DOS names cannot.", ""},
        {"\xC3\x84" "B", ", each part a DOS 8.3 name: \xC3\x84" "B holds a character beyond ASCII, which the DOS lister reads as others.",
         ""},
        {"GFILES\\A B", ", without blanks or \";\".", "Not a DOS path: no blank or ; in it."},
        {"GFILES\\A;B", ", without blanks or \";\".", ""},
        {"GFILES\\\\X", ", one \"\\\" between two parts.", "Not a DOS path: one \\ between two parts."},
        {"\\GFILES", " (from the root only with its drive letter, as C:\\GFILES).", ""},
        {"GFILES/SUB", ", its parts separated by \"\\\".", "Not a DOS path: its parts are separated by \\."},
        // Devices, in every directory and whatever follows the dot.
        {"GFILES\\CON", ", each part a DOS 8.3 name: CON is the name of a DOS device.", "CON is the name of a DOS device."},
        {"nul.dir", ", each part a DOS 8.3 name: nul.dir is the name of a DOS device.", ""},
        {"LPT1", ", each part a DOS 8.3 name: LPT1 is the name of a DOS device.", ""},
        {"COM9\\X", ", each part a DOS 8.3 name: COM9 is the name of a DOS device.", ""},
        {"GFILES\\CLOCK$", ", each part a DOS 8.3 name: CLOCK$ is the name of a DOS device.", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const std::optional<PathFault> f = dos_path_fault(c.path);
        if (static_cast<unsigned char>(c.path[0]) >= 0x80 && platform::names_in_dos_code_page()) {
            EXPECT_FALSE(f) << "a Windows name in the DOS code page";
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->requirement, dos + c.requirement);
        if (!c.brief.empty()) {
            EXPECT_EQ(f->brief, c.brief);
        }
        // What a message window of the editor holds.
        EXPECT_LE(f->brief.size(), 76u);
    }
    // The whole rule of a setting: the line's limits first.
    const SettingRow& ascii = *find_setting("ASCII_PATH");
    // This value breaks two rules, as 61 letters are also far too long for a DOS name. Getting the
    // length message shows that the limit of the line is tested before the form of the name.
    EXPECT_EQ(path_fault(ascii, std::string(61, 'A'))->requirement, kPath60);
    EXPECT_EQ(path_fault(ascii, "A\tB")->requirement, "a path without line breaks or other control characters.");
    EXPECT_EQ(path_fault(ascii, "LONGDIRECTORYNAME")->requirement,
              dos + ", each part a DOS 8.3 name: LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot.");
    // "$" is written back only as a directory the lister can use.
    EXPECT_TRUE(writes_back_dollar(ascii, "GFILES"));
    EXPECT_TRUE(writes_back_dollar(ascii, "C:\\WWIV\\GFILES"));
    // One directory for each reason to keep the "$": nothing to write, a part longer than eight
    // characters, separators of the Linux kind, and a blank.
    for (const char* dir : {"", "GFILESDIRECTORY", "/srv/bbs/gfiles", "MY GFILES"}) EXPECT_FALSE(writes_back_dollar(ascii, dir)) << dir;
    EXPECT_FALSE(writes_back_dollar(*find_setting("TODAY_PATH"), "GFILES")) << "only the list paths have a \"$\"";
}

// Faults come back as records, in the fixed order of the checks, for every caller to say.
TEST(ValidateSettings, FaultsAreRecordsInTheirFixedOrder) {
    ListerSettings s = default_settings("GFILES");
    // The defaults must be free of faults, or the list compared below would hold more than the
    // five values spoilt here.
    EXPECT_TRUE(validate_settings(s).empty());
    s.list_colors = "12x4567";
    s.today_opts = "BQ";
    s.header_style = 12;
    // The two switches are passed by name, since a bool cannot hold an unreadable value. They are
    // given in the opposite order to the one expected, so a result that merely followed the
    // argument would not match.
    const SettingFaults faults = validate_settings(s, {"SHOW_ONLY_ONCE", "CLEAR_SCREEN"});
    std::vector<std::pair<std::string, std::string>> got;
    for (const SettingFault& f : faults) got.emplace_back(f.setting, f.fault);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"LIST_COLORS", kColour},
                                                                     {"TODAY_OPTS", kToday},
                                                                     {"CLEAR_SCREEN", kYesNo},
                                                                     {"SHOW_ONLY_ONCE", kYesNo},
                                                                     {"HEADER_STYLE", kStyle}}));
}

// Every row of the table is checked, whatever its kind and whether or not it has a rank: a
// value of each made invalid is named, once (paths by the rule they are read with).
TEST(ValidateSettings, EveryRowIsChecked) {
    // Each round starts from fresh defaults and spoils one row, in the way that its kind allows. A
    // new row in the table is covered without a change here, as long as its kind is one of those
    // in the switch.
    for (const SettingRow& row : kSettings) {
        SCOPED_TRACE(row.key);
        ListerSettings s = default_settings("GFILES");
        std::vector<std::string> unreadable;
        switch (row.kind) {
        case SettingKind::path:
            EXPECT_TRUE(path_fault(row, std::string(row.max_length + 1, 'A')));
            EXPECT_TRUE(path_fault(row, "A\nB"));
            // Goes on with the next row of the table, since path rows are tested through
            // path_fault and skip validate_settings below.
            continue;
        case SettingKind::options: s.*row.text = "?"; break;
        case SettingKind::yes_no: unreadable.emplace_back(row.key); break;
        // The first number above the row's own range; for HEADER_STYLE, whose highest value is 11,
        // that is 12.
        case SettingKind::number: s.*row.number = static_cast<int16_t>(row.high + 1); break;
        case SettingKind::colours: (s.*row.text)[0] = 'x'; break;
        }
        const SettingFaults faults = validate_settings(s, unreadable);
        // Exactly one fault shows both that the row is checked and that it is not reported twice.
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].setting, row.key);
    }
}

// The lists made at build time name every key of the table, in its order.
TEST(SettingsTable, TheBuiltManualPageAndCompletionNameEveryKey) {
    std::string man, completion;
    ASSERT_TRUE(read_file(CANDLYTE_BINARY_DIR "/man/candlyte-config.1", man));
    ASSERT_TRUE(read_file(CANDLYTE_BINARY_DIR "/completion/candlyte-config", completion));
    std::string keys;
    size_t man_at = 0;
    for (const SettingRow& row : kSettings) {
        keys += (keys.empty() ? "" : " ") + std::string(row.key);
        // Each search starts at the previous match, which is what enforces the table's order. The
        // line feed in front ties the key to the start of a line. Once a key is missing, man_at is
        // npos and the searches after it fail too, so the first key reported is the one to look
        // at.
        man_at = man.find("\n" + std::string(row.key) + "=" + row.default_value, man_at);
        EXPECT_NE(man_at, std::string::npos) << row.key;
    }
    // The completion script must hold the keys as one list in the table's order with single blanks
    // between them; the placeholder checked next must have been replaced by that list.
    EXPECT_NE(completion.find("keys=\"" + keys + "\""), std::string::npos);
    EXPECT_EQ(completion.find("@SETTINGS_KEYS@"), std::string::npos);
}

TEST(StoreSettings, LinesInOrderWithYesNoWordsAndNothingCut) {
    TempDir dir;
    ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\nX=1\n"));
    IniFile ini;
    // The file exists, so "created" is about the section: this WWIV.INI has only a [WWIV] section
    // until it is opened here.
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", nullptr), IniOpen::created);
    ListerSettings s{};
    // Longer than the 60 characters that a path setting may have. Storing does not test or shorten
    // values, so the limit has to be applied before store_settings is called.
    const std::string long_path(99, 'L');
    s.ascii_path = long_path;
    s.ansi_path = "C:\\ANSI";
    s.today_opts = "BDHIRS";
    s.clear_screen = s.pause_screen = s.add_user_numbers = true;
    s.header_style = 11;
    s.list_colors = "0123459";
    store_settings(ini, s);
    const std::vector<std::string> expected = {
        "ASCII_PATH          =" + long_path,
        "ANSI_PATH           =C:\\ANSI",
        "TODAY_PATH          =",
        "TODAY_OPTS          =BDHIRS",
        "CLEAR_SCREEN        =Yes",
        "PAUSE_SCREEN        =Yes",
        "ALLOW_ABORT         =No",
        "SHOW_ONLY_ONCE      =No",
        "SAVE_BLANK_LISTS    =No",
        "SHOW_BLANK_LISTS    =No",
        "ADD_USER_NUMBERS    =Yes",
        "HEADER_STYLE        =11",
        "LIST_COLORS         =0,1,2,3,4,5,9",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(std::string(ini.entry(static_cast<int>(i))), expected[i]);
    // The entries count from 0 to 12, one for each setting; asking for one past the last gives an
    // empty text, which shows that nothing more was written.
    EXPECT_EQ(ini.entry(13), "");
    ini.close();
}

TEST(StoreSettings, DefaultValuesStoreAsTheDefaultLines) {
    TempDir dir;
    ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\nX=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", nullptr), IniOpen::created);
    // Passing "$" itself as the directory leaves it in both list paths, so the stored section can
    // be compared with the default lines as they are.
    const ListerSettings s = default_settings("$");
    store_settings(ini, s);
    const std::vector<std::string> lines = default_lines();
    ASSERT_EQ(lines.size(), 13u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::string(ini.entry(static_cast<int>(i))), lines[i]);
    EXPECT_EQ(default_list_colors(), "3257121");
    EXPECT_EQ(lines[0], "ASCII_PATH          =$");
    EXPECT_EQ(lines[12], "LIST_COLORS         =3,2,5,7,1,2,1");
    ini.close();
}

TEST(ReportSaveFailure, OneLineNamingTheFile) {
    std::string out;
    platform::set_console_capture(&out);
    report_save_failure("C:\\BBS\\WWIV.INI");
    // Cleared before the checks, because a failing ASSERT leaves the function and the capture
    // would go on pointing at a string that is gone.
    platform::set_console_capture(nullptr);
    // With at least two characters, the line feeds tested at the front and the back cannot be one
    // and the same.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), '\n');
    EXPECT_EQ(out.back(), '\n');
    // The next line feed after the leading one is the last character, so the message between them
    // is a single line.
    EXPECT_EQ(out.find('\n', 1), out.size() - 1) << out;
    EXPECT_NE(out.find("C:\\BBS\\WWIV.INI"), std::string::npos) << out;
}

}  // namespace
