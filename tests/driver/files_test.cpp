// SPDX-License-Identifier: Apache-2.0
// The host files as they are found on real trees: a WWIV.INI that cannot be used gets one
// line saying why; a FIFO, directory or device where a file is expected is refused at once
// instead of blocking; the editor names the WWIV.INI it really edits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/dos_path.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "tests/support/skip.h"

namespace {

// A FIFO that is opened the blocking way never returns: the test fails instead of hanging.
struct Watchdog {
    Watchdog() { alarm(20); }
    ~Watchdog() { alarm(0); }
};

// Refuses opens of WWIV.INI that write or create, as for a sysop without the right.
int no_write_open(const char* path, int flags, mode_t mode) {
    if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    return platform::real_os().open(path, flags, mode);
}

// A section of the sysop's own values, the others at their defaults.
std::vector<std::string> own_lines() {
    return with_lines(default_lines(), {"ASCII_PATH          =C:\\ASC", "ANSI_PATH           =C:\\ANS",
                                        "TODAY_OPTS          =B", "CLEAR_SCREEN        =No", "HEADER_STYLE        =4"});
}

using FilesTest = BbsTest;

// What is really wrong, once, instead of a line for every setting an empty section lacks.
TEST_P(FilesTest, AWwivIniThatCannotBeUsedIsSaidSoOnce) {
    const std::string path = shown_path(platform::current_dir_dos() + "/" + shown_ini_file());
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string line;
    };
    const Case cases[] = {
        {"a directory", [&] { ASSERT_EQ(mkdir(ini_file().c_str(), 0755), 0); },
         "\nWWIV.INI cannot be read: it is a directory (" + path + ").\n"},
        {"a dangling symbolic link", [&] { ASSERT_EQ(symlink("gone.ini", ini_file().c_str()), 0); },
         "\nWWIV.INI cannot be read: it is a symbolic link to a missing file (" + path + ").\n"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(ini_file().c_str(), 0644), 0); },
         "\nWWIV.INI cannot be read: it is not a regular file (" + path + ").\n"},
        {"missing where it may not be created", [] { platform::os().open = no_write_open; },
         "\nWWIV.INI cannot be created: permission denied (" + path + ").\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Windows trees hold neither symbolic links nor FIFOs.
        if (kOnWindows && (std::string(c.name) == "a dangling symbolic link" || std::string(c.name) == "a FIFO"))
            continue;
        Watchdog w;
        ASSERT_EQ(unlink(ini_file().c_str()), 0);
        c.make();
        const StageRun r = run_program();
        platform::reset_os();
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.editor_called);
        // Put the tree back for the next case.
        struct stat st;
        if (lstat(ini_file().c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                rmdir(ini_file().c_str());
            else
                unlink(ini_file().c_str());
        }
        ASSERT_TRUE(write_file(ini_file(), host_ini_));
    }
}

// A file that can be read but not written: said once, and the editor still opens to look;
// a save then fails as it always does.
TEST_P(FilesTest, AReadOnlyWwivIniCanStillBeLookedAt) {
    write_section(own_lines());
    const std::string before = read(ini_file());
    platform::os().open = no_write_open;
    const std::string cannot = "\nWWIV.INI cannot be written: permission denied (" +
                               shown_path(platform::current_dir_dos() + "/" + shown_ini_file()) + ").\n";
    StageRun r = run_program();
    EXPECT_EQ(r.out, cannot);
    EXPECT_EQ(r.code, 0);
    ASSERT_TRUE(r.editor_called);
    EXPECT_EQ(r.saved.ascii_path, "C:\\ASC");
    EXPECT_FALSE(r.saved.clear_screen);
    EXPECT_EQ(r.saved.header_style, 4);

    RunOptions changed;
    changed.in_editor = [](SettingsSession& session) {
        session.working().header_style = 5;
        session.store();
    };
    r = run_program(changed);
    platform::reset_os();
    EXPECT_EQ(r.out, cannot + "\nCould not write " + shown_path(platform::current_dir_dos() + "/" + shown_ini_file()) +
                         ": permission denied; the settings were not saved.\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(read(ini_file()), before);
}

// A write into the file that fails (a full disk, a file system gone read-only, the disk
// itself) is said by its own error, never blamed on another program: before the section
// exists, by the start-up's line; with the section there, by the line of the failed save.
// Both ways of saving: a new file, and the rewrite in place of a file with a second link
// (Windows saves every file in place).
TEST_P(FilesTest, AFailedWriteIsNamedByItsError) {
    struct Case {
        int error;
        const char* said;
    };
    const Case cases[] = {
        {ENOSPC, "no space left on device"},
        {EROFS, "read-only file system"},
        {EIO, "input/output error"},
    };
    static int injected = 0;
    const std::string path = shown_path(platform::current_dir_dos() + "/" + shown_ini_file());
    const std::string host_text = read(ini_file());
    for (const bool linked : {false, true})
    for (const Case& c : cases) {
        if (linked && kOnWindows) continue;
        SCOPED_TRACE(std::string(c.said) + (linked ? ", in place" : ", new file"));
        // Every write of the save fails: the new file's, or the journal's where the save is in place.
        injected = c.error;
        auto fail_writes = [] {
            platform::os().write = [](int, const void*, size_t) -> ssize_t {
                errno = injected;
                return -1;
            };
            platform::os().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
                errno = injected;
                return -1;
            };
            platform::os().fallocate = [](int, off_t, off_t) { return injected; };
        };

        unlink("SECOND.LNK");
        ASSERT_TRUE(write_file(ini_file(), host_text));  // no section yet
        if (linked) {
            ASSERT_EQ(link(ini_file().c_str(), "SECOND.LNK"), 0);
        }
        fail_writes();
        StageRun r = run_program();
        platform::reset_os();
        EXPECT_EQ(r.out, "\nWWIV.INI cannot be written: " + std::string(c.said) + " (" + path + ").\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.editor_called);
        EXPECT_EQ(read(ini_file()), host_text);

        write_section(own_lines());
        const std::string before = read(ini_file());
        RunOptions changed;
        changed.in_editor = [&fail_writes](SettingsSession& session) {
            session.working().header_style = 5;
            session.store();
            fail_writes();
        };
        r = run_program(changed);
        platform::reset_os();
        EXPECT_EQ(r.out, "\nCould not write " + path + ": " + c.said + "; the settings were not saved.\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(read(ini_file()), before);
    }
    unlink("SECOND.LNK");
}

// Where a file is expected, a FIFO is refused with the message that file gets when it is
// missing, at once.
TEST_P(FilesTest, FifosAreRefusedWithoutWaiting) {
    SKIP_ON_WINDOWS("there are no FIFOs in its file systems");
    Watchdog w;
    const std::string data = dos() ? "DATA" : "data";
    const std::string users = data + (dos() ? "/USER.LST" : "/user.lst");
    ASSERT_EQ(rename(users.c_str(), "users.bak"), 0);
    ASSERT_EQ(mkfifo(users.c_str(), 0644), 0);
    StageRun r = run_program();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCould not open " + data + (dos() ? "\\" : "/") + "USER.LST.\n");
    ASSERT_EQ(unlink(users.c_str()), 0);
    ASSERT_EQ(rename("users.bak", users.c_str()), 0);

    // An old settings file that is a FIFO is no settings file.
    ASSERT_EQ(mkfifo(dos() ? "CANDLYTE.CFG" : "candlyte.cfg", 0644), 0);
    r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.editor_called);

    ASSERT_EQ(rename(config_file().c_str(), "config.bak"), 0);
    ASSERT_EQ(mkfifo(config_file().c_str(), 0644), 0);
    r = run_program();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT cannot be read: it is not a regular file.\n");
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, FilesTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

}  // namespace
