// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(DiskFullOnWindows, PosixOnly) { SKIP_ON_WINDOWS("they mount a small tmpfs in a Linux mount namespace"); }
#else
// A real full disk: a small tmpfs filled to the last page. A save that cannot get the space
// for its journal or its new text must leave the file as it was and say so; once there is
// room again the same save goes through.
#include <fcntl.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/inifile/ini_support.h"

namespace {

using namespace ini_test;

class DiskFull : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "a tmpfs can only be mounted as root here";
        // A mount namespace of this process's own: the tmpfs goes away with the process, even
        // when the test is killed before it can unmount.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "cannot make a private mount namespace here: " << std::strerror(errno);
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);  // into the mounted file system
        struct statfs fs;
        ASSERT_EQ(statfs(".", &fs), 0);
        ASSERT_EQ(fs.f_type, static_cast<decltype(fs.f_type)>(TMPFS_MAGIC));
    }
    void TearDown() override {
        if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
        }
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    // Writes a filler file until the file system refuses another byte.
    void fill() {
        const int fd = ::open("FILLER", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(512, 'x');
        size_t written = 0;  // never more than the 64 KiB the file system has
        while (written < (1u << 20) && ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
            written += block.size();
        while (written < (1u << 20) && ::write(fd, "x", 1) == 1) ++written;
        ASSERT_LT(written, 1u << 20);
        ::close(fd);
    }
    TempDir dir_{false};
    std::string old_cwd_;
    bool mounted_ = false;
};

TEST_P(DiskFull, ASaveThatFindsNoRoomKeepsTheOldTextAndSaysSo) {
    if (!have_fixture(GetParam())) GTEST_SKIP() << kNoExtraFixtures;
    ASSERT_TRUE(write_file("WWIV.INI", fixture(GetParam())));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);  // the section is added
    ASSERT_TRUE(ini.close());
    const std::string before = slurp("WWIV.INI");

    fill();
    // One change that grows the file, one that keeps its length.
    for (const char* line : {"ASCII_PATH          =C:\\BBS\\GFILES\\LISTINGS", "HEADER_STYLE        =2"}) {
        ASSERT_NE(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::failed);
        ASSERT_EQ(ini.set(line), 1);
        const IniSaved saved = ini.close();
        EXPECT_FALSE(saved) << line;
        EXPECT_EQ(saved.problem.what, IniProblem::What::update) << line;
        EXPECT_EQ(saved.problem.error, ENOSPC) << line;
        EXPECT_EQ(slurp("WWIV.INI"), before) << line;
        EXPECT_FALSE(exists("WWIV.INI-journal"));
    }

    ASSERT_EQ(unlink("FILLER"), 0);
    ASSERT_NE(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::failed);
    ini.set("ASCII_PATH          =C:\\BBS\\GFILES\\LISTINGS");
    EXPECT_TRUE(ini.close());
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(ini.get("ASCII_PATH"), "C:\\BBS\\GFILES\\LISTINGS");
    ini.close();
}

// A file without the section on a full disk: the section cannot be added, the open fails
// saying the disk is full (not that the file is in use), and the file stays as it was.
TEST_P(DiskFull, ASectionThatFindsNoRoomIsNotAddedAndTheDiskIsNamed) {
    if (!have_fixture(GetParam())) GTEST_SKIP() << kNoExtraFixtures;
    ASSERT_TRUE(write_file("WWIV.INI", fixture(GetParam())));
    const std::string before = slurp("WWIV.INI");
    fill();
    IniFile ini;
    const IniOpened opened = ini.open("WWIV.INI", "Candlyte", kDefaults);
    EXPECT_EQ(opened, IniOpen::failed);
    EXPECT_EQ(opened.problem.what, IniProblem::What::update);
    EXPECT_EQ(opened.problem.error, ENOSPC);
    EXPECT_EQ(opened.block.why, IniWriteBlock::Why::none);
    ini.close();
    EXPECT_EQ(slurp("WWIV.INI"), before);
    EXPECT_FALSE(exists("WWIV.INI-new"));
    EXPECT_FALSE(exists("WWIV.INI-journal"));
}

INSTANTIATE_TEST_SUITE_P(HostFiles, DiskFull, ::testing::Values(kOwnHost, "wwiv-5x.ini", "wwiv-500.ini"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return name_part(p.param); });

}  // namespace
#endif  // _WIN32
