// SPDX-License-Identifier: Apache-2.0
// A WWIV.INI that ends in Ctrl-Z bytes, as DOS editors leave it: a DOS program reading it
// in text mode stops at the first of them, so the section must stand before them and they
// must stay the file's last bytes. A Ctrl-Z with anything but Ctrl-Z after it is text.
#include "tests/inifile/ini_support.h"

namespace {

using namespace ini_test;

std::vector<std::string> entries_of(const IniFile& ini) {
    std::vector<std::string> out;
    for (int i = 0; i < ini.entry_count(); ++i) out.emplace_back(ini.entry(i));
    return out;
}

// Opens again and saves unchanged: the text must stay as it is.
void expect_stable_resave(const std::string& text) {
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    touch(ini);
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), text);
    EXPECT_FALSE(exists("WWIV.INI-journal"));
}

using EofMark = IniTest;

TEST_F(EofMark, MissingSectionGoesBeforeTheMark) {
    struct Case {
        const char* name;
        std::string text, mark, eol;
    };
    const Case cases[] = {
        {"lf", "[OTHER]\nA=1\n", "\x1a", "\n"},
        {"crlf", "[OTHER]\r\nA=1\r\n", "\x1a", "\r\n"},
        {"crlf, a run of three", "[OTHER]\r\nA=1\r\n", "\x1a\x1a\x1a", "\r\n"},
        {"last line unended before the mark", "[OTHER]\r\nA=1", "\x1a", "\r\n"},
        {"only the mark", "", "\x1a", "\n"},
        {"host file, crlf", to_crlf(fixture(kOwnHost)), "\x1a", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", c.text + c.mark));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
        EXPECT_EQ(entries_of(ini), std::vector<std::string>(kDefaults, kDefaults + kDefaultCount));
        const std::string created = c.text + c.eol + "[Candlyte]" + c.eol + default_block(c.eol) + c.mark;
        EXPECT_EQ(slurp("WWIV.INI"), created);
        EXPECT_TRUE(ini.close());

        // Found from now on, and a save of a changed and an added line keeps the mark last.
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(entries_of(ini).size(), static_cast<size_t>(kDefaultCount));
        ASSERT_EQ(ini.set("HEADER_STYLE        =7"), 1);
        ASSERT_EQ(ini.set("NEW_KEY=1"), 1);
        EXPECT_TRUE(ini.close());
        std::string saved = created.substr(0, created.size() - c.mark.size()) + "NEW_KEY=1" + c.eol + c.mark;
        const std::string old_style = std::string("HEADER_STYLE        =1") + c.eol;
        saved.replace(saved.rfind(old_style), old_style.size(), "HEADER_STYLE        =7" + c.eol);
        EXPECT_EQ(slurp("WWIV.INI"), saved);
        expect_stable_resave(saved);
        unlink("WWIV.INI");
    }
}

TEST_F(EofMark, SavesBeforeTheMark) {
    struct Case {
        const char* name;
        std::string before;
        std::initializer_list<const char*> lines;
        std::vector<std::string> loaded;
        std::string after;
        std::string resaved = "";  // when a save of the unchanged section differs from `after`
    };
    const Case cases[] = {
        // The last line is read without the mark, and ended as any unended last line is;
        // the next save drops the empty line that leaves, as in a file without the mark.
        {"last line unended before the mark", "[Candlyte]\nK=1\x1a", {"K=2"}, {"K=1"}, "[Candlyte]\nK=2\n\n\x1a",
         "[Candlyte]\nK=2\n\x1a"},
        {"kept comment unended, new entry", "[Candlyte]\r\nK=1\r\n; end\x1a\x1a", {"N=2"}, {"K=1"},
         "[Candlyte]\r\nK=1\r\n; end\r\nN=2\r\n\x1a\x1a"},
        {"section before another", "[Candlyte]\nK=1\n\n[Z]\nZ=1\n\x1a", {"K=2", "N=1"}, {"K=1"},
         "[Candlyte]\nK=2\nN=1\n\n[Z]\nZ=1\n\x1a"},
        {"section before another, unended before the mark", "[A]\r\n[Candlyte]\r\nK=1\r\n[Z]\r\nZ=1\x1a", {"K=2"},
         {"K=1"}, "[A]\r\n[Candlyte]\r\nK=2\r\n\r\n[Z]\r\nZ=1\r\n\x1a"},
        // Anything after a Ctrl-Z, even a line end, makes it text like any other byte.
        {"Ctrl-Z line inside the section", "[Candlyte]\nK=1\n\x1a\nL=1\n", {"K=2", "N=1"}, {"K=1", "\x1a", "L=1"},
         "[Candlyte]\nK=2\n\x1a\nL=1\nN=1\n"},
        {"Ctrl-Z line at the end", "[Candlyte]\nK=1\n\x1a\n", {"N=1"}, {"K=1", "\x1a"}, "[Candlyte]\nK=1\n\x1a\nN=1\n"},
        {"Ctrl-Z inside a value", "[Candlyte]\nK=a\x1a" "b\n", {"N=1"}, {"K=a\x1a" "b"},
         "[Candlyte]\nK=a\x1a" "b\nN=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", c.before));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(entries_of(ini), c.loaded);
        for (const char* l : c.lines) ASSERT_EQ(ini.set(l), 1);
        EXPECT_TRUE(ini.close());
        EXPECT_FALSE(exists("WWIV.INI-journal"));
        EXPECT_EQ(slurp("WWIV.INI"), c.after);
        const std::string resaved = c.resaved.empty() ? c.after : c.resaved;
        expect_stable_resave(resaved);
        expect_stable_resave(resaved);
    }
}

TEST_F(EofMark, CtrlZFollowedByALineEndIsText) {
    // Followed by a line end, the Ctrl-Z is text: the section goes after it.
    ASSERT_TRUE(write_file("WWIV.INI", "[OTHER]\nA=1\n\x1a\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[OTHER]\nA=1\n\x1a\n\n[Candlyte]\n" + default_block("\n"));
}

TEST_F(EofMark, SectionRemovedMeanwhileComesBackBeforeTheMark) {
    ASSERT_TRUE(write_file("WWIV.INI", "[A]\r\nX=1\r\n\r\n[Candlyte]\r\nK=1\r\n\x1a"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ASSERT_EQ(ini.set("K=2"), 1);
    ASSERT_TRUE(write_file("WWIV.INI", "[A]\r\nX=1\r\n\x1a\x1a"));
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[A]\r\nX=1\r\n\r\n[Candlyte]\r\nK=2\r\n\x1a\x1a");
}

}  // namespace
