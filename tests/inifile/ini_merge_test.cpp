// SPDX-License-Identifier: Apache-2.0
// The section merge on its own: old lines and entries in, new lines out, no file involved.
#include "inifile/ini_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ini_detail::merge_section;
using ini_detail::MergeEntry;

// An entry this run added, and one loaded from the file (as `loaded`) that is `now` now.
MergeEntry added(std::string_view text) { return {text, {}, false}; }
MergeEntry loaded(std::string_view was, std::string_view now) { return {now, was, true}; }

TEST(Merge, RulesTable) {
    struct Case {
        const char* name;
        std::string old_lines;
        std::vector<MergeEntry> entries;
        std::string eol;
        std::string text;
        bool line_end_added;
    };
    const Case cases[] = {
        {"key lines replaced in place, empty lines dropped", "A=1\n\n; note\nB=1\n\n",
         {loaded("A=1", "A=2"), loaded("B=1", "B=2")}, "\n", "A=2\n; note\nB=2\n", false},
        {"keys matched in either case, tabs and blanks before the =", "clear_screen\t =No\n",
         {loaded("clear_screen\t =No", "CLEAR_SCREEN        =Yes")}, "\n", "CLEAR_SCREEN        =Yes\n", false},
        {"a key no entry has stays, new entries follow the old lines", "OTHER=1\nA=1\n",
         {loaded("A=1", "A=2"), added("NEW=1")}, "\n", "OTHER=1\nA=2\nNEW=1\n", false},
        {"duplicate keys matched one to one", "D=1\nE=1\nD=2\n",
         {loaded("D=1", "D=x"), loaded("E=1", "E=y"), loaded("D=2", "D=z")}, "\n", "D=x\nE=y\nD=z\n", false},
        {"a commented key line is kept", ";A=old\n", {added("A=new")}, "\n", ";A=old\nA=new\n", false},
        {"an entry without = is written once where it stands", "BARE WORDS\nK=1\n",
         {loaded("BARE WORDS", "BARE WORDS"), loaded("K=1", "K=2")}, "\n", "BARE WORDS\nK=2\n", false},
        {"the file's own line ends", "A=1\r\n\r\n; c\r\n", {loaded("A=1", "A=2"), added("B=1")}, "\r\n",
         "A=2\r\n; c\r\nB=1\r\n", false},
        {"a last line without a line end gets one before new entries", "; last", {added("N=1")}, "\n",
         "; last\nN=1\n", true},
        {"a replaced last line without a line end gets the file's", "A=1", {loaded("A=1", "A=2")}, "\n", "A=2\n",
         false},
        // Another program's changes since the load: a key this run did not change keeps the
        // file's line as it is now, tabs and line end included.
        {"an unchanged key keeps the file's current line", "A\t=other\r\nB=1\n",
         {loaded("A=1", "A=1"), loaded("B=1", "B=2")}, "\n", "A\t=other\r\nB=2\n", false},
        {"an unchanged entry whose line went is written again", "B=1\n", {loaded("A=1", "A=1"), loaded("B=1", "B=1")},
         "\n", "B=1\nA=1\n", false},
        {"nothing to merge", "", {}, "\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ini_detail::SectionMerge m = merge_section(c.old_lines, true, true, c.entries, c.eol);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.line_end_added, c.line_end_added);
        EXPECT_FALSE(m.changed_elsewhere);
    }
}

// A line is one line whatever its length: a long line of another program stays whole, and
// no part of it is ever taken for a key line of ours.
TEST(Merge, LongLinesStayWhole) {
    const std::string other = "OTHERKEY=" + std::string(300, 'x') + "A=1";
    const std::string comment = ";" + std::string(254, 'c');
    const ini_detail::SectionMerge m =
        merge_section(other + "\n" + comment + "\nA=1\n", true, true, {loaded("A=1", "A=2")}, "\n");
    EXPECT_EQ(m.text, other + "\n" + comment + "\nA=2\n");
    const std::string ours = "A=" + std::string(400, 'v');
    EXPECT_EQ(merge_section("A=1\n", true, true, {loaded("A=1", ours)}, "\n").text, ours + "\n");
}

// Both changed the same key: the later save wins and says so; the same new value on both
// sides is no conflict.
TEST(Merge, AKeyChangedHereAndElsewhere) {
    const struct {
        const char* file_now;
        bool conflict;
    } cases[] = {{"A=elsewhere\n", true}, {"A=here\n", false}, {"A=1\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_now);
        const ini_detail::SectionMerge m = merge_section(c.file_now, true, true, {loaded("A=1", "A=here")}, "\n");
        EXPECT_EQ(m.text, "A=here\n");
        EXPECT_EQ(m.changed_elsewhere, c.conflict);
    }
    // A key this run added that another program added too.
    EXPECT_TRUE(merge_section("N=theirs\n", true, true, {added("N=ours")}, "\n").changed_elsewhere);
}

TEST(Merge, LastTerminatedFollowsTheLastOldLine) {
    EXPECT_TRUE(merge_section("A=1\n", true, true, {added("A=2")}, "\n").last_terminated);
    EXPECT_FALSE(merge_section("A=1", true, true, {added("A=2")}, "\n").last_terminated);
    // No old lines: the header's own ending counts.
    EXPECT_FALSE(merge_section("", true, false, {added("A=2")}, "\n").last_terminated);
    EXPECT_TRUE(merge_section("", true, true, {added("A=2")}, "\n").last_terminated);
}

// A header line that did not end: the old text begins inside it, so new entries need a
// line end first.
TEST(Merge, HeaderWithoutLineEnd) {
    const ini_detail::SectionMerge m = merge_section("", false, false, {added("A=1")}, "\n");
    EXPECT_EQ(m.text, "\nA=1\n");
    EXPECT_TRUE(m.line_end_added);
}

}  // namespace
