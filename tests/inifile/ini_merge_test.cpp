// The section merge on its own: old lines and entries in, new lines out, no file involved.
#include "inifile/ini_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ini_detail::merge_section;

TEST(Merge, RulesTable) {
    struct Case {
        const char* name;
        std::string old_lines;
        std::vector<std::string_view> entries;
        std::string eol;
        std::string text;
        bool line_end_added;
    };
    const Case cases[] = {
        {"key lines replaced in place, empty lines dropped", "A=1\n\n; note\nB=1\n\n", {"A=2", "B=2"}, "\n",
         "A=2\n; note\nB=2\n", false},
        {"keys matched in either case, tabs and blanks before the =", "clear_screen\t =No\n",
         {"CLEAR_SCREEN        =Yes"}, "\n", "CLEAR_SCREEN        =Yes\n", false},
        {"a key no entry has stays, new entries follow the old lines", "OTHER=1\nA=1\n", {"A=2", "NEW=1"}, "\n",
         "OTHER=1\nA=2\nNEW=1\n", false},
        {"duplicate keys matched one to one", "D=1\nE=1\nD=2\n", {"D=x", "E=y", "D=z"}, "\n", "D=x\nE=y\nD=z\n", false},
        {"a commented key line is kept", ";A=old\n", {"A=new"}, "\n", ";A=old\nA=new\n", false},
        {"an entry without = is written once where it stands", "BARE WORDS\nK=1\n", {"BARE WORDS", "K=2"}, "\n",
         "BARE WORDS\nK=2\n", false},
        {"the file's own line ends", "A=1\r\n\r\n; c\r\n", {"A=2", "B=1"}, "\r\n", "A=2\r\n; c\r\nB=1\r\n", false},
        {"a last line without a line end gets one before new entries", "; last", {"N=1"}, "\n", "; last\nN=1\n",
         true},
        {"a replaced last line without a line end gets the file's", "A=1", {"A=2"}, "\n", "A=2\n", false},
        {"nothing to merge", "", {}, "\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ini_detail::SectionMerge m = merge_section(c.old_lines, true, true, c.entries, c.eol);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.line_end_added, c.line_end_added);
    }
}

// A line of exactly 255 characters and its line end come as two pieces: the second is its
// line end, not an empty line to drop.
TEST(Merge, LongLinesKeepTheirLineEnds) {
    const std::string comment = ";" + std::string(254, 'c');
    const ini_detail::SectionMerge m = merge_section(comment + "\nK=1\n", true, true, {"K=2"}, "\n");
    EXPECT_EQ(m.text, comment + "\nK=2\n");
}

TEST(Merge, LastTerminatedFollowsTheLastOldLine) {
    EXPECT_TRUE(merge_section("A=1\n", true, true, {"A=2"}, "\n").last_terminated);
    EXPECT_FALSE(merge_section("A=1", true, true, {"A=2"}, "\n").last_terminated);
    // No old lines: the header's own ending counts.
    EXPECT_FALSE(merge_section("", true, false, {"A=2"}, "\n").last_terminated);
    EXPECT_TRUE(merge_section("", true, true, {"A=2"}, "\n").last_terminated);
}

// A header line that did not end: the old text begins inside it, so new entries need a
// line end first.
TEST(Merge, HeaderWithoutLineEnd) {
    const ini_detail::SectionMerge m = merge_section("", false, false, {"A=1"}, "\n");
    EXPECT_EQ(m.text, "\nA=1\n");
    EXPECT_TRUE(m.line_end_added);
}

}  // namespace
