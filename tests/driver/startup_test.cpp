// SPDX-License-Identifier: Apache-2.0
#include "driver/startup.h"

#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/os.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"
#include "platform/host_names.h"
#include "tests/support/skip.h"

namespace {

// What the editor step was given. The values keep their defaults when the start-up ends early, so
// a test that looks at them should check called first.
struct Seen {
    bool called = false;
    std::string display_path;
    std::string sysop_name;
    HostUserRecord sysop;
};

// Runs the start-up sequence with an editor that records what it was handed.
struct RunResult {
    // Stays -1 until run_startup returns, so it cannot be taken for one of the exit codes 0 and 1
    // that the tests expect.
    int code = -1;
    std::string out;
    Seen seen;
};

RunResult run() {
    RunResult r;
    platform::set_console_capture(&r.out);
    r.code = run_startup("C:\\BBS\\CANDLYTE.EXE",
                         [&](SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
                             r.seen.called = true;
                             r.seen.display_path = session.display_path();
                             r.seen.sysop_name = config.sysop_name();
                             r.seen.sysop = sysop;
                             return session.finish() ? 0 : 1;
                         });
    platform::set_console_capture(nullptr);
    return r;
}

std::string read_config() {
    std::string s;
    read_file("CONFIG.DAT", s);
    return s;
}

// Overwrites bytes in place and leaves the rest of the file alone; a file that is too short is
// first filled up with zeros. A failed ASSERT in here returns from this helper and not from the
// test that called it.
void patch_config(size_t offset, const std::string& bytes) {
    std::string s = read_config();
    if (s.size() < offset + bytes.size()) s.resize(offset + bytes.size(), '\0');
    s.replace(offset, bytes.size(), bytes);
    ASSERT_TRUE(write_file("CONFIG.DAT", s));
}

class Startup : public ::testing::TestWithParam<DemoFlavour> {
protected:
    // The demo system is made in the temporary directory, which is also the current one, so the
    // tests can use plain names such as CONFIG.DAT.
    void SetUp() override {
        DemoOptions o;
        o.flavour = GetParam();
        ASSERT_EQ(make_demo_bbs(dir_.path(), o), "");
        if (GetParam() == DemoFlavour::native) {
            // The program names the file CONFIG.DAT; tests patch it under that name.
            ASSERT_EQ(rename("config.dat", "CONFIG.DAT"), 0);
        }
    }
    // Tests replace file and clock calls without putting them back themselves. Doing it here
    // covers a test that stops early at an ASSERT as well.
    void TearDown() override {
        platform::reset_os();
        platform::reset_clock();
    }
    TempDir dir_;
};

TEST_P(Startup, NormalRunReachesTheEditorWithTheSysopRecord) {
    const RunResult r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(r.seen.called);
    // The file lies in the current directory, so it is shown by its bare name, the same for both
    // flavours.
    EXPECT_EQ(r.seen.display_path, "WWIV.INI");
    EXPECT_EQ(r.seen.sysop_name, "MARLA QUENBY");
    EXPECT_EQ(r.seen.sysop.birth_month(), 3);
    EXPECT_EQ(r.seen.sysop.birth_day(), 3);
    EXPECT_EQ(r.seen.sysop.birth_year(), 62);
}

TEST_P(Startup, MissingConfigIsNotFound) {
    ASSERT_EQ(unlink("CONFIG.DAT"), 0);
    const RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT not found.\n");
    EXPECT_FALSE(r.seen.called);
}

TEST_P(Startup, ConfigOnlyOnThePathIsNotFound) {
    ASSERT_EQ(mkdir("bin", 0777), 0);
    ASSERT_EQ(rename("CONFIG.DAT", "bin/CONFIG.DAT"), 0);
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path() + "/bin:" + old).c_str(), 1);
    const RunResult r = run();
    // PATH is put back before the checks, so that a failed one cannot leave the changed value to
    // later tests.
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT not found.\n");
}

// "not found" is kept for a missing file; one that is there says what is wrong with it.
TEST_P(Startup, DirectoryNamedConfigIsSaidSo) {
    ASSERT_EQ(unlink("CONFIG.DAT"), 0);
    ASSERT_EQ(mkdir("CONFIG.DAT", 0777), 0);
    // Waiting is replaced by nothing, so that repeated attempts to open the file take no real
    // time.
    platform::clock().delay_ms = [](unsigned) {};
    const RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT cannot be read: it is a directory.\n");
}

TEST_P(Startup, ConfigHeldBeyondTheBudgetIsSaidSo) {
    // Static, so that the lambda can count without a capture. It is set to zero separately because
    // the test runs once per flavour in the same process and a static keeps its value.
    static int attempts;
    attempts = 0;
    platform::os().flock = [](int, int) {
        ++attempts;
        // EWOULDBLOCK is how flock says that another holder has the lock, which is what the
        // message about another program rests on.
        errno = EWOULDBLOCK;
        return -1;
    };
    platform::clock().delay_ms = [](unsigned) {};
    const std::string before = read_config();
    const RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT cannot be read: another program is using it.\n");
    // Fixes the number of attempts made before giving up; a change to the retry limit in the
    // driver shows here.
    EXPECT_EQ(attempts, 101);
    EXPECT_EQ(read_config(), before);
}

TEST_P(Startup, DataDirectoryWithoutItsSeparatorGluesTheName) {
    const std::string data = GetParam() == DemoFlavour::dos ? "DATA" : "data";
    // The directory text and the file name are joined as they stand: "DATA" and "USER.LST" give
    // "DATAUSER.LST". The separator has to come from CONFIG.DAT.
    patch_config(HostConfig::data_dir_offset, data + std::string(1, '\0'));
    const RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCould not open " + data + "USER.LST.\n");
    EXPECT_FALSE(r.seen.called);
}

TEST_P(Startup, MissingUserListOrDataNotADirectory) {
    const std::string data = GetParam() == DemoFlavour::dos ? "DATA" : "data";
    const std::string sep = GetParam() == DemoFlavour::dos ? "\\" : "/";
    std::error_code ec;
    ASSERT_GT(std::filesystem::remove_all(data, ec), 0u);
    RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCould not open " + data + sep + "USER.LST.\n");
    // A plain file now has the name of the directory. Opening something below it fails for another
    // reason than before, but the message must be the same.
    ASSERT_TRUE(write_file(data, "not a directory"));
    platform::clock().delay_ms = [](unsigned) {};
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCould not open " + data + sep + "USER.LST.\n");
}

TEST_P(Startup, ShortEmptyAndOversizedConfigAreReadAsFarAsTheyGo) {
    std::string full = read_config();
    // Oversized: only the first 5660 bytes count.
    ASSERT_TRUE(write_file("CONFIG.DAT", full + std::string(10000, 'x')));
    EXPECT_EQ(run().code, 0);
    // Truncated before user_record_length: record length 0, an empty record.
    ASSERT_TRUE(write_file("CONFIG.DAT", full.substr(0, 5000)));
    RunResult r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.seen.sysop.birth_month(), 0);
    // Empty: no data directory, so USER.LST is looked for here.
    ASSERT_TRUE(write_file("CONFIG.DAT", ""));
    r = run();
    EXPECT_EQ(r.code, 1);
    // Only the end of the output is compared, which leaves room for other messages before this
    // one.
    EXPECT_TRUE(r.out.ends_with("\nCould not open USER.LST.\n")) << r.out;
}

TEST_P(Startup, UserRecordLengths) {
    // The length decides where record 1 is looked for. The demo list has records of 1024 bytes, so
    // its birth month is at 1024 + 630 = 1654. With 633 the program looks at 633 + 630 = 1263 and
    // finds zero. Wrong lengths must give an empty birthday and not end the run.
    const struct {
        uint16_t length;
        uint8_t month, day, year;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {631, 0, 0, 0}, {633, 0, 0, 0}, {1024, 3, 3, 62}, {65535, 0, 0, 0}};
    for (const auto& c : cases) {
        // The length is stored low byte first: 633 is 0x0279, so the bytes are 0x79 and 0x02.
        patch_config(HostConfig::user_record_length_offset,
                     std::string{static_cast<char>(c.length & 0xFF), static_cast<char>(c.length >> 8)});
        const RunResult r = run();
        EXPECT_EQ(r.code, 0) << c.length;
        EXPECT_EQ(r.seen.sysop.birth_month(), c.month) << c.length;
        EXPECT_EQ(r.seen.sysop.birth_day(), c.day) << c.length;
        EXPECT_EQ(r.seen.sysop.birth_year(), c.year) << c.length;
    }
}

TEST_P(Startup, RecordLongerThanTheBufferReadsItsFirst1024Bytes) {
    // A 2048-byte record: record 1 starts at 2048, its birth bytes at 2048 + 630.
    std::string users(3 * 2048, '\0');
    users[2048 + 630] = 7;
    users[2048 + 631] = 9;
    users[2048 + 632] = 81;
    // Lies beyond the first 1024 bytes of the record, in the part that must not be read into the
    // buffer.
    users[2048 + 1500] = 'Z';
    const std::string data = GetParam() == DemoFlavour::dos ? "DATA/USER.LST" : "data/user.lst";
    ASSERT_TRUE(write_file(data, users));
    // Low byte first again: 0 and 8 make 0x0800, which is 2048. The braces give a string of these
    // two characters.
    patch_config(HostConfig::user_record_length_offset, std::string{0, 8});
    const RunResult r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.seen.sysop.birth_month(), 7);
    EXPECT_EQ(r.seen.sysop.birth_day(), 9);
    EXPECT_EQ(r.seen.sysop.birth_year(), 81);
}

// Absolute directory texts in CONFIG.DAT name the directories they name where the system has
// the drive (Windows): run from a copy of the tree, the original's sysop record is read, with
// no word about mappings. Only for a drive the system lacks (every drive on Linux) is the
// current directory taken for the one the texts name, and the program says so.
TEST_P(Startup, AbsoluteDirectoriesOnADriveTheSystemHasAreTakenAsWritten) {
    TempDir original(false);
    DemoOptions o;
    o.flavour = GetParam();
    o.birth_month = 11;
    ASSERT_EQ(make_demo_bbs(original.path(), o), "");
    std::string there = original.path();
    for (char& c : there)
        if (c == '/') c = '\\';
    char missing = 0;
    for (char l = 'Y'; l >= 'D' && missing == 0; --l)
        if (!platform::native_drive_exists(l)) missing = l;
    ASSERT_NE(missing, 0);
    const struct {
        const char* name;
        std::string dir;  // what the texts name, without the separator
        bool inferred;
    } cases[] = {
        {"a drive the system has", platform::has_drive_letter(there) ? there : "", false},
        {"a drive the system lacks", std::string(1, missing) + ":\\WWIV", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dir.empty()) continue;  // Linux has no drives of its own
        patch_config(HostConfig::gfiles_dir_offset, c.dir + (o.flavour == DemoFlavour::dos ? "\\GFILES\\" : "\\gfiles\\") + '\0');
        patch_config(HostConfig::data_dir_offset, c.dir + (o.flavour == DemoFlavour::dos ? "\\DATA\\" : "\\data\\") + '\0');
        const RunResult r = run();
        platform::clear_inferred_mapping();
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.seen.sysop.birth_month(), c.inferred ? 3 : 11);
        if (c.inferred)
            EXPECT_EQ(r.out.rfind("\nTaking this directory (", 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out, "");
    }
}

TEST_P(Startup, UnterminatedTextFieldsStayWithinTheirBytes) {
    std::string s = read_config();
    HostConfig c;
    std::memcpy(c.image, s.data(), kHostConfigSize);
    // Every byte from the GFILES text to the record length is a letter: no terminators at all.
    std::memset(c.image + HostConfig::gfiles_dir_offset, 'A',
                HostConfig::user_record_length_offset - HostConfig::gfiles_dir_offset);
    // With no zero byte to stop at, each text must end at the width of its own field and not run
    // on into the next one.
    EXPECT_EQ(c.gfiles_dir().size(), HostConfig::gfiles_dir_width);
    EXPECT_EQ(c.data_dir().size(), kDataDirWidth);
    EXPECT_EQ(c.sysop_name().size(), kSysopNameWidth);
    EXPECT_EQ(c.logon_event().size(), HostConfig::logon_event_width);
    // The same from the data directory on, through a whole run: the data directory text is
    // nonsense now, so USER.LST cannot be opened, and the path shown stops at the field's end.
    for (size_t i = HostConfig::data_dir_offset; i < HostConfig::user_record_length_offset; ++i) s[i] = 'A';
    ASSERT_TRUE(write_file("CONFIG.DAT", s));
    const RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nCould not open " + std::string(kDataDirWidth, 'A') + "USER.LST.\n"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, Startup, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         [](const auto& p) { return p.param == DemoFlavour::dos ? "dos" : "native"; });

// A tree as the 5.x host's wwivconfig makes it: its directory texts have no trailing
// separator, and the host joins them with one. The editor starts on the sysop's record, and
// "$" stands for gfiles itself.
TEST(Startup5x, TheHostsOwnTreeReachesTheEditor) {
    TempDir dir;
    DemoOptions o;
    o.flavour = DemoFlavour::host5;
    ASSERT_EQ(make_demo_bbs(dir.path(), o), "");
    RunResult r;
    std::string list_path;
    platform::set_console_capture(&r.out);
    r.code = run_startup("C:\\BBS\\CANDLYTE.EXE",
                         [&](SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
                             r.seen.called = true;
                             r.seen.sysop_name = config.sysop_name();
                             r.seen.sysop = sysop;
                             list_path = gfiles_path(config);
                             return session.finish() ? 0 : 1;
                         });
    platform::set_console_capture(nullptr);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(r.seen.called);
    EXPECT_EQ(r.seen.sysop_name, "MARLA QUENBY");
    EXPECT_EQ(r.seen.sysop.birth_month(), 3);
    EXPECT_EQ(r.seen.sysop.birth_year(), 62);
    EXPECT_EQ(list_path, "gfiles");
}

TEST(HostRecords, LogonEventReplacementKeepsTheFieldsTail) {
    HostConfig c;
    c.set_logon_event(std::string(50, 'L'));
    EXPECT_EQ(c.logon_event(), std::string(50, 'L'));
    // Writes five letters and a zero at index 5, and nothing after that; the old letters from
    // index 6 on stay in the field, as the byte checks below show.
    c.set_logon_event("SHORT");
    EXPECT_EQ(c.logon_event(), "SHORT");
    EXPECT_EQ(c.image[HostConfig::logon_event_offset + 5], 0);
    EXPECT_EQ(c.image[HostConfig::logon_event_offset + 6], 'L');
    EXPECT_EQ(c.image[HostConfig::logon_event_offset + 49], 'L');
    c.set_logon_event(std::string(60, 'M'));  // never more than 50 characters
    EXPECT_EQ(c.logon_event(), std::string(50, 'M'));
    EXPECT_EQ(c.user_record_length(), 0);
    // The two bytes differ, so a swapped order would show: 0x34 has to come first.
    c.set_user_record_length(0x1234);
    EXPECT_EQ(c.image[5313], 0x34);
    EXPECT_EQ(c.image[5314], 0x12);
}

// "Filename:" names the WWIV.INI that is really loaded and saved: the parent directory's,
// by its path, even when another one lies on PATH.
TEST(DisplayPath, TheEditorIsShownTheFileItEdits) {
    TempDir dir;
    ASSERT_EQ(make_demo_bbs(dir / "BBS", DemoOptions{}), "");
    // The file moves one level up, so the program started in BBS has to find it in the parent
    // directory. The one in bin is there to be passed over.
    ASSERT_EQ(rename((dir / "BBS/WWIV.INI").c_str(), (dir / "WWIV.INI").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "bin").c_str(), 0777), 0);
    ASSERT_TRUE(write_file(dir / "bin/WWIV.INI", "[Candlyte]\n"));
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir / "bin").c_str(), 1);
    ASSERT_EQ(chdir((dir / "BBS").c_str()), 0);
    // Cuts off the last part of the current directory to get its parent. Either separator is
    // accepted, as the form of the path depends on the platform.
    const std::string top = platform::current_dir_dos().substr(0, platform::current_dir_dos().find_last_of("/\\"));
    const RunResult r = run();
    setenv("PATH", old.c_str(), 1);
    // Leaves BBS again, so that the rest of the test and the clean-up do not run from inside it.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(r.code, 0);
    ASSERT_TRUE(r.seen.called);
    EXPECT_EQ(r.seen.display_path, shown_path(top + "/WWIV.INI"));
}

TEST(FindOnPath, CurrentDirectoryFirstThenPathInOrder) {
    TempDir dir;
    ASSERT_EQ(mkdir("a", 0777), 0);
    ASSERT_EQ(mkdir("b", 0777), 0);
    ASSERT_TRUE(write_file("b/WWIV.INI", ""));
    ASSERT_TRUE(write_file("a/wwiv.ini", ""));
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string sep(1, platform::path_list_separator());
    // The search path has a directory that does not exist, an empty entry, then b before a. The
    // result must be the file in b: the first two entries are passed over and the order of the
    // list decides, not that of the names.
    setenv("PATH", (dir.path() + "/nowhere" + sep + sep + dir.path() + "/b" + sep + dir.path() + "/a").c_str(), 1);
    // Both sides go through generic_host_path, so a different separator does not count as a
    // difference.
    EXPECT_EQ(platform::generic_host_path(platform::find_on_path("WWIV.INI").value_or("")),
              platform::generic_host_path(dir.path() + "/b/WWIV.INI"));
    ASSERT_TRUE(write_file("WWIV.INI", ""));
    // A file in the current directory wins over those on the path and is returned by its bare
    // name, without a directory.
    EXPECT_EQ(platform::find_on_path("WWIV.INI").value_or(""), "WWIV.INI");
    EXPECT_FALSE(platform::find_on_path("NOTHERE.CFG").has_value());
    setenv("PATH", old.c_str(), 1);
}

}  // namespace
