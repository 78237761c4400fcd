// SPDX-License-Identifier: Apache-2.0
#include "driver/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/session.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "tests/support/skip.h"

namespace {

std::string bad(const char* key, const char* requirement) {
    return std::string("\nWWIV.INI entry for ") + key + " must contain " + requirement + "\n";
}
const char* const kYesNo = "a Yes or No.";
const char* const kColour = "a number between 0 and 9.";
const char* const kToday = "a letter from B,D,H,I,R,S.";
const char* const kStyle = "a number between 1 and 11.";
const char* const kPath60 = "a path of at most 60 characters.";

std::string colors_of(const ListerSettings& s) { return std::string(s.list_colors, sizeof s.list_colors); }
std::string flags_of(const ListerSettings& s) {
    return {s.clear_screen_flag,     s.pause_screen_flag,     s.allow_abort_flag,     s.show_only_once_flag,
            s.save_blank_lists_flag, s.show_blank_lists_flag, s.add_user_numbers_flag};
}

using SettingsStageTest = BbsTest;

TEST_P(SettingsStageTest, FreshSectionLoadsTheDefaultsAndWritesTheGfilesPathBack) {
    for (const bool ini_exists : {true, false}) {
        SCOPED_TRACE(ini_exists ? "section appended" : "file created");
        if (!ini_exists) {
            ASSERT_EQ(unlink(ini_file().c_str()), 0);
        }
        const StageRun r = run_program();
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(r.editor_called);
        EXPECT_EQ(std::string(r.saved.ascii_path), gfiles_path());
        EXPECT_EQ(std::string(r.saved.ansi_path), gfiles_path());
        EXPECT_EQ(std::string(r.saved.today_path), "");
        EXPECT_EQ(std::string(r.saved.today_opts), "");
        EXPECT_EQ(flags_of(r.saved), "YYYNNNN");
        EXPECT_EQ(r.saved.header_style, 1);
        EXPECT_EQ(colors_of(r.saved), "3257121");
        EXPECT_EQ(std::memcmp(&r.saved, &r.working, sizeof r.saved), 0);
        // A file the program creates gets the name it asked for.
        EXPECT_EQ(section_lines(ini_exists ? ini_file() : "WWIV.INI"),
                  with_lines(default_lines(),
                             {"ASCII_PATH          =" + gfiles_path(), "ANSI_PATH           =" + gfiles_path()}));
        if (ini_exists) {
            // The host's own text before the section is kept.
            EXPECT_EQ(read(ini_file()).compare(0, host_ini_.size(), host_ini_), 0);
        }
    }
}

struct LoadCase {
    const char* name;
    std::vector<std::string> overrides;
    std::string out;  // "" for a clean load
    std::function<void(const ListerSettings&)> check;
};

TEST_P(SettingsStageTest, SectionValues) {
    const std::string p60(60, 'p'), p61(61, 'q');
    const LoadCase cases[] = {
        {"semicolons between the colours",
         {"LIST_COLORS         =1;2;3;4;5;6;7"},
         "",
         [](const ListerSettings& s) { EXPECT_EQ(colors_of(s), "1234567"); }},
        {"letters in two colour positions", {"LIST_COLORS         =1,A,3,4,5,B,7"}, bad("LIST_COLORS", kColour) + bad("LIST_COLORS", kColour), {}},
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
        {"lower-case Today options", {"TODAY_OPTS          =bd"}, bad("TODAY_OPTS", kToday) + bad("TODAY_OPTS", kToday), {}},
        {"a repeated Today option",
         {"TODAY_OPTS          =BBD"},
         "",
         [](const ListerSettings& s) { EXPECT_STREQ(s.today_opts, "BBD"); }},
        {"nine Today options fill the field",
         {"TODAY_OPTS          =BDHIRSBDH"},
         "",
         [](const ListerSettings& s) { EXPECT_STREQ(s.today_opts, "BDHIRSBDH"); }},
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
             EXPECT_EQ(std::string(s.ascii_path), gfiles_path());
             EXPECT_STREQ(s.ansi_path, "D:\\ANSI");
             EXPECT_STREQ(s.today_path, "$");
         }},
        {"a path of 60 characters",
         {"ASCII_PATH          =" + p60, "TODAY_PATH          =" + p60},
         "",
         [&](const ListerSettings& s) {
             EXPECT_EQ(std::string(s.ascii_path), p60);
             EXPECT_EQ(std::string(s.today_path), p60);
         }},
        {"paths of 61 and 150 characters are refused, not cut",
         {"ANSI_PATH           =" + p61, "TODAY_PATH          =" + std::string(150, 'z')},
         bad("ANSI_PATH", kPath60) + bad("TODAY_PATH", kPath60),
         {}},
        {"every check runs, in order",
         {"ASCII_PATH          =" + p61, "LIST_COLORS         =x,2,3,4,5,6,y", "TODAY_OPTS          =Bq",
          "CLEAR_SCREEN        =?", "PAUSE_SCREEN        =?", "ALLOW_ABORT         =?", "SHOW_ONLY_ONCE      =?",
          "SAVE_BLANK_LISTS    =?", "SHOW_BLANK_LISTS    =?", "ADD_USER_NUMBERS    =?", "HEADER_STYLE        =99"},
         bad("ASCII_PATH", kPath60) + bad("LIST_COLORS", kColour) + bad("LIST_COLORS", kColour) +
             bad("TODAY_OPTS", kToday) + bad("CLEAR_SCREEN", kYesNo) + bad("PAUSE_SCREEN", kYesNo) +
             bad("ALLOW_ABORT", kYesNo) + bad("SAVE_BLANK_LISTS", kYesNo) + bad("SHOW_BLANK_LISTS", kYesNo) +
             bad("ADD_USER_NUMBERS", kYesNo) + bad("SHOW_ONLY_ONCE", kYesNo) + bad("HEADER_STYLE", kStyle),
         {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_section(with_lines(default_lines(), c.overrides));
        const std::string before = read(ini_file());
        const StageRun r = run_program();
        EXPECT_EQ(r.out, c.out);
        if (c.out.empty()) {
            EXPECT_EQ(r.code, 0);
            ASSERT_TRUE(r.editor_called);
            if (c.check) c.check(r.saved);
            EXPECT_EQ(std::memcmp(&r.saved, &r.working, sizeof r.saved), 0);
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_FALSE(r.editor_called);
            // Not written back: the "$" substitution of this run is not kept either.
            EXPECT_EQ(read(ini_file()), before);
        }
    }
}

TEST_P(SettingsStageTest, GfilesDirectoryLongerThanAStoredPathIsRefused) {
    const std::string sep = dos() ? "\\" : "/";
    const std::string fits(60, 'G'), too_long(61, 'G');
    patch_config(HostConfig::gfiles_dir_offset, fits + sep + std::string(1, '\0'));
    write_section(default_lines());
    StageRun r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::string(r.saved.ascii_path), fits);
    EXPECT_EQ(section_lines()[0], "ASCII_PATH          =" + fits);

    patch_config(HostConfig::gfiles_dir_offset, too_long + sep + std::string(1, '\0'));
    write_section(with_lines(default_lines(), {"ANSI_PATH           =A:\\"}));
    const std::string before = read(ini_file());
    r = run_program();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, bad("ASCII_PATH",
                         "a path of at most 60 characters. The GFILES directory of CONFIG.DAT that \"$\" stands "
                         "for is longer."));
    EXPECT_EQ(read(ini_file()), before);

    // An empty GFILES text gives an empty path.
    patch_config(HostConfig::gfiles_dir_offset, std::string(1, '\0'));
    write_section(default_lines());
    r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_STREQ(r.saved.ascii_path, "");
    EXPECT_EQ(section_lines()[0], "ASCII_PATH          =");
}

TEST_P(SettingsStageTest, StoringWritesTheExactLinesBack) {
    write_section({"; kept comment", "list_colors=1;2;3;4;5;6;7", "CLEAR_SCREEN        =true",
                   "PAUSE_SCREEN        =0", "ALLOW_ABORT=y", "SHOW_ONLY_ONCE      =No", "SAVE_BLANK_LISTS    =No",
                   "SHOW_BLANK_LISTS    =No", "ADD_USER_NUMBERS    =1", "HEADER_STYLE        =   7",
                   "ASCII_PATH          =C:\\BBS\\ASC", "ANSI_PATH           =$", "TODAY_OPTS          =SB"});
    RunOptions o;
    o.in_editor = [](IniFile& ini, ListerSettings& working) { store_settings(ini, working); };
    const StageRun r = run_program(o);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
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
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "wwiv.ini") != nullptr) {
            errno = ENOENT;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    const StageRun r = run_program();
    platform::reset_os();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nWWIV.INI cannot be created: no such file or directory (" +
                         shown_path(platform::current_dir_dos() + "/WWIV.INI") + ").\n");
    EXPECT_EQ(read(ini_file()), before);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, SettingsStageTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

TEST(StoreSettings, LinesInOrderWithYesNoWordsAndNothingCut) {
    TempDir dir;
    ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\nX=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", nullptr), IniOpen::created);
    ListerSettings s{};
    const std::string long_path(99, 'L');
    std::memcpy(s.ascii_path, long_path.c_str(), long_path.size() + 1);
    std::strcpy(s.ansi_path, "C:\\ANSI");
    std::strcpy(s.today_opts, "BDHIRS");
    s.clear_screen_flag = 'y';
    s.pause_screen_flag = 'Y';
    s.allow_abort_flag = ' ';
    s.show_only_once_flag = 'N';
    s.save_blank_lists_flag = 'n';
    s.show_blank_lists_flag = 'x';
    s.add_user_numbers_flag = 'Y';
    s.header_style = 11;
    std::memcpy(s.list_colors, "0123459", 7);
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
    EXPECT_EQ(ini.entry(13), "");
    ini.close();
}

TEST(StoreSettings, DefaultValuesStoreAsTheDefaultLines) {
    TempDir dir;
    ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\nX=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", nullptr), IniOpen::created);
    ListerSettings s{};
    std::strcpy(s.ascii_path, "$");
    std::strcpy(s.ansi_path, "$");
    s.clear_screen_flag = s.pause_screen_flag = s.allow_abort_flag = 'Y';
    s.show_only_once_flag = s.save_blank_lists_flag = s.show_blank_lists_flag = s.add_user_numbers_flag = 'N';
    s.header_style = 1;
    std::memcpy(s.list_colors, default_list_colors, 7);
    store_settings(ini, s);
    const std::vector<std::string> lines = default_lines();
    ASSERT_EQ(lines.size(), 13u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::string(ini.entry(static_cast<int>(i))), lines[i]);
    EXPECT_EQ(std::string(default_list_colors, 7), "3257121");
    ini.close();
}

TEST(ReportSaveFailure, OneLineNamingTheFile) {
    std::string out;
    platform::set_console_capture(&out);
    report_save_failure("C:\\BBS\\WWIV.INI");
    platform::set_console_capture(nullptr);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), '\n');
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n', 1), out.size() - 1) << out;
    EXPECT_NE(out.find("C:\\BBS\\WWIV.INI"), std::string::npos) << out;
}

}  // namespace
