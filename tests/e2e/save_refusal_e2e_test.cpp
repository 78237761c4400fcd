// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(SaveRefusalE2eOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they run the program through a POSIX shell and take permission bits away"); }
#else
// Saves the program cannot make, as a sysop meets them on the command line: a directory that
// takes no new file, a name in the way, a file held by another program, an old settings file
// that cannot be converted, a full disk. Each says why in one message and leaves every file as
// it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

// The program as the unprivileged user can start it: the build directory may lie in a
// private one (a clone made in mktemp -d), so a root run starts a copy in a scratch directory
// open to all.
const std::string& program() {
    static const std::string built = CANDLYTE_BINARY_DIR "/candlyte-config";
    if (geteuid() != 0) return built;
    static TempDir place(false);
    static const std::string copy = [] {
        const std::string to = place / "candlyte-config";
        std::string bytes;
        if (!read_file(built, bytes) || !write_file(to, bytes) || chmod(to.c_str(), 0755) != 0) return built;
        return to;
    }();
    return copy;
}

// The program run in `dir`; as root, as an unprivileged user, so permissions hold.
Result run(const std::string& dir, const std::string& args) {
    TempDir scratch(false);
    const std::string out = scratch / "out", err = scratch / "err";
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string cmd = "cd '" + dir + "' && " + as + "env -u CANDLYTE_DRIVE_C '" + program() + "' " + args +
                            " < /dev/null > '" + out + "' 2> '" + err + "'";
    Result r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

class SaveRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(make_demo_bbs(bbs_, DemoOptions{}), "");
        // The unprivileged user a root run drops to owns the tree and can reach it.
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
            ASSERT_EQ(std::system(("chown -R 65534:65534 '" + bbs_ + "'").c_str()), 0);
        }
    }
    void TearDown() override { chmod(bbs_.c_str(), 0755); }
    std::string ini() const { return bbs_ + "/WWIV.INI"; }
    TempDir tmp_{false};
    std::string bbs_ = tmp_ / "BBS";
};

// Neither the new file nor a journal can be made: the one line says so, with and without a
// section to create, and nothing is written.
TEST_F(SaveRefusal, ADirectoryThatTakesNoNewFileOrANameInTheWay) {
    const std::string no_new_file =
        "its directory takes no new file, so neither the new file a save writes nor the journal of a rewrite in "
        "place can be made there; nothing was written.";
    for (const bool section : {false, true}) {
        SCOPED_TRACE(section ? "section present" : "no section yet");
        if (section) {
            ASSERT_EQ(run(bbs_, "--set HEADER_STYLE=3").code, 0);
        }
        const std::string before = slurp(ini());

        ASSERT_EQ(chmod(bbs_.c_str(), 0555), 0);
        Result r = run(bbs_, "--set HEADER_STYLE=2");
        ASSERT_EQ(chmod(bbs_.c_str(), 0755), 0);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(ini()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(no_new_file), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("the settings were not saved"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(ini()), before);

        const std::string in_the_way = ini() + "-new";
        ASSERT_EQ(mkdir(in_the_way.c_str(), 0777), 0);
        r = run(bbs_, "--set HEADER_STYLE=2");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(in_the_way + " (a directory) is in the way of the new file a save writes; remove it. "
                                          "Nothing was written."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(slurp(ini()), before);
        ASSERT_EQ(rmdir(in_the_way.c_str()), 0);
        EXPECT_FALSE(access((ini() + "-journal").c_str(), F_OK) == 0);
    }
}

// Held by another program: --set waits about as long as a query, once, and says the file
// could not be written.
TEST_F(SaveRefusal, AHeldFileIsWaitedForOnce) {
    LockHolder holder(ini());
    ASSERT_TRUE(holder.holding());
    const std::string before = slurp(ini());
    const auto seconds = [](auto from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    auto start = std::chrono::steady_clock::now();
    const Result get = run(bbs_, "--get HEADER_STYLE");
    const double get_took = seconds(start);
    start = std::chrono::steady_clock::now();
    const Result set = run(bbs_, "--set HEADER_STYLE=2");
    const double set_took = seconds(start);
    holder.release();

    EXPECT_EQ(get.code, 1);
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(set.err, "\nWWIV.INI cannot be written: another program is using it (" + ini() + ").\n");
    EXPECT_EQ(slurp(ini()), before);
    // One wait is about a second; a second wait would double it.
    EXPECT_LT(set_took, get_took + 0.6) << "--set " << set_took << " s, --get " << get_took << " s";
}

// An old settings file with a field missing: --set writes nothing, not even a section of
// defaults, and says how to mend the file; --show never prints a control character.
TEST_F(SaveRefusal, AnOldSettingsFileThatCannotBeConverted) {
    const std::string cfg = bbs_ + "/CANDLYTE.CFG";
    const std::string shifted = "GFILES\r\nGFILES\r\n\r\nBD\r\nYes\r\nNo\r\nYes\r\nNo\r\nNo\r\nNo\r\nNo\r\n4\r\n3,2,5,7,1,2,1\r\n";
    ASSERT_TRUE(write_file(cfg, shifted));
    if (geteuid() == 0) {
        ASSERT_EQ(chown(cfg.c_str(), 65534, 65534), 0);
    }
    const std::string before = slurp(ini());
    for (const char* args : {"--set HEADER_STYLE=2", "--set LIST_COLORS=1,2,3,4,5,6,7 PAUSE_SCREEN=Yes "
                                                     "ALLOW_ABORT=Yes SHOW_BLANK_LISTS=No ADD_USER_NUMBERS=No"}) {
        SCOPED_TRACE(args);
        const Result r = run(bbs_, args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("\nCANDLYTE.CFG entry for LIST_COLORS must contain"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("WWIV.INI entry"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("CANDLYTE.CFG was not converted and nothing was written: correct the entries named "
                             "above in it"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(slurp(ini()), before);
        EXPECT_EQ(slurp(cfg), shifted);
    }
    const Result show = run(bbs_, "--show");
    EXPECT_EQ(show.code, 1);
    for (const char ch : show.out)
        EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << "control character " << int(ch);
    EXPECT_NE(show.out.find("\nLIST_COLORS=Y,s,N,?,e,?,o\n"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("\nLIST_COLORS=Y,s,N,\n"), std::string::npos) << show.out;
    // Neither the queries nor --check promise a conversion the next start would refuse.
    EXPECT_NE(show.err.find("cannot be converted as it stands: correct the entries named above in it, or delete"),
              std::string::npos)
        << show.err;
    EXPECT_EQ(show.err.find("moved into WWIV.INI"), std::string::npos) << show.err;
    const Result check = run(bbs_, "--check");
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("Correct them in "), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("Correct them with --set"), std::string::npos) << check.out;
}

// The BBS on a small file system that is full, as a sysop meets it: the first run (--set, the
// editor's start, /INSTALL) cannot add the section, and a later --set cannot save; each says
// that the device has no room, not that another program is using the file.
TEST_F(SaveRefusal, AFullDiskIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "a tmpfs can only be mounted as root here";
    // A mount namespace of this process's own, which the program run inherits: the tmpfs goes
    // with the process even when the test is killed.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "cannot make a private mount namespace here: " << std::strerror(errno);
    const std::string disk = tmp_ / "DISK";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string bbs = disk + "/BBS", ini = bbs + "/WWIV.INI", filler = disk + "/FILLER";
    DemoOptions demo;
    demo.lister = true;
    ASSERT_EQ(make_demo_bbs(bbs, demo), "");
    ASSERT_EQ(std::system(("chown -R 65534:65534 '" + bbs + "'").c_str()), 0);
    auto fill = [&] {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(512, 'x');
        size_t written = 0;  // never more than the 64 KiB the file system has
        while (written < (1u << 20) && ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
            written += block.size();
        while (written < (1u << 20) && ::write(fd, "x", 1) == 1) ++written;
        ::close(fd);
        ASSERT_LT(written, 1u << 20);
    };
    const std::string before = slurp(ini);
    fill();
    struct Run {
        std::string args;
        std::string shown;  // the settings file as the line names it
    };
    // /INSTALL needs the BBS directory's DOS form: the tree is drive C there.
    for (const Run& c : {Run{"--set HEADER_STYLE=2", ini}, Run{"", ini},
                         Run{"--drive C='" + bbs + "' /INSTALL", "C:\\WWIV.INI"}}) {
        SCOPED_TRACE("candlyte-config " + c.args);
        const Result r = run(bbs, c.args);
        EXPECT_EQ(r.code, 1);
        // The start-up's lines go to standard output, a command's messages to standard error.
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find("\nWWIV.INI cannot be written: no space left on device (" + c.shown + ").\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("another program"), std::string::npos) << said;
        EXPECT_EQ(slurp(ini), before);
    }

    ASSERT_EQ(unlink(filler.c_str()), 0);
    ASSERT_EQ(run(bbs, "--set HEADER_STYLE=3").code, 0);  // the section is there now
    const std::string with_section = slurp(ini);
    fill();
    const Result r = run(bbs, "--set HEADER_STYLE=2");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "\nCould not write " + ini + ": no space left on device; the settings were not saved.\n");
    EXPECT_EQ(slurp(ini), with_section);
}

}  // namespace
#endif  // _WIN32
