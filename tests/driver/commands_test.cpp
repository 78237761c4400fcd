// SPDX-License-Identifier: Apache-2.0
// The command line's queries on a WWIV.INI this user may not read or write: said so, never
// taken for a missing file or a file that can be saved (the end-to-end tests run as a user
// who may read and write everything).
#include "driver/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/find_file.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "tests/support/skip.h"

namespace {

int no_read_open(const char* path, int flags, mode_t mode) {
    if (strcasestr(path, "wwiv.ini") != nullptr) {
        errno = EACCES;
        return -1;
    }
    return platform::real_os().open(path, flags, mode);
}

using CommandsTest = BbsTest;

TEST_P(CommandsTest, QueriesOfAWwivIniThatMayNotBeReadFail) {
    const std::string line =
        "\nWWIV.INI cannot be read: permission denied (" + shown_path(platform::current_dir_dos() + "/" + shown_ini_file()) +
        ").\n";
    const struct {
        const char* name;
        std::function<int()> run;
        std::string result;
    } cases[] = {
        {"--show", [] { return run_show(); }, ""},
        {"--get", [] { return run_get({"HEADER_STYLE", "CLEAR_SCREEN"}); }, ""},
        {"--check", [] { return run_check("C:\\BBS\\CANDLYTE.EXE"); }, "FAIL WWIV.INI: " + line.substr(1, line.size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        platform::os().open = no_read_open;
        const int code = c.run();
        platform::reset_os();
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        EXPECT_EQ(code, 1);
        if (c.result.empty()) {
            EXPECT_EQ(result, "");
            EXPECT_EQ(messages, line);
        } else {
            EXPECT_NE(result.find(c.result + "\n"), std::string::npos) << result;
            EXPECT_EQ(result.find("[Candlyte] section"), std::string::npos) << result;
        }
        EXPECT_EQ(read(ini_file()), host_ini_);
    }
}

// What the access test of a save is refused for in a case below, and with which error.
std::string refused_access;
int refused_error = EACCES;

int refusing_access(const char* path, int mode) {
    char resolved[PATH_MAX];
    const std::string real = realpath(path, resolved) != nullptr ? resolved : path;
    // Windows names the same file in any letter case.
    const bool same = kOnWindows ? strcasecmp(real.c_str(), refused_access.c_str()) == 0 : real == refused_access;
    if ((mode & W_OK) != 0 && same) {
        errno = refused_error;
        return -1;
    }
    return platform::real_os().access(path, mode);
}

// --check tells whether a save could reach WWIV.INI, without writing; and it takes an empty
// listing path as the editor takes it.
TEST_P(CommandsTest, CheckSaysWhetherASaveCanWrite) {
    write_section(with_lines(default_lines(), {"ASCII_PATH          ="}));
    const std::string before = read(ini_file());
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(ini_file().c_str(), resolved), nullptr);
    const std::string file = resolved, dir = file.substr(0, file.find_last_of("/\\"));
    const struct {
        const char* name;
        std::string refused;
        int error;
        std::string row;
    } cases[] = {
        {"writable", "", EACCES, "ok   saving WWIV.INI\n"},
        {"file not writable", file, EACCES, "FAIL saving WWIV.INI: this user may not write "},
        {"directory takes no new file", dir, EACCES, "FAIL saving WWIV.INI: this user may not make files in " + dir + ", "},
        // Not this user's rights: the cause is named.
        {"read-only file system", file, EROFS, "FAIL saving WWIV.INI: read-only file system; --set and the editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        refused_access = c.refused;
        refused_error = c.error;
        platform::os().access = refusing_access;
        run_check("C:\\BBS\\CANDLYTE.EXE");
        platform::reset_os();
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        EXPECT_NE(result.find(c.row), std::string::npos) << result;
        EXPECT_NE(result.find("ok   ASCII_PATH (empty)\n"), std::string::npos) << result;
        EXPECT_EQ(read(ini_file()), before);
    }
}

int waits = 0;
void counting_delay(unsigned) { ++waits; }

// Another program holding WWIV.INI, as the BBS holds it: while it only reads it (deny write)
// the file can be read but not written, while it writes it (deny read) neither. Either is
// "another program is using it" after the one wait of 100 x 10 ms, never "permission denied"
// (on Windows the system refuses such opens as sharing violations), and --set does not wait
// a second time to save what it could not open for writing.
TEST_P(CommandsTest, AHeldWwivIniIsInUseAfterOneWait) {
    write_section(default_lines());
    const std::string before = read(ini_file());
    const std::string path = shown_path(platform::current_dir_dos() + "/" + shown_ini_file());
    const std::string in_use = ": another program is using it (" + path + ").\n";
    const std::string not_saved = "\nCould not write " + path + ": the settings were not saved.\n";
    const struct {
        const char* name;
        int flags, lock;
        std::function<int()> run;
        int code;
        std::string messages, result;
    } cases[] = {
        {"reader, --get", O_RDONLY | platform::kOpenDenyWrite, LOCK_SH, [] { return run_get({"CLEAR_SCREEN"}); }, 0,
         "", "Yes\n"},
        {"reader, --set", O_RDONLY | platform::kOpenDenyWrite, LOCK_SH,
         [] { return run_set({{"CLEAR_SCREEN", "No"}}); }, 1, "\nWWIV.INI cannot be written" + in_use + not_saved, ""},
        {"writer, --get", O_RDWR | platform::kOpenDenyRead, LOCK_EX, [] { return run_get({"CLEAR_SCREEN"}); }, 1,
         "\nWWIV.INI cannot be read" + in_use, ""},
        {"writer, --set", O_RDWR | platform::kOpenDenyRead, LOCK_EX,
         [] { return run_set({{"CLEAR_SCREEN", "No"}}); }, 1, "\nWWIV.INI cannot be written" + in_use, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The holder is another open of the file: its share mode on Windows, its lock on Linux.
        const platform::FileHandle held(platform::os().open(platform::host_path(ini_file()).c_str(), c.flags, 0));
        ASSERT_TRUE(held);
        ASSERT_EQ(platform::os().flock(held.get(), c.lock | LOCK_NB), 0);
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        waits = 0;
        platform::clock().delay_ms = counting_delay;
        const int code = c.run();
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(result, c.result);
        EXPECT_LE(waits, 101);  // one wait (and one more try for reading), not two
        if (c.code != 0) {
            EXPECT_GE(waits, 100);  // the documented wait, not given up early
        }
    }
    EXPECT_EQ(read(ini_file()), before);
}

// A WWIV.INI this user may not write (read-only; on Windows its attribute) is refused at
// once: no waiting mends a refusal of rights, only a file another program holds is waited for.
TEST_P(CommandsTest, AReadOnlyWwivIniIsRefusedWithoutTheWait) {
    write_section(default_lines());
    const std::string before = read(ini_file());
    const std::string host = platform::host_path(ini_file());
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    if (access(host.c_str(), W_OK) == 0) {
        chmod(host.c_str(), 0644);
        GTEST_SKIP() << "this user writes read-only files (the superuser)";
    }
    const std::string path = shown_path(platform::current_dir_dos() + "/" + shown_ini_file());
    std::string messages, result;
    platform::set_console_capture(&messages);
    platform::set_result_capture(&result);
    waits = 0;
    platform::clock().delay_ms = counting_delay;
    const int code = run_set({{"CLEAR_SCREEN", "No"}});
    platform::set_result_capture(nullptr);
    platform::set_console_capture(nullptr);
    chmod(host.c_str(), 0644);
    EXPECT_EQ(code, 1);
    // Refused at the open, also on Windows for a superuser's wine.
    EXPECT_EQ(messages, "\nWWIV.INI cannot be written: permission denied (" + path + ").\n\nCould not write " + path +
                            ": the settings were not saved.\n");
    EXPECT_LE(waits, 2);  // one more try, never the wait for a holder
    EXPECT_EQ(read(ini_file()), before);
    // Nothing of the failed save is left (a journal that stayed would stop the next start).
    struct stat st;
    EXPECT_NE(stat((host + "-journal").c_str(), &st), 0) << "a journal was left";

    // A value the file already holds needs no write, so the refusal does not matter; a "$"
    // still to be written back as its directory does.
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "\"$\" written back" : "\"$\" in the file");
        write_section(settled ? written_lines() : default_lines());
        const std::string held = read(ini_file());
        ASSERT_EQ(chmod(host.c_str(), 0444), 0);
        messages.clear();
        platform::set_console_capture(&messages);
        const int again = run_set({{"CLEAR_SCREEN", "Yes"}});
        platform::set_console_capture(nullptr);
        chmod(host.c_str(), 0644);
        EXPECT_EQ(again, settled ? 0 : 1) << messages;
        if (settled) {
            EXPECT_EQ(messages, "");
        }
        EXPECT_EQ(read(ini_file()), held);
    }
    // A key the section lacks, given: only the refusal is said, not the fault it would mend.
    std::vector<std::string> lacking = written_lines();
    std::erase_if(lacking, [](const std::string& l) { return l.starts_with("SHOW_ONLY_ONCE"); });
    write_section(lacking);
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    messages.clear();
    platform::set_console_capture(&messages);
    const int lacked = run_set({{"SHOW_ONLY_ONCE", "No"}});
    platform::set_console_capture(nullptr);
    chmod(host.c_str(), 0644);
    EXPECT_EQ(lacked, 1);
    EXPECT_EQ(messages, "\nWWIV.INI cannot be written: permission denied (" + path + ").\n\nCould not write " + path +
                            ": the settings were not saved.\n");
}

// A BBS file held by another program is said to be in use by --check, never "not found".
TEST_P(CommandsTest, CheckSaysAHeldBbsFileIsInUse) {
    std::vector<std::string> lines = default_lines();
    for (std::string& l : lines)
        if (l.starts_with("HEADER_STYLE")) l = "HEADER_STYLE        =11";
    write_section(lines);
    ASSERT_TRUE(write_file("HEADER.TXT", "== Birthdays ==\r\n"));
    for (const std::string& file :
         {std::string("CONFIG.DAT"), std::string(dos() ? "DATA/USER.LST" : "data/user.lst"), std::string("HEADER.TXT")}) {
        SCOPED_TRACE(file);
        const platform::FileHandle held(
            platform::os().open(platform::host_path(file).c_str(), O_RDWR | platform::kOpenDenyRead, 0));
        ASSERT_TRUE(held);
        ASSERT_EQ(platform::os().flock(held.get(), LOCK_EX | LOCK_NB), 0);
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        platform::clock().delay_ms = counting_delay;
        const int code = run_check("C:\\BBS\\CANDLYTE.EXE");
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        EXPECT_EQ(code, 1);
        EXPECT_NE(result.find(": cannot be read: another program is using it"), std::string::npos) << result;
        EXPECT_EQ(result.find("not found"), std::string::npos) << result;
        if (file == "HEADER.TXT") {
            EXPECT_NE(result.find("FAIL HEADER.TXT: cannot be read: another program is using it; header style 11"),
                      std::string::npos)
                << result;
        }
    }
}

// An old settings file held by another program is said to be so, with nothing shown and no
// advice to delete a file that may be sound.
TEST_P(CommandsTest, AHeldOldSettingsFileIsInUseAndNotToBeDeleted) {
    ASSERT_EQ(platform::os().unlink(platform::host_path(ini_file()).c_str()), 0);
    ASSERT_TRUE(write_file("CANDLYTE.CFG", "GFILES\nDATA\nGFILES\n1,2,3,4,5,6,7\nY,N,Y,N,Y,N\n"));
    const platform::FileHandle held(
        platform::os().open(platform::host_path("CANDLYTE.CFG").c_str(), O_RDWR | platform::kOpenDenyRead, 0));
    ASSERT_TRUE(held);
    ASSERT_EQ(platform::os().flock(held.get(), LOCK_EX | LOCK_NB), 0);
    const struct {
        const char* name;
        std::function<int()> run;
        const char* said;  // in the messages, or in the result for --check
    } cases[] = {
        {"--show", [] { return run_show(); }, "Could not open CANDLYTE.CFG to read it: another program is using it."},
        {"--get", [] { return run_get({"HEADER_STYLE"}); },
         "Could not open CANDLYTE.CFG to read it: another program is using it."},
        {"--check", [] { return run_check("C:\\BBS\\CANDLYTE.EXE"); },
         "FAIL CANDLYTE.CFG: Could not open CANDLYTE.CFG to read it: another program is using it"},
        {"--set", [] { return run_set({{"HEADER_STYLE", "5"}}); },
         "Could not open CANDLYTE.CFG to convert it: another program is using it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        platform::clock().delay_ms = counting_delay;
        const int code = c.run();
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        EXPECT_EQ(code, 1);
        EXPECT_NE((messages + result).find(c.said), std::string::npos) << messages << result;
        EXPECT_EQ(messages.find("delete it"), std::string::npos) << messages;
        if (std::string(c.name) != "--check") {
            EXPECT_EQ(result, "") << "nothing shown of a file that was not read";
        }
    }
    EXPECT_FALSE(platform::regular_file_exists(ini_file())) << "nothing written";
}

// --check fails a USER.LST that ends before the sysop's record, whole or in part, though the
// editor still starts on it.
TEST_P(CommandsTest, CheckFailsAUserListWithoutTheSysopsRecord) {
    const std::string users = dos() ? "DATA/USER.LST" : "data/user.lst";
    const std::string whole = read(users);
    const size_t length = whole.size() / 3;  // the demo's records 0, 1 and 2
    ASSERT_GT(length, 0u);
    const struct {
        const char* name;
        size_t bytes;
        bool ok;
    } cases[] = {
        {"three records", whole.size(), true},
        {"records 0 and 1 exactly", 2 * length, true},
        {"record 1 cut short", length + 700, false},
        {"only record 0", length, false},
        {"record 0 cut short", 100, false},
        {"empty", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(users, whole.substr(0, c.bytes)));
        std::string messages, result;
        platform::set_console_capture(&messages);
        platform::set_result_capture(&result);
        const int code = run_check("C:\\BBS\\CANDLYTE.EXE");
        platform::set_result_capture(nullptr);
        platform::set_console_capture(nullptr);
        const size_t row = result.find(", record 1");
        ASSERT_NE(row, std::string::npos) << result;
        const std::string line = result.substr(result.rfind('\n', row) + 1, result.find('\n', row) - result.rfind('\n', row) - 1);
        if (c.ok) {
            EXPECT_EQ(line.substr(0, 5), "ok   ") << line;
        } else {
            EXPECT_EQ(line.substr(0, 5), "FAIL ") << line;
            EXPECT_NE(line.find(", record 1: the sysop's record is missing: the file ends before byte " +
                                std::to_string(2 * length) + " (records of " + std::to_string(length) + " bytes"),
                      std::string::npos)
                << line;
            EXPECT_EQ(code, 1);
        }
    }
    // The editor still starts on the shortest of them.
    const StageRun run = run_program();
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.editor_called);
}

INSTANTIATE_TEST_SUITE_P(BothTrees, CommandsTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

}  // namespace
