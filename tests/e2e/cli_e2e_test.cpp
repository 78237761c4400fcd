// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(CliOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program through a POSIX shell; under wine the command line is tested by the Windows end-to-end run"); }
#else
// The command line, as scripts use it: the real program on both kinds of tree, with its
// standard output, standard error and exit code, and the files' bytes and time stamps.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/settings_table.h"
#include "inifile/ini_file.h"
#include "platform/clock.h"
#include "tests/support/files.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

// The program run in `dir` with `args` (a shell word list), standard input empty; standard
// output to a file unless `to` redirects it elsewhere (">/dev/full", ">&-").
Result run(const std::string& dir, const std::string& args, const std::string& env = "env -u CANDLYTE_DRIVE_C",
           const std::string& to = "") {
    TempDir scratch(false);
    const std::string out = scratch / "out", err = scratch / "err";
    const std::string cmd = "cd '" + dir + "' && " + env + " '" CANDLYTE_BINARY_DIR "/candlyte-config' " + args +
                            " < /dev/null " + (to.empty() ? "> '" + out + "'" : to) + " 2> '" + err + "'";
    Result r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

struct Stamp {
    std::string bytes;
    long long mtime_ns = 0;
    bool operator==(const Stamp& o) const { return bytes == o.bytes && mtime_ns == o.mtime_ns; }
};
Stamp stamp(const std::string& path) {
    Stamp s;
    s.bytes = slurp(path);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) s.mtime_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

class Cli : public ::testing::TestWithParam<DemoFlavour> {
protected:
    void SetUp() override {
        DemoOptions o;
        o.flavour = GetParam();
        ASSERT_EQ(make_demo_bbs(bbs_, o), "");
    }
    bool dos() const { return GetParam() == DemoFlavour::dos; }
    std::string ini() const { return bbs_ + (dos() ? "/WWIV.INI" : "/wwiv.ini"); }
    std::string gfiles() const { return dos() ? "GFILES" : "gfiles"; }
    TempDir tmp_{false};
    std::string bbs_ = tmp_ / "BBS";
};

// --show before the section exists: the default lines as the first start leaves them, the
// directory "$" stands for written in its place.
std::string defaults(const std::string& gfiles) {
    std::string out;
    for (const SettingRow& row : kSettings)
        out += std::string(row.key) + "=" + (row.gfiles_default ? gfiles : std::string(row.default_value)) + "\n";
    return out;
}

// Every command in turn on one tree: what it prints, its exit code, and whether WWIV.INI
// changed. Queries and refused commands leave every byte and the time stamp as they were.
TEST_P(Cli, EveryCommand) {
    const std::string usage_start = "Usage: candlyte-config [OPTION]... [/INSTALL | /UNINSTALL]\n";
    const std::string missing = "\nThe [Candlyte] section of WWIV.INI does not exist yet: these are the defaults it "
                                "is created with at the next start.\n";
    const std::string try_help = "\nTry 'candlyte-config --help'.\n";
    struct Case {
        const char* args;
        int code;
        std::function<void(const Result&)> check;
        bool writes;
    };
    const Case cases[] = {
        {"--help", 0, [&](const Result& r) { EXPECT_EQ(r.out.substr(0, usage_start.size()), usage_start); }, false},
        {"-h", 0, [&](const Result& r) { EXPECT_EQ(r.out.substr(0, usage_start.size()), usage_start); }, false},
        {"'/?'", 0, [&](const Result& r) { EXPECT_EQ(r.out.substr(0, usage_start.size()), usage_start); }, false},
        {"--version", 0, [](const Result& r) { EXPECT_EQ(r.out, "candlyte-config 1.04\n"); }, false},
        {"--show", 0,
         [&](const Result& r) {
             EXPECT_EQ(r.out, defaults(gfiles()));
             EXPECT_EQ(r.err, missing);
         },
         false},
        {"--get clear_screen", 0, [](const Result& r) { EXPECT_EQ(r.out, "Yes\n"); }, false},
        {"--get=ASCII_PATH", 0, [&](const Result& r) { EXPECT_EQ(r.out, gfiles() + "\n"); }, false},
        {"--get header_style --get clear_screen --g=ASCII_PATH", 0,
         [&](const Result& r) {
             EXPECT_EQ(r.out, "1\nYes\n" + gfiles() + "\n");
             EXPECT_EQ(r.err, missing);
         },
         false},
        {"--bogus", 2,
         [&](const Result& r) {
             EXPECT_EQ(r.out, "");
             EXPECT_EQ(r.err, "candlyte-config: unrecognized option '--bogus'" + try_help);
         },
         false},
        {"--get", 2, [&](const Result& r) { EXPECT_EQ(r.err, "candlyte-config: option '--get' needs a value" + try_help); },
         false},
        {"--get NOPE", 2, [&](const Result& r) { EXPECT_EQ(r.err, "candlyte-config: unknown setting 'NOPE'" + try_help); },
         false},
        {"--set NOPE=1", 2, [](const Result& r) { EXPECT_NE(r.err.find("unknown setting 'NOPE'"), std::string::npos); },
         false},
        {"--drive Q", 2, [](const Result& r) { EXPECT_NE(r.err.find("--drive takes X=DIR"), std::string::npos); }, false},
        {"--show --get X", 2, [](const Result& r) { EXPECT_NE(r.err.find("only one of"), std::string::npos); }, false},
        // All or nothing: a word that is no setting, or /INSTALL beside it, and nothing is done.
        {"--set HEADER_STYLE=4 CLEAR_SCREEN No", 2,
         [&](const Result& r) {
             EXPECT_EQ(r.err, "candlyte-config: --set takes KEY=VALUE, not 'CLEAR_SCREEN'" + try_help);
         },
         false},
        {"--set HEADER_STYLE=4 -- --show", 2,
         [&](const Result& r) { EXPECT_EQ(r.err, "candlyte-config: --set takes KEY=VALUE, not '--show'" + try_help); },
         false},
        {"/install --set HEADER_STYLE=4", 2,
         [&](const Result& r) { EXPECT_EQ(r.err, "candlyte-config: /INSTALL cannot be given with --set" + try_help); },
         false},
        {"--yes --check /INSTALL", 2,
         [&](const Result& r) {
             EXPECT_EQ(r.out, "");
             EXPECT_EQ(r.err, "candlyte-config: /INSTALL cannot be given with --check" + try_help);
         },
         false},
        {"--s", 2,
         [&](const Result& r) {
             EXPECT_EQ(r.err, "candlyte-config: option '--s' is ambiguous; possibilities: '--show' '--set'" + try_help);
         },
         false},
        {"--charset ebcdic", 2, [](const Result& r) { EXPECT_NE(r.err.find("unknown character set"), std::string::npos); },
         false},
        // All or nothing: one invalid value and nothing is written.
        {"--set CLEAR_SCREEN=No HEADER_STYLE=12 ASCII_PATH=nowhere", 1,
         [](const Result& r) {
             EXPECT_EQ(r.out, "");
             EXPECT_EQ(r.err,
                       "\nWWIV.INI entry for HEADER_STYLE must contain a number between 1 and 11.\n"
                       "\nWWIV.INI entry for ASCII_PATH must contain an existing directory.\n");
         },
         false},
        {"--set CLEAR_SCREEN=No header_style=4 ascii_path=data", 0, [](const Result& r) { EXPECT_EQ(r.out, ""); },
         true},
        {"--get HEADER_STYLE", 0, [](const Result& r) { EXPECT_EQ(r.out, "4\n"); }, false},
        // The section created, with the directory "$" stood for in ANSI_PATH.
        {"--get ASCII_PATH --get ANSI_PATH", 0, [&](const Result& r) { EXPECT_EQ(r.out, "DATA\n" + gfiles() + "\n"); },
         false},
        // Already so: nothing written ("$" for the directory it stands for included).
        {"--set CLEAR_SCREEN=no HEADER_STYLE=4 ANSI_PATH=$", 0, [](const Result& r) { EXPECT_EQ(r.err, ""); }, false},
        {"--set LIST_COLORS=1234567 TODAY_OPTS=BD", 0, [](const Result&) {}, true},
        {"--get LIST_COLORS", 0, [](const Result& r) { EXPECT_EQ(r.out, "1,2,3,4,5,6,7\n"); }, false},
        {"--check", 1,
         [](const Result& r) {
             EXPECT_NE(r.out.find("ok   CONFIG.DAT\n"), std::string::npos) << r.out;
             EXPECT_NE(r.out.find("ok   settings\n"), std::string::npos) << r.out;
             EXPECT_NE(r.out.find("FAIL logon event: CANDLYTE.EXE was found neither"), std::string::npos) << r.out;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Stamp before = stamp(ini());
        usleep(20000);  // a write in this run would show in the time stamp
        const Result r = run(bbs_, c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        c.check(r);
        const Stamp after = stamp(ini());
        if (c.writes)
            EXPECT_FALSE(after == before);
        else
            EXPECT_TRUE(after == before) << "WWIV.INI changed";
        struct stat st;
        EXPECT_NE(stat((ini() + "-journal").c_str(), &st), 0);
    }
}

// A "$" list path is what the file holds and what the queries say, with the directory it
// stands for; the queries never write, and the first --set writes that directory in its place.
TEST_P(Cli, ADollarPathIsWrittenBackBySetAndNeverByAQuery) {
    ASSERT_EQ(run(bbs_, "--set HEADER_STYLE=2").code, 0);
    std::string text = slurp(ini());
    const std::string ascii = "ASCII_PATH          =" + gfiles();
    ASSERT_NE(text.find(ascii), std::string::npos) << text;
    ASSERT_NE(text.find("ANSI_PATH           =" + gfiles()), std::string::npos) << text;
    // The sysop puts "$" back by hand.
    text.replace(text.find(ascii), ascii.size(), "ASCII_PATH          =$");
    ASSERT_TRUE(write_file(ini(), text));
    const Stamp before = stamp(ini());
    usleep(20000);
    const Result show = run(bbs_, "--show");
    EXPECT_EQ(show.code, 0);
    EXPECT_NE(show.out.find("ASCII_PATH=$ ; " + gfiles() + "\nANSI_PATH=" + gfiles() + "\n"), std::string::npos)
        << show.out;
    EXPECT_EQ(run(bbs_, "--get ASCII_PATH").out, "$\n");
    run(bbs_, "--check");
    EXPECT_TRUE(stamp(ini()) == before) << "a query wrote";

    // A --set of another key writes it, and the directory in place of "$"; nothing else.
    ASSERT_EQ(run(bbs_, "--set HEADER_STYLE=3").code, 0);
    std::string want = text;
    want.replace(want.find("ASCII_PATH          =$"), 22, ascii);
    want.replace(want.find("HEADER_STYLE        =2"), 22, "HEADER_STYLE        =3");
    EXPECT_EQ(slurp(ini()), want);
    // Then every value is as the file holds it: nothing to write, "$" for the directory too.
    const Stamp written = stamp(ini());
    usleep(20000);
    EXPECT_EQ(run(bbs_, "--set HEADER_STYLE=3 ASCII_PATH=$").code, 0);
    EXPECT_TRUE(stamp(ini()) == written) << "nothing to write";
}

// Directories here whose names the DOS lister cannot use are refused by --set, and failed by
// --check when the section holds one.
TEST_P(Cli, APathTheDosListerCannotNameIsRefused) {
    ASSERT_EQ(run(bbs_, "--set HEADER_STYLE=2").code, 0);
    const Stamp before = stamp(ini());
    for (const std::string dir : {"LONGDIRECTORYNAME", "ABCDEFGHI.TXT", "A.B.C", "A+B", "\xC3\x84" "B"}) {
        SCOPED_TRACE(dir);
        ASSERT_EQ(mkdir((bbs_ + "/" + gfiles() + "/" + dir).c_str(), 0755), 0);
        const Result r = run(bbs_, "--set 'ANSI_PATH=GFILES\\" + dir + "'");
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("WWIV.INI entry for ANSI_PATH must contain a DOS path, relative or on a mapped drive, each "
                             "part a DOS 8.3 name: " + dir),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(stamp(ini()) == before) << "nothing written";
    std::string text = slurp(ini());
    const std::string today = "TODAY_PATH          =";
    text.replace(text.find(today), today.size(), today + "GFILES\\LONGDIRECTORYNAME");
    ASSERT_TRUE(write_file(ini(), text));
    const Result check = run(bbs_, "--check");
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("FAIL TODAY_PATH GFILES\\LONGDIRECTORYNAME: the lister needs a DOS path"), std::string::npos)
        << check.out;
}

// A character set the environment names wrongly stops only the editor, which draws with it.
TEST_P(Cli, AnUnknownCharsetVariableStopsOnlyTheEditor) {
    const std::string env = "env -u CANDLYTE_DRIVE_C CANDLYTE_CHARSET=bogus";
    for (const char* args : {"--show", "--get HEADER_STYLE", "--set HEADER_STYLE=3", "--check"}) {
        SCOPED_TRACE(args);
        const Result r = run(bbs_, args, env);
        EXPECT_NE(r.code, 2) << r.err;
        EXPECT_EQ(r.err.find("CANDLYTE_CHARSET"), std::string::npos) << r.err;
    }
    const Result r = run(bbs_, "", env);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "candlyte-config: CANDLYTE_CHARSET names an unknown character set, \"bogus\" (use utf8, cp437 or "
                     "ascii)\nTry 'candlyte-config --help'.\n");
}

// A setting the section holds wrongly is shown as it is stored, with its message.
TEST_P(Cli, AnInvalidSettingIsShownAsStored) {
    ASSERT_EQ(run(bbs_, "--set HEADER_STYLE=3").code, 0);
    std::string text = slurp(ini());
    const size_t at = text.find("CLEAR_SCREEN        =Yes");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 24, "CLEAR_SCREEN        =Maybe");
    ASSERT_TRUE(write_file(ini(), text));
    const Stamp before = stamp(ini());
    const Result r = run(bbs_, "--show");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nCLEAR_SCREEN=Maybe\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nHEADER_STYLE=3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "\nWWIV.INI entry for CLEAR_SCREEN must contain a Yes or No.\n");
    EXPECT_TRUE(stamp(ini()) == before);
}

// --bbsdir and --drive stand for the directory and the environment.
TEST_P(Cli, BbsDirAndDrive) {
    DemoOptions absolute;
    absolute.flavour = GetParam();
    absolute.gfiles_dir_text = "D:\\BBS\\GFILES\\";
    absolute.data_dir_text = "D:\\BBS\\DATA\\";
    ASSERT_EQ(make_demo_bbs(bbs_, absolute), "");
    ASSERT_TRUE(write_file(bbs_ + "/CANDLYTE.EXE", "MZ"));
    const Result r = run(tmp_.path(), "--bbsdir '" + bbs_ + "' --drive 'D=" + tmp_.path() + "' --yes /INSTALL");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "\nCandlyte v1.22 Logon Event Installation\n\nFinished!\n");
    const Result check = run(tmp_.path(), "--bbsdir '" + bbs_ + "' --drive D=" + tmp_.path() + " --check");
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_NE(check.out.find("ok   logon event of every node: D:\\BBS\\CANDLYTE.EXE L, from CONFIG.DAT's logon event\n"),
              std::string::npos)
        << check.out;
    const Result nowhere = run(tmp_.path(), "--bbsdir '" + tmp_.path() + "/nowhere' --show");
    EXPECT_EQ(nowhere.code, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_EQ(nowhere.err, "\nCannot change to " + tmp_.path() + "/nowhere.\n");
    // A drive that would stand for no directory is said, before anything is read.
    const struct {
        std::string dir, why;
    } not_dirs[] = {
        {tmp_.path() + "/nowhere", "no such file or directory"},
        {bbs_ + "/CANDLYTE.EXE", "it is not a directory"},
    };
    for (const auto& c : not_dirs) {
        SCOPED_TRACE(c.dir);
        const Result bad = run(bbs_, "--drive 'D=" + c.dir + "' --show");
        EXPECT_EQ(bad.code, 1);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "\nDrive D: cannot stand for " + c.dir + ": " + c.why + ".\n");
    }
}

// A WWIV.INI that is there but cannot be opened is no missing one: the queries say what is
// wrong and fail, as a --set does, rather than show the defaults.
TEST_P(Cli, AWwivIniThatCannotBeReadFailsEveryQuery) {
    const std::string dos_ini = ini();  // the name the program asks for: the host's own
    struct Shape {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    const Shape shapes[] = {
        {"directory", [&] { ASSERT_EQ(mkdir(ini().c_str(), 0755), 0); }, "it is a directory"},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(ini().c_str(), 0644), 0); }, "it is not a regular file"},
        {"dangling link", [&] { ASSERT_EQ(symlink("gone.ini", ini().c_str()), 0); },
         "it is a symbolic link to a missing file"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_EQ(std::remove(ini().c_str()), 0);
        shape.make();
        const std::string message = "\nWWIV.INI cannot be read: " + std::string(shape.why) + " (" + dos_ini + ").\n";
        for (const char* args : {"--show", "--get HEADER_STYLE"}) {
            SCOPED_TRACE(args);
            const Result r = run(bbs_, args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, message);
        }
        const Result check = run(bbs_, "--check");
        EXPECT_EQ(check.code, 1);
        EXPECT_NE(check.out.find("FAIL WWIV.INI: " + message.substr(1, message.size() - 2) + "\n"), std::string::npos)
            << check.out;
        EXPECT_EQ(check.out.find("ok   WWIV.INI"), std::string::npos) << check.out;
        EXPECT_EQ(check.out.find("[Candlyte] section"), std::string::npos) << check.out;
    }
}

// Held by another program for longer than the retries last.
TEST_P(Cli, AWwivIniHeldPastTheRetriesIsSaidSo) {
    LockHolder holder(ini());
    ASSERT_TRUE(holder.holding());
    const Result r = run(bbs_, "--get HEADER_STYLE");
    holder.release();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nWWIV.INI cannot be read: another program is using it (" + ini() + ").\n");
}

// --check says so when there is no WWIV.INI at all, rather than "ok".
TEST_P(Cli, CheckWithoutWwivIni) {
    ASSERT_EQ(std::remove(ini().c_str()), 0);
    const Result r = run(bbs_, "--check");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("ok   WWIV.INI"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAIL WWIV.INI " + ini() + ": does not exist; run candlyte-config once to create it "
                         "with the [Candlyte] section\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ok   settings\n"), std::string::npos) << r.out;
    struct stat st;
    EXPECT_NE(stat(ini().c_str(), &st), 0) << "--check created it";
}

// A result that does not reach standard output is a failure, said on standard error; with
// standard output closed, nothing meant for it lands in a file the program opens.
TEST_P(Cli, AResultThatCannotBeWrittenIsReported) {
    const std::string config = bbs_ + (dos() ? "/CONFIG.DAT" : "/config.dat");
    for (const char* to : {">/dev/full", ">&-"}) {
        const std::string why = std::string(to) == ">&-" ? "it is closed" : "no space left on device";
        for (const char* args : {"--show", "--get HEADER_STYLE", "--check", "--help", "--version"}) {
            SCOPED_TRACE(std::string(args) + " " + to);
            const Result r = run(bbs_, args, "env -u CANDLYTE_DRIVE_C", to);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("\nThe result could not be written to standard output: " + why + ".\n"),
                      std::string::npos)
                << r.err;
        }
    }
    // /INSTALL prints its dialogue on standard output while CONFIG.DAT is open for writing.
    ASSERT_TRUE(write_file(bbs_ + "/CANDLYTE.EXE", "MZ"));
    run(bbs_, "--yes /INSTALL", "env CANDLYTE_DRIVE_C=" + bbs_, ">&-");
    EXPECT_EQ(slurp(config).find("Installation"), std::string::npos);
    EXPECT_EQ(slurp(ini()).find("Installation"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothTrees, Cli, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         [](const ::testing::TestParamInfo<DemoFlavour>& p) {
                             return p.param == DemoFlavour::dos ? "dos" : "native";
                         });

// --set beside other processes that save their own sections of the same file, and beside
// another --set of other keys: every process's last saved value is there in the end.
TEST(CliContention, SetLosesNothingBesideOtherSaves) {
    TempDir tmp(false);
    const std::string bbs = tmp / "BBS";
    ASSERT_EQ(make_demo_bbs(bbs, DemoOptions{}), "");
    ASSERT_EQ(run(bbs, "--set HEADER_STYLE=1").code, 0);  // the section exists from the start
    constexpr int kNodes = 3, kRounds = 15;
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int n = 0; n < kNodes + 2; ++n) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(p[0]);
            int last = -1;
            if (n < kNodes) {
                // Another add-on saving its own section.
                platform::reset_clock();
                if (chdir(bbs.c_str()) != 0) _exit(3);
                const std::string name = "Node" + std::to_string(n);
                for (int round = 0; round < kRounds; ++round) {
                    IniFile ini;
                    if (ini.open("WWIV.INI", name.c_str(), nullptr) == IniOpen::failed) continue;
                    ini.set("VALUE=" + std::to_string(round));
                    if (ini.close()) last = round;
                }
            } else {
                // Two scripts setting different keys of ours.
                for (int round = 0; round < kRounds; ++round) {
                    const std::string arg = n == kNodes ? "--set HEADER_STYLE=" + std::to_string(1 + round % 11)
                                                        : "--set TODAY_OPTS=" + std::string(1 + round % 9, 'B');
                    if (run(bbs, arg).code == 0) last = round;
                }
            }
            if (write(p[1], &last, sizeof last) != sizeof last) _exit(4);
            _exit(0);
        }
        close(p[1]);
        pids.push_back(pid);
        pipes.push_back(p[0]);
    }
    std::vector<int> last(pids.size(), -2);
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        ASSERT_EQ(read(pipes[i], &last[i], sizeof last[i]), static_cast<ssize_t>(sizeof last[i]));
        close(pipes[i]);
        waitpid(pids[i], &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = slurp(bbs + "/WWIV.INI");
    for (int n = 0; n < kNodes; ++n) {
        SCOPED_TRACE(n);
        ASSERT_GE(last[n], 0);
        const std::string header = "[Node" + std::to_string(n) + "]";
        EXPECT_EQ(text.find(header), text.rfind(header));
        EXPECT_NE(text.find(header + "\r\nVALUE=" + std::to_string(last[n]) + "\r\n"), std::string::npos);
    }
    ASSERT_GE(last[kNodes], 0);
    ASSERT_GE(last[kNodes + 1], 0);
    EXPECT_EQ(text.find("[Candlyte]"), text.rfind("[Candlyte]"));
    EXPECT_EQ(run(bbs, "--get HEADER_STYLE").out, std::to_string(1 + last[kNodes] % 11) + "\n");
    EXPECT_EQ(run(bbs, "--get TODAY_OPTS").out, std::string(1 + last[kNodes + 1] % 9, 'B') + "\n");
}

// The bash completion offers the options, and the keys after --get and --set.
TEST(CliCompletion, OptionsAndKeys) {
    std::string every_key;
    for (const SettingRow& row : kSettings) every_key += (every_key.empty() ? "" : " ") + std::string(row.key);
    const struct {
        const char* words;
        int cword;
        std::string expected;
    } cases[] = {
        {"candlyte-config --s", 1, "--show --set"},
        {"candlyte-config --get he", 2, "HEADER_STYLE"},
        {"candlyte-config --set CLEAR", 2, "CLEAR_SCREEN="},
        {"candlyte-config --set A=1 LIST", 3, "LIST_COLORS="},
        {"candlyte-config --charset c", 2, "cp437"},
        // Bash hands "KEY=VALUE" over as three words, and "--get=" as two.
        {"candlyte-config --set A = 1 LIST", 5, "LIST_COLORS="},
        {"candlyte-config --set HEADER_STYLE = 2 CLEAR_SCREEN = No --sh", 8, "--show"},
        {"candlyte-config --get = he", 3, "HEADER_STYLE"},
        {"candlyte-config --get =", 2, every_key},
        {"candlyte-config --set = clear", 3, "CLEAR_SCREEN="},
        {"candlyte-config --set A = 1 B =", 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        TempDir scratch(false);
        const std::string out = scratch / "out";
        const std::string cmd = "bash -c 'source " CANDLYTE_BINARY_DIR "/completion/candlyte-config; "
                                "COMP_WORDS=(" + std::string(c.words) + "); COMP_CWORD=" + std::to_string(c.cword) +
                                "; _candlyte_config; echo \"${COMPREPLY[*]}\"' > '" + out + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(slurp(out), c.expected + "\n");
    }
}

}  // namespace
#endif  // _WIN32
