// The real program from a batch file or a pipe: the console phase needs no terminal, and the
// editor refuses to start without one, after saving what the start-up changed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "driver/host_records.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

struct Result {
    int code = -1;
    std::string out;
};

// Runs the program in `dir` with `input` on standard input and standard output a pipe.
Result run(const std::string& dir, const std::string& args, const std::string& input) {
    TempDir scratch(false);
    const std::string in = scratch / "in";
    write_file(in, input);
    const std::string cmd = "cd '" + dir + "' && CANDLYTE_DRIVE_C='" + dir + "/..' '" CANDLYTE_BINARY_DIR
                            "/candlyte-config' " + args + " < '" + in + "' 2>&1";
    Result r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ConsoleE2e, WithoutATerminalTheEditorDoesNotStartAndTheSectionIsSaved) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    ASSERT_EQ(make_demo_bbs(bbs, DemoOptions{}), "");
    const Result r = run(bbs, "", "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nThe configuration editor needs a terminal: standard input and output must be a terminal.\n");
    std::string ini;
    ASSERT_TRUE(read_file(bbs + "/WWIV.INI", ini));
    EXPECT_NE(ini.find("[Candlyte]\r\nASCII_PATH          =GFILES\r\n"), std::string::npos);
}

TEST(ConsoleE2e, InstallAnswersFromAPipe) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    DemoOptions o;
    o.logon_event = "C:\\BBS\\OTHER.EXE";
    ASSERT_EQ(make_demo_bbs(bbs, o), "");
    const Result r = run(bbs, "/install", "y");
    EXPECT_EQ(r.code, 0);
    // The program's own path in DOS form, through the drive mapping of its build directory.
    EXPECT_EQ(r.out.rfind("\nCandlyte v1.22 Logon Event Installation\n\nCurrent logon event: C:\\BBS\\OTHER.EXE\n\n"
                          "Change it? Yes\n\nFinished!\n",
                          0),
              0u)
        << r.out;
    std::string config;
    ASSERT_TRUE(read_file(bbs + "/CONFIG.DAT", config));
    ASSERT_EQ(config.size(), kHostConfigSize);
    HostConfig c;
    std::copy(config.begin(), config.end(), c.image);
    EXPECT_TRUE(c.logon_event().ends_with("\\CANDLYTE.EXE L")) << c.logon_event();

    // Asked again: already installed, nothing asked, nothing written.
    const Result again = run(bbs, "/INSTALL", "");
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "\nCandlyte v1.22 has already been installed.\n");
}

}  // namespace
