// SPDX-License-Identifier: Apache-2.0
// Choosing the character set the terminal shows: the option, CANDLYTE_CHARSET, the
// locale, and the terminal type.
#include "platform/terminal_charset.h"
#include "tests/support/skip.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using platform::Charset;

// EXPECT_EQ on the results compares pointers, so both sides of a check must come through this
// function; a literal written in a test would not be a dependable match. A value other than utf8
// and cp437 comes out as "ascii".
const char* name(Charset c) { return c == Charset::utf8 ? "utf8" : c == Charset::cp437 ? "cp437" : "ascii"; }

TEST(TerminalCharset, NamesTheSysopMayGive) {
    const struct {
        const char* text;
        // std::nullopt marks a text that parse_charset must refuse. The rows let case vary, but an
        // inner blank, a trailing blank or one letter too many is enough for refusal.
        std::optional<Charset> charset;
    } cases[] = {
        {"utf8", Charset::utf8},   {"UTF-8", Charset::utf8},    {"cp437", Charset::cp437},
        {"CP437", Charset::cp437}, {"IBM437", Charset::cp437},  {"437", Charset::cp437},
        {"ascii", Charset::ascii}, {"ASCII", Charset::ascii},   {"", std::nullopt},
        {"latin1", std::nullopt},  {"utf", std::nullopt},       {"cp 437", std::nullopt},
        {"asciii", std::nullopt},  {"utf8 ", std::nullopt},
    };
    for (const auto& c : cases) {
        Charset got = Charset::ascii;
        const bool ok = platform::parse_charset(c.text, got);
        EXPECT_EQ(ok, c.charset.has_value()) << '"' << c.text << '"';
        // The optional is dereferenced when both sides agree on success. A disagreement has
        // already been reported by the check above.
        if (ok && c.charset) {
            EXPECT_EQ(name(got), name(*c.charset)) << c.text;
        }
    }
}

TEST(TerminalCharset, FirstRuleThatApplies) {
    const struct {
        const char* what;
        // The fields are option, variable, codeset and term, and an empty string means that source
        // says nothing. {"ascii", "cp437", "UTF-8", "xterm"} gives ascii because the option comes
        // first. A codeset such as ISO-8859-1 settles nothing, so "syncterm" then decides for
        // cp437.
        platform::CharsetSources sources;
        Charset charset;
    } cases[] = {
        {"UTF-8 locale", {"", "", "UTF-8", "xterm-256color"}, Charset::utf8},
        {"UTF-8 locale beats a BBS terminal type", {"", "", "UTF-8", "ansi"}, Charset::utf8},
        {"CP437 locale", {"", "", "IBM437", "xterm"}, Charset::cp437},
        {"CP437 locale spelled otherwise", {"", "", "cp437", ""}, Charset::cp437},
        {"BBS terminal, C locale", {"", "", "ANSI_X3.4-1968", "ansi"}, Charset::cp437},
        {"ansi-bbs", {"", "", "ANSI_X3.4-1968", "ansi-bbs"}, Charset::cp437},
        {"pcansi", {"", "", "", "pcansi"}, Charset::cp437},
        {"ansi.sys", {"", "", "", "ansi.sys"}, Charset::cp437},
        {"syncterm", {"", "", "ISO-8859-1", "syncterm"}, Charset::cp437},
        {"not a BBS terminal: ansible", {"", "", "", "ansible"}, Charset::utf8},
        {"C locale, xterm: as before", {"", "", "ANSI_X3.4-1968", "xterm"}, Charset::utf8},
        {"nothing known: as before", {"", "", "", ""}, Charset::utf8},
        {"the variable beats the locale", {"", "cp437", "UTF-8", "xterm"}, Charset::cp437},
        {"the variable beats a BBS terminal", {"", "utf8", "", "ansi"}, Charset::utf8},
        {"the option beats the variable", {"ascii", "cp437", "UTF-8", "xterm"}, Charset::ascii},
        {"the option beats a bad variable", {"utf8", "klingon", "", ""}, Charset::utf8},
    };
    for (const auto& c : cases) {
        Charset got = Charset::ascii;
        std::string error;
        // The row with "klingon" must succeed too: once the option has decided, a bad name in the
        // variable is no error.
        ASSERT_TRUE(platform::choose_charset(c.sources, got, error)) << c.what << ": " << error;
        EXPECT_EQ(name(got), name(c.charset)) << c.what;
    }
}

TEST(TerminalCharset, ABadNameIsReported) {
    Charset got = Charset::utf8;
    std::string error;
    // A usable UTF-8 codeset is supplied here and below, so the failure shows that a bad name is
    // not passed over in favour of the locale.
    EXPECT_FALSE(platform::choose_charset({"ebcdic", "", "UTF-8", ""}, got, error));
    EXPECT_NE(error.find("\"ebcdic\""), std::string::npos) << error;
    EXPECT_NE(error.find("utf8, cp437 or ascii"), std::string::npos) << error;
    // Emptied so that text left from the first message cannot satisfy the checks on the second.
    error.clear();
    EXPECT_FALSE(platform::choose_charset({"", "latin1", "UTF-8", ""}, got, error));
    EXPECT_NE(error.find("CANDLYTE_CHARSET"), std::string::npos) << error;
    EXPECT_NE(error.find("\"latin1\""), std::string::npos) << error;
}

// Sets the locale variables for one test and puts them back.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVars) {
            const char* value = std::getenv(v);
            // The value is copied into a string before unsetenv, since the pointer from getenv
            // need not stay valid once the environment changes.
            saved_[index(v)] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(v);
        }
        std::setlocale(LC_ALL, "C");  // as the program runs
    }
    // The optional keeps "unset" apart from "set to nothing": a variable that was empty is set to
    // empty again, and one that was absent is removed.
    void TearDown() override {
        for (const char* v : kVars) {
            const auto& value = saved_[index(v)];
            if (value)
                setenv(v, value->c_str(), 1);
            else
                unsetenv(v);
        }
    }
    // saved_ has one slot for each name here, in the same order, so a variable added to this list
    // is cleared and restored without further changes.
    static constexpr const char* kVars[] = {"LC_ALL", "LC_CTYPE", "LANG", "CANDLYTE_CHARSET", "TERM"};
    // Compares the text and not the pointers. The callers pass entries of kVars, so the final
    // return of 0 is not reached by them.
    static size_t index(const char* v) {
        for (size_t i = 0; i < std::size(kVars); ++i)
            if (std::string(kVars[i]) == v) return i;
        return 0;
    }
    std::optional<std::string> saved_[std::size(kVars)];
};

TEST_F(LocaleEnvironment, TheLocaleIsReadFromTheEnvironmentNotFromTheProgram) {
    SKIP_ON_WINDOWS("the character set there is the console's code page, not the locale's");
    EXPECT_EQ(platform::locale_codeset(), "ANSI_X3.4-1968") << "nothing set: the C locale";
    // LANG stays set for the rest of the test, so the later LC_ALL values also have to win over
    // it.
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(platform::locale_codeset(), "UTF-8");
    EXPECT_STREQ(nl_langinfo(CODESET), "ANSI_X3.4-1968") << "the program's own locale is left as it was";
    // A locale that is not installed still names its character set.
    setenv("LC_ALL", "en_US.IBM437", 1);
    EXPECT_EQ(platform::locale_codeset(), "IBM437");
    // The part after "@" is a modifier and must be cut off: "de_DE.CP437@euro" yields "CP437".
    setenv("LC_ALL", "de_DE.CP437@euro", 1);
    EXPECT_EQ(platform::locale_codeset(), "CP437");
    setenv("LC_ALL", "", 1);  // empty counts as unset
    setenv("LC_CTYPE", "xx_YY.UTF-8", 1);
    EXPECT_EQ(platform::locale_codeset(), "UTF-8");
}

TEST_F(LocaleEnvironment, SourcesFromTheEnvironment) {
    SKIP_ON_WINDOWS("the character set there is the console's code page, not the locale's");
    setenv("LC_ALL", "en_US.IBM437", 1);
    setenv("CANDLYTE_CHARSET", "ascii", 1);
    setenv("TERM", "syncterm", 1);
    // The four sources get four different values, so two swapped fields would show. Nothing is
    // decided yet: the option "utf8" and the variable "ascii" stand side by side until
    // choose_charset ranks them.
    const platform::CharsetSources s = platform::charset_sources_from_environment("utf8");
    EXPECT_EQ(s.option, "utf8");
    EXPECT_EQ(s.variable, "ascii");
    EXPECT_EQ(s.codeset, "IBM437");
    EXPECT_EQ(s.term, "syncterm");
}

}  // namespace
