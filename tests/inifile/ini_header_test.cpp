// SPDX-License-Identifier: Apache-2.0
// Which line is the section's header: loading and saving take the same one, whatever the
// sysop wrote after the name, and a header not written exactly as "[Candlyte]" is written
// back so, keeping what followed it as a comment line of its own.
#include <strings.h>

#include "tests/inifile/ini_support.h"

namespace {

using namespace ini_test;

size_t count_headers(const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find('[', at)) != std::string::npos; ++at)
        if ((at == 0 || text[at - 1] == '\n') && strncasecmp(text.c_str() + at, "[candlyte]", 10) == 0) ++n;
    return n;
}

class Header : public IniTest {};

TEST_F(Header, EveryShapeTheSaveTakesIsLoadedAndPutRight) {
    struct Case {
        const char* name;
        std::string header_line;  // without its line end
        std::string eol;
        std::string kept;  // what follows the exact header on a line of its own, or ""
    };
    const Case cases[] = {
        {"exact", "[Candlyte]", "\n", ""},
        {"exact, CR LF", "[Candlyte]", "\r\n", ""},
        {"a blank after it", "[Candlyte] ", "\n", ""},
        {"a tab after it, CR LF", "[Candlyte]\t", "\r\n", ""},
        {"a comment after it", "[Candlyte]   ; the lister's settings", "\n", "; the lister's settings"},
        // Kept as a comment: text after the header never becomes a key line.
        {"other text after the bracket", "[Candlyte]extra", "\r\n", "; extra"},
        {"a key line after the bracket", "[Candlyte] ASCII_PATH=C:\\OLD", "\n", "; ASCII_PATH=C:\\OLD"},
        {"small letters", "[candlyte]", "\n", ""},
        {"capitals and blanks", "[CANDLYTE]  ", "\r\n", ""},
    };
    const std::string before_section = "[WWIV]\nBBS=1\n\n";
    const std::string sysop = "ASCII_PATH          =C:\\SYSOP\\ASC\n; mine\nHEADER_STYLE        =7\n";
    const std::string after_section = "\n[CTYPES]\nA=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            with_eol(before_section, c.eol) + c.header_line + c.eol + with_eol(sysop + after_section, c.eol);
        ASSERT_TRUE(write_file("WWIV.INI", text));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(ini.get("ASCII_PATH"), "C:\\SYSOP\\ASC");  // the sysop's, not the defaults
        EXPECT_EQ(ini.get("HEADER_STYLE"), "7");
        EXPECT_EQ(ini.entry_count(), 2);
        EXPECT_EQ(slurp("WWIV.INI"), text);  // loading writes nothing
        EXPECT_EQ(ini.dirty(), c.header_line != "[Candlyte]");
        ini.set("HEADER_STYLE        =3");
        ASSERT_TRUE(ini.close());
        const std::string expected =
            with_eol(before_section, c.eol) + "[Candlyte]" + c.eol + (c.kept.empty() ? "" : c.kept + c.eol) +
            with_eol("ASCII_PATH          =C:\\SYSOP\\ASC\n; mine\nHEADER_STYLE        =3\n" + after_section, c.eol);
        EXPECT_EQ(slurp("WWIV.INI"), expected);
        EXPECT_EQ(count_headers(slurp("WWIV.INI")), 1u);
        // The next run finds the same section, now exactly written, and has nothing to fix.
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        EXPECT_EQ(ini.get("HEADER_STYLE"), "3");
        EXPECT_TRUE(ini.close());
        EXPECT_EQ(slurp("WWIV.INI"), expected);
    }
}

// A header that does not need a change of its own is put right even when nothing else
// changes, so the lister finds the section.
TEST_F(Header, AHeaderIsPutRightByTheNextClose) {
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte] \nK=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[Candlyte]\nK=1\n");
}

// The file's last line is the header, without a line end: it is the section, empty, so it
// gets the default lines; no second section is appended.
TEST_F(Header, AHeaderThatEndsTheFile) {
    for (const std::string header : {"[Candlyte]", "[Candlyte] ; end"}) {
        SCOPED_TRACE(header);
        ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\r\nBBS=1\r\n" + header));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
        EXPECT_EQ(ini.entry_count(), kDefaultCount);
        ASSERT_TRUE(ini.close());
        const std::string kept = header == "[Candlyte]" ? "" : "; end\r\n";
        EXPECT_EQ(slurp("WWIV.INI"), "[WWIV]\r\nBBS=1\r\n[Candlyte]\r\n" + kept + default_block("\r\n"));
        EXPECT_EQ(count_headers(slurp("WWIV.INI")), 1u);
    }
}

}  // namespace
