// SPDX-License-Identifier: Apache-2.0
// The demo maker: the trees it writes stand in for a sysop's, so their text files must have
// the flavour's line ends throughout and the shape the program meets on real systems.
#include "tools/lib/demo_bbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/host_ini.h"
#include "tests/support/skip.h"

namespace {

// Checks the demo maker at three levels: the host INI text as a string, the tree that
// make_demo_bbs writes, and the command-line tool run as a separate process. The INI tests split
// the LF text into lines and look lines up by exact content, with -1 for a line that is not there.
// The tree tests write into a temporary directory, read the files back and compare them with the
// text functions' results, converted to CR LF for the DOS flavour. An empty string from
// make_demo_bbs means success, so comparing with "" prints the error text on failure.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The newline that ends the text adds no empty last line: "a\n\nb\n" gives "a", "" and "b". A CR
// would stay at the end of its line, so this suits only LF text.
std::vector<std::string> lines_of(const std::string& lf_text) {
    std::vector<std::string> lines;
    std::istringstream in(lf_text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Index of the first line equal to `line`, or -1.
long find_line(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<long>(i);
    return -1;
}

TEST(DemoBbs, TheOwnHostIniHasTheShapeOfARealOne) {
    const std::string text = host_ini_text();
    // Stops the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The text is LF only in memory; make_demo_bbs adds the CRs when it writes a DOS tree.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_GT(text.size(), 10000u);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_GT(lines.size(), 200u);

    // A comment banner, then [WWIV] as the first line that is read, [CTYPES] after it.
    size_t first = 0;
    while (first < lines.size() && (lines[first].empty() || lines[first][0] == ';')) ++first;
    // Guards lines[first] below: a text of nothing but comments and blank lines would leave first
    // at lines.size().
    ASSERT_LT(first, lines.size());
    EXPECT_GT(first, 3u);
    EXPECT_EQ(lines[first], "[WWIV]");
    const long ctypes = find_line(lines, "[CTYPES]");
    // Also covers a missing [CTYPES]: find_line then gives -1, which is never above first.
    ASSERT_GT(ctypes, static_cast<long>(first));
    EXPECT_EQ(text.find("[Candlyte]"), std::string::npos);

    // Inside [WWIV]: the commented-out logon command, aligned keys with trailing comments,
    // continued comments, a line that starts with ":" and blank lines.
    const long logon = find_line(lines, host_ini_logon_line(""));
    EXPECT_GT(logon, static_cast<long>(first));
    EXPECT_LT(logon, ctypes);
    // A key, an optional [index], padding, "=", an optional value and a comment, as in
    // "TERMINAL_CMD            = TERM.EXE           ; the sysop's terminal program". Commented-out
    // keys fail on their leading ";", and "NUCOLOR[0]     = 7" fails because no comment follows.
    const std::regex key_with_comment(R"([A-Z0-9_]+(\[[A-Z0-9_]+\])? +=( [^ ;][^;]*)? +; [^ ].*)");
    // A comment alone on its line after at least 20 spaces, such as "; writing posts" under
    // POSTTIME_COMPENS.
    const std::regex continued_comment(R"( {20,}; [^ ].*)");
    int aligned = 0, continued = 0, colon = 0, blank = 0;
    // Only the lines between the two headers count, so the computer types cannot help to reach the
    // totals below.
    for (long i = static_cast<long>(first) + 1; i < ctypes; ++i) {
        const std::string& l = lines[i];
        if (l.empty()) ++blank;
        if (!l.empty() && l[0] == ':') ++colon;
        if (std::regex_match(l, key_with_comment)) ++aligned;
        if (std::regex_match(l, continued_comment)) ++continued;
        EXPECT_EQ(l.find('\t'), std::string::npos) << l;
        EXPECT_LE(l.size(), 80u) << l;
    }
    EXPECT_GT(aligned, 60);
    EXPECT_GT(continued, 5);
    // Exactly one: the line about numbers of 128 and more in the colours section.
    EXPECT_EQ(colon, 1);
    // The block has exactly three blank lines, two around "; Limits" and one before
    // BEGINDAYNODENUMBER, so removing one fails here.
    EXPECT_GT(blank, 2);
}

TEST(DemoBbs, AnActiveLogonCommandTakesThePlaceOfTheCommentedOutLine) {
    const std::string plain = host_ini_text();
    // The first value fits the padded column, so its comment stays aligned. The second, 41
    // characters long, overflows it and pushes the comment to the right.
    for (const std::string value : {"CANDLYTE.EXE L", "C:\\WWIV\\A\\MUCH\\LONGER\\PATH\\CANDLYTE.EXE L"}) {
        SCOPED_TRACE(value);
        const std::string text = host_ini_text({value});
        const std::vector<std::string> lines = lines_of(text);
        const std::string active = host_ini_logon_line(value);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(active.rfind("LOGON_CMD               = " + value + " ", 0), 0u) << active;
        EXPECT_NE(active.find("; "), std::string::npos);
        EXPECT_EQ(find_line(lines, host_ini_logon_line("")), -1);
        const long at = find_line(lines, active);
        // A line that was not found gives -1 and fails here too.
        ASSERT_GT(at, find_line(lines, "[WWIV]"));
        EXPECT_LT(at, find_line(lines, "[CTYPES]"));
        // Nothing else moved.
        const size_t cut = plain.find(host_ini_logon_line(""));
        EXPECT_EQ(text.substr(0, cut), plain.substr(0, cut));
        // The two tails start at different offsets when the lines differ in length: the
        // commented-out line has 73 characters, the one with the long value 96.
        EXPECT_EQ(text.substr(cut + active.size()), plain.substr(cut + host_ini_logon_line("").size()));
    }
}

TEST(DemoBbs, EachFlavourWritesItsNamesAndLineEnds) {
    struct Case {
        DemoFlavour flavour;
        const char *config, *ini, *users;
        bool crlf;
    };
    const Case cases[] = {
        {DemoFlavour::dos, "CONFIG.DAT", "WWIV.INI", "DATA/USER.LST", true},
        {DemoFlavour::native, "config.dat", "wwiv.ini", "data/user.lst", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempDir dir(false);
        DemoOptions o;
        o.flavour = c.flavour;
        o.config_json = true;
        // The quotes in the name make the JSON escaping visible.
        o.sysop_name = "MARLA \"MQ\" QUENBY";
        ASSERT_EQ(make_demo_bbs(dir.path(), o), "");
        std::string config, ini, json;
        ASSERT_TRUE(read_file(dir / c.config, config));
        // The binary image has the same size in both flavours; only the file's name and the texts
        // inside differ.
        EXPECT_EQ(config.size(), 5660u);
        EXPECT_TRUE(exists(dir / c.users));
        ASSERT_TRUE(read_file(dir / c.ini, ini));
        EXPECT_EQ(ini, c.crlf ? to_crlf(host_ini_text()) : host_ini_text());

        // config.json: the flavour's line ends, its directory texts and the name escaped.
        ASSERT_TRUE(read_file(dir / "config.json", json));
        EXPECT_EQ(json, c.crlf ? to_crlf(demo_config_json(o)) : demo_config_json(o));
        EXPECT_NE(json.find("\"sysopname\": \"MARLA \\\"MQ\\\" QUENBY\","), std::string::npos) << json;
        EXPECT_NE(json.find(c.crlf ? "\"gfilesdir\": \"GFILES\\\\\"," : "\"gfilesdir\": \"gfiles/\","),
                  std::string::npos)
            << json;
        EXPECT_NE(json.find("\"userreclen\": 1024"), std::string::npos);
    }
}

TEST(DemoBbs, TheHostIniCanBeLeftOutOrCopiedFromAFile) {
    TempDir dir(false);
    ASSERT_TRUE(write_file(dir / "mine.ini", "[WWIV]\nA=1\n"));
    struct Case {
        const char* name;
        DemoIni ini;
        DemoFlavour flavour;
        const char* file;
        const char* expected;  // nullptr: no file
    };
    const Case cases[] = {
        {"none", DemoIni::none, DemoFlavour::dos, "WWIV.INI", nullptr},
        {"copy, dos", DemoIni::copy, DemoFlavour::dos, "WWIV.INI", "[WWIV]\r\nA=1\r\n"},
        {"copy, native", DemoIni::copy, DemoFlavour::native, "wwiv.ini", "[WWIV]\nA=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a tree of its own below dir, so a file left by one case cannot satisfy or
        // break another.
        const std::string bbs = dir / c.name;
        DemoOptions o;
        o.flavour = c.flavour;
        o.ini = c.ini;
        o.ini_source = dir / "mine.ini";
        ASSERT_EQ(make_demo_bbs(bbs, o), "");
        EXPECT_FALSE(exists(bbs + "/config.json"));
        std::string got;
        if (c.expected == nullptr) {
            EXPECT_FALSE(exists(bbs + "/" + c.file));
        } else {
            ASSERT_TRUE(read_file(bbs + "/" + c.file, got));
            EXPECT_EQ(got, c.expected);
        }
    }
    DemoOptions missing;
    missing.ini = DemoIni::copy;
    missing.ini_source = dir / "no-such.ini";
    // The INI is handled last, so the directories and the other files already exist when this
    // fails; only the message is checked.
    EXPECT_EQ(make_demo_bbs(dir / "broken", missing), "cannot read " + missing.ini_source);
}

// The tool's command line, run as `make demo` runs it.
TEST(DemoBbs, TheToolTakesItsOptionsTheGnuWay) {
    SKIP_ON_WINDOWS("it runs the tool through a POSIX shell");
    TempDir dir(false);
    struct Case {
        std::string args;
        int code;
        const char* output;  // the start of what it prints
    };
    const std::string bbs = dir / "bbs";
    // The cases share one directory, and the last one has to succeed: the checks after the loop
    // read the tree it writes.
    const Case cases[] = {
        {"--help", 0, "Usage: make-demo-bbs [OPTION]... DIR\n"},
        {"", 2, "make-demo-bbs: no directory given\n"},
        {"--bogus " + bbs, 2, "make-demo-bbs: unknown option --bogus\n"},
        {bbs + " --logon-cmd", 2, "make-demo-bbs: option --logon-cmd needs a value\n"},
        {bbs + " other", 2, "make-demo-bbs: more than one directory given (other)\n"},
        {"--native --logon-cmd 'CANDLYTE L' --config-json " + bbs, 0, "Demo BBS written to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Error messages may go to stderr, so both streams are joined into the pipe.
        // CANDLYTE_BINARY_DIR has to be a string literal for the pieces to join.
        const std::string cmd = "'" CANDLYTE_BINARY_DIR "/make-demo-bbs' " + c.args + " 2>&1";
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        // Reads until end of file before pclose, so the tool never blocks on a full pipe or writes
        // to a closed one.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = pclose(p);
        // The exit code has a meaning only if the tool ended by itself, not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << out;
        EXPECT_EQ(out.rfind(c.output, 0), 0u) << out;
    }
    std::string ini;
    ASSERT_TRUE(read_file(bbs + "/wwiv.ini", ini));
    // The newlines on both sides make this match a whole line, and the plain LF shows that
    // --native took effect.
    EXPECT_NE(ini.find("\n" + host_ini_logon_line("CANDLYTE L") + "\n"), std::string::npos);
    EXPECT_TRUE(exists(bbs + "/config.json"));
    // The tool puts a stand-in lister into the tree unless told not to.
    EXPECT_TRUE(exists(bbs + "/candlyte.exe"));
    // Without --native the tool writes the DOS flavour, hence the upper-case names below.
    const std::string bare = dir / "bare";
    ASSERT_EQ(std::system(("'" CANDLYTE_BINARY_DIR "/make-demo-bbs' --no-lister '" + bare + "' >/dev/null").c_str()), 0);
    EXPECT_TRUE(exists(bare + "/CONFIG.DAT"));
    EXPECT_FALSE(exists(bare + "/CANDLYTE.EXE"));
}

}  // namespace
