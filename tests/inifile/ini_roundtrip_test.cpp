// SPDX-License-Identifier: Apache-2.0
// Round trips on host INI files (the project's own, and the real ones when given): creating the
// section, changing every setting, saving again and again; every byte outside the section
// stays as it was.
#include <cstring>

#include "tests/inifile/ini_support.h"

namespace {

using namespace ini_test;

struct Setting {
    const char* key;
    const char* changed;  // a new line for the key
};
// One changed line per setting, in the order of the default lines.
const Setting kChanges[kDefaultCount] = {
    {"ASCII_PATH", "ASCII_PATH          =C:\\WWIV\\GFILES\\BIRTHDAY"},
    {"ANSI_PATH", "ANSI_PATH           =D:"},
    {"TODAY_PATH", "TODAY_PATH          =C:\\TODAY\\DATA"},
    {"TODAY_OPTS", "TODAY_OPTS          =BDHIRS"},
    {"CLEAR_SCREEN", "CLEAR_SCREEN        =No"},
    {"PAUSE_SCREEN", "PAUSE_SCREEN        =No"},
    {"ALLOW_ABORT", "ALLOW_ABORT         =No"},
    {"SHOW_ONLY_ONCE", "SHOW_ONLY_ONCE      =Yes"},
    {"SAVE_BLANK_LISTS", "SAVE_BLANK_LISTS    =Yes"},
    {"SHOW_BLANK_LISTS", "SHOW_BLANK_LISTS    =Yes"},
    {"ADD_USER_NUMBERS", "ADD_USER_NUMBERS    =Yes"},
    {"HEADER_STYLE", "HEADER_STYLE        =11"},
    {"LIST_COLORS", "LIST_COLORS         =9,8,7,6,5,4,0"},
};

struct Host {
    const char* fixture;
    const char* eol;
    bool in_the_middle;  // the section stands before the file's last section
};

class RoundTrip : public IniTest, public ::testing::WithParamInterface<Host> {};

std::string section_text(const std::vector<std::string>& lines, const std::string& eol) {
    std::string s = "[Candlyte]" + eol;
    for (const std::string& l : lines) s += l + eol;
    return s;
}

TEST_P(RoundTrip, EveryByteOutsideTheSectionStays) {
    const Host h = GetParam();
    if (!have_fixture(h.fixture)) GTEST_SKIP() << kNoExtraFixtures;
    const std::string eol = h.eol;
    const std::string host = with_eol(fixture(h.fixture), eol);
    ASSERT_GT(host.size(), 10000u);
    std::vector<std::string> lines(kDefaults, kDefaults + kDefaultCount);

    // Before and after the section, as the file holds them.
    std::string before = host, after;
    IniFile ini;
    if (h.in_the_middle) {
        const size_t last = host.rfind(eol + "[");
        ASSERT_NE(last, std::string::npos);
        before = host.substr(0, last + eol.size());
        after = eol + host.substr(last + eol.size());  // one empty line before the next header
        ASSERT_TRUE(write_file("WWIV.INI", before + section_text(lines, eol) + after));
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    } else {
        ASSERT_TRUE(write_file("WWIV.INI", host));
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
        before = host + eol;
    }
    EXPECT_EQ(slurp("WWIV.INI"), before + section_text(lines, eol) + after);
    struct stat st;
    ASSERT_EQ(stat("WWIV.INI", &st), 0);
    const mode_t mode = st.st_mode;  // replaced by a new file that keeps what readers rely on
    EXPECT_TRUE(ini.close());  // nothing changed
    EXPECT_EQ(slurp("WWIV.INI"), before + section_text(lines, eol) + after);

    for (int i = 0; i < kDefaultCount; ++i) {
        SCOPED_TRACE(kChanges[i].key);
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(ini.set(kChanges[i].changed), 1);
        EXPECT_TRUE(ini.close());
        lines[i] = kChanges[i].changed;
        const std::string expected = before + section_text(lines, eol) + after;
        EXPECT_EQ(slurp("WWIV.INI"), expected);

        // Saved again unchanged (a change taken back makes it rewrite): the same file.
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        touch(ini);
        EXPECT_EQ(ini.get(kChanges[i].key), std::strchr(kChanges[i].changed, '=') + 1);
        EXPECT_TRUE(ini.close());
        EXPECT_EQ(slurp("WWIV.INI"), expected);
    }
    // And back to the defaults, the file as after the section was created.
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    for (int i = 0; i < kDefaultCount; ++i) ini.set(kDefaults[i]);
    EXPECT_TRUE(ini.close());
    lines.assign(kDefaults, kDefaults + kDefaultCount);
    EXPECT_EQ(slurp("WWIV.INI"), before + section_text(lines, eol) + after);
    ASSERT_EQ(stat("WWIV.INI", &st), 0);
    EXPECT_EQ(st.st_mode, mode);
}

INSTANTIATE_TEST_SUITE_P(HostFiles, RoundTrip,
                         ::testing::Values(Host{kOwnHost, "\n", false}, Host{kOwnHost, "\r\n", false},
                                           Host{kOwnHost, "\n", true}, Host{kOwnHost, "\r\n", true},
                                           Host{"wwiv-5x.ini", "\n", false}, Host{"wwiv-5x.ini", "\r\n", false},
                                           Host{"wwiv-500.ini", "\n", false}, Host{"wwiv-500.ini", "\r\n", false},
                                           Host{"wwiv-5x.ini", "\n", true}, Host{"wwiv-500.ini", "\r\n", true}),
                         [](const ::testing::TestParamInfo<Host>& p) {
                             std::string n = p.param.fixture;
                             for (char& c : n)
                                 if (c == '-' || c == '.') c = '_';
                             return n + (p.param.eol[1] != 0 ? "_crlf" : "_lf") +
                                    (p.param.in_the_middle ? "_middle" : "_end");
                         });

}  // namespace
