// SPDX-License-Identifier: Apache-2.0
#include "dosenv/shared_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "dosenv/multitasker.h"
#include "platform/clock.h"
#include "platform/os.h"
#include "tests/support/temp_dir.h"
#include "tests/support/files.h"
#include "tests/support/skip.h"

namespace {

using platform::os;

// Counters behind the seam: opens, waits, time-slice releases, all system calls.
int opens = 0, waits = 0, releases = 0, calls = 0;
int free_after_waits = -1;  // the fake lock is released once this many waits have passed
bool fake_lock_held = false;

// Passes the flags on to the real open, so the descriptors and any effect on the file are genuine;
// only the lock is faked.
int counting_open(const char* p, int f, mode_t m) {
    ++opens;
    ++calls;
    return platform::real_os().open(p, f, m);
}
// Refuses as a non-blocking flock does when another holder has the file. With free_after_waits at
// 20, calls made after 0 to 19 waits are refused and the first one after the 20th reaches the real
// flock; a negative value refuses for as long as fake_lock_held is set.
int fake_flock(int fd, int op) {
    ++calls;
    if (fake_lock_held && (free_after_waits < 0 || waits < free_after_waits)) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return platform::real_os().flock(fd, op);
}
// Counts without sleeping, so a spent budget of a hundred retries takes no real time. It also pins
// the length of each wait to 10 ms.
void counting_delay(unsigned ms) {
    EXPECT_EQ(ms, 10u);
    ++waits;
}

class SharedFile : public ::testing::Test {
protected:
    void SetUp() override {
        opens = waits = releases = calls = 0;
        free_after_waits = -1;
        fake_lock_held = false;
        os().open = counting_open;
        os().flock = fake_flock;
        platform::clock().delay_ms = counting_delay;
        // A multitasker that counts the releases: Windows answers, so 1680h is issued.
        multitasker_flags = kWindows;
        multitasker_interrupts().int2f = [](uint16_t ax) -> uint16_t {
            if (ax == 0x1680) ++releases;
            return ax;
        };
        ASSERT_TRUE(write_file("FILE.DAT", "hello"));
    }
    void TearDown() override {
        platform::reset_os();
        platform::reset_clock();
        reset_multitasker_interrupts();
        multitasker_flags = 0;
    }
    // Constructed before SetUp writes FILE.DAT and destroyed after TearDown has put the real
    // system calls back.
    TempDir dir_;
};

TEST_F(SharedFile, HeldFileGivesUpAfterTheDocumentedAttempts) {
    struct Case {
        const char* what;
        RetryBudget budget;
        int opens, waits, releases;
    };
    const Case cases[] = {
        {"data file", kDataFileBudget, 101, 51, 49},
        {"settings file", kSettingsFileBudget, 101, 100, 0},
        {"settings file to be changed", kSettingsWriteBudget, 101, 100, 0},
        {"small, alternating", {6, true}, 6, 3, 2},
        {"small, waits only", {3, false}, 3, 2, 0},
    };
    fake_lock_held = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opens = waits = releases = 0;
        EXPECT_FALSE(open_shared("FILE.DAT", O_RDWR | kOpenBinary, c.budget));
        EXPECT_EQ(errno, EBUSY);  // the sharing violation, "another program is using it"
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(releases, c.releases);
    }

    opens = waits = releases = 0;
    EXPECT_FALSE(open_shared("FILE.DAT", "r+", kSettingsFileBudget));
    EXPECT_EQ(opens, 101);
    EXPECT_EQ(waits, 100);
    EXPECT_EQ(releases, 0);
}

// A save of another process may rename its new file over the name while an open waits for
// the lock: an open of the settings file to be changed starts again on the file that took the
// name, as often as its budget allows; other opens keep the file they locked.
TEST_F(SharedFile, AnOpenToChangeTheSettingsFileTakesTheFileThatTookTheName) {
    SKIP_ON_WINDOWS("a name is not given to another file there while this one holds it open");
    struct Case {
        const char* what;
        RetryBudget budget;
        int replaced;     // how many of the locks taken find the name given to another file
        bool opened;      // the open gives a file
        int locks_taken;  // opens that ended in a lock
    };
    const Case cases[] = {
        {"replaced once", kSettingsWriteBudget, 1, true, 2},
        {"replaced fifteen times", kSettingsWriteBudget, 15, true, 16},
        {"replaced every time", kSettingsWriteBudget, 100, false, 16},
        {"an open to read keeps what it locked", kSettingsFileBudget, 1, true, 1},
    };
    static int replace_left = 0, locks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file("FILE.DAT", "hello"));
        replace_left = c.replaced;
        locks = 0;
        os().flock = [](int fd, int op) {
            const int r = platform::real_os().flock(fd, op);
            ++locks;
            // The other save's new file takes the name just as this lock is granted.
            if (replace_left > 0 && r == 0) {
                --replace_left;
                if (!write_file("OTHER.DAT", "other") || rename("OTHER.DAT", "FILE.DAT") != 0) return -1;
            }
            return r;
        };
        const platform::FileHandle f = c.budget.replaced_name_opens > 0
                                           ? open_shared("FILE.DAT", O_RDWR, SharingMode::deny_read, c.budget)
                                           : open_shared("FILE.DAT", O_RDONLY, c.budget);
        os().flock = fake_flock;
        EXPECT_EQ(static_cast<bool>(f), c.opened);
        EXPECT_EQ(locks, c.locks_taken);
        if (!c.opened) {
            EXPECT_EQ(errno, EAGAIN);
            continue;
        }
        struct stat held, named;
        ASSERT_EQ(fstat(f.get(), &held), 0);
        ASSERT_EQ(stat("FILE.DAT", &named), 0);
        EXPECT_EQ(held.st_ino == named.st_ino, c.budget.replaced_name_opens > 0);
    }
}

// An open that empties the file does so only once the lock is held: a file another
// process is using keeps its bytes when the open gives up.
TEST_F(SharedFile, TruncatingOpensWaitForTheLock) {
    fake_lock_held = true;
    EXPECT_FALSE(open_shared("FILE.DAT", "w", kSettingsFileBudget));
    EXPECT_FALSE(open_shared("FILE.DAT", O_RDWR | O_TRUNC | kOpenBinary, kDataFileBudget));
    std::ifstream in("FILE.DAT");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "hello");
}

TEST_F(SharedFile, MissingFileFailsAtOnce) {
    EXPECT_FALSE(open_shared("NOFILE.DAT", O_RDONLY, kDataFileBudget));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(open_shared("NOFILE.DAT", "r+", kSettingsFileBudget));
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(std::ifstream("NOFILE.DAT").good());  // "r+" never creates
}

// Only a file held by another process is waited for: a directory, and a refusal of this
// user's rights (a read-only file), which no wait mends, are tried once more and fail.
TEST_F(SharedFile, OtherErrorsAreTriedExactlyOnceMore) {
    ASSERT_EQ(mkdir("ADIR", 0777), 0);
    EXPECT_FALSE(open_shared("ADIR", O_RDWR | kOpenBinary, kDataFileBudget));
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(waits, 1);
    for (const int refusal : {EACCES, EPERM}) {
        SCOPED_TRACE(refusal);
        static int refused_with;
        refused_with = refusal;
        os().open = [](const char* p, int f, mode_t m) {
            if ((f & O_ACCMODE) == O_RDONLY) return counting_open(p, f, m);
            ++opens;
            errno = refused_with;
            return -1;
        };
        for (const RetryBudget budget : {kDataFileBudget, kSettingsWriteBudget}) {
            opens = waits = 0;
            EXPECT_FALSE(open_shared("FILE.DAT", O_RDWR | kOpenBinary, budget));
            EXPECT_EQ(errno, refusal);
            EXPECT_EQ(opens, 2);
            EXPECT_EQ(waits, 1);
        }
    }
}

TEST_F(SharedFile, FileFreedDuringTheBudgetIsOpened) {
    fake_lock_held = true;
    free_after_waits = 20;
    const platform::FileHandle f = open_shared("FILE.DAT", O_RDONLY | kOpenBinary, kDataFileBudget);
    EXPECT_TRUE(f);
    EXPECT_EQ(waits, 20);
    EXPECT_LT(opens, 101);
}

// Every refused attempt closes what it opened: a budget spent leaves no descriptor behind.
TEST_F(SharedFile, RefusedAttemptsCloseTheirDescriptors) {
    static int closes;
    closes = 0;
    os().close = [](int fd) { return ++closes, platform::real_os().close(fd); };
    fake_lock_held = true;
    EXPECT_FALSE(open_shared("FILE.DAT", O_RDWR | kOpenBinary, kDataFileBudget));
    EXPECT_EQ(closes, opens);
    fake_lock_held = false;
    closes = opens = 0;
    {
        const platform::FileHandle f = open_shared("FILE.DAT", "a", kSettingsFileBudget);
        ASSERT_TRUE(f);
        EXPECT_EQ(closes, 0);
    }
    EXPECT_EQ(closes, 1);
}

TEST_F(SharedFile, WrappersMakeNoSystemCallForNoFile) {
    calls = 0;
    os().close = [](int) { return ++calls, 0; };
    os().lseek = [](int, off_t, int) -> off_t { return ++calls, 0; };
    os().read = [](int, void*, size_t) -> ssize_t { return ++calls, 0; };
    os().write = [](int, const void*, size_t) -> ssize_t { return ++calls, 0; };
    char buf[4];
    {
        const platform::FileHandle none;
        EXPECT_EQ(seek_shared(none, 0, SEEK_SET), -1);
        EXPECT_EQ(read_shared(none, buf, 4), -1);
        EXPECT_EQ(write_shared(none, buf, 4), -1);
        DosTextReader text(none);
        EXPECT_EQ(text.read(buf, 4), -1);
        EXPECT_EQ(text.get(), -1);
    }
    // Checked after the block, so the destructors of the empty handle and its reader are covered
    // too.
    EXPECT_EQ(calls, 0);
}

TEST_F(SharedFile, SharingModeFollowsTheAccess) {
    EXPECT_EQ(sharing_for_access(O_RDWR, kPermRead | kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_access(O_WRONLY, kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_access(O_RDONLY, kPermRead), SharingMode::deny_write);
    // The permission counts as well as the access: a read-only open with write permission still
    // denies everything.
    EXPECT_EQ(sharing_for_access(O_RDONLY, kPermRead | kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_mode("r"), SharingMode::deny_write);
    EXPECT_EQ(sharing_for_mode("rb"), SharingMode::deny_write);
    // Any mode that can write gives deny_read here, where the flag-based function gives deny_all
    // for its writing cases.
    for (const char* m : {"r+", "w", "w+", "a", "r+t", "wb"}) EXPECT_EQ(sharing_for_mode(m), SharingMode::deny_read) << m;
}

TEST_F(SharedFile, StreamModes) {
    // "w" empties an existing file; "a" writes at the end; "wx" never touches an existing one.
    {
        const platform::FileHandle f = open_shared("FILE.DAT", "a", kSettingsFileBudget);
        ASSERT_TRUE(f);
        EXPECT_EQ(write_shared(f, " world", 6), 6);
    }
    std::string got;
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "hello world");

    EXPECT_FALSE(open_shared("FILE.DAT", "w+x", kSettingsFileBudget));
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "hello world");

    EXPECT_TRUE(open_shared("FILE.DAT", "w", kSettingsFileBudget));
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "");
}

TEST_F(SharedFile, TextModeReadsCrLfAsLfAndStopsAtCtrlZ) {
    ASSERT_TRUE(write_file("T.TXT", "ab\r\ncd\rx\r\n\x1A" "after"));
    const platform::FileHandle f = open_shared("T.TXT", O_RDONLY, kDataFileBudget);  // neither text nor binary: text
    ASSERT_TRUE(f);
    {
        DosTextReader text(f);
        char buf[64] = {};
        const int n = text.read(buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n > 0 ? n : 0)), "ab\ncd\rx\n");
        EXPECT_EQ(text.read(buf, sizeof buf), 0);
        EXPECT_EQ(text.get(), -1);
    }

    const platform::FileHandle binary = open_shared("T.TXT", O_RDONLY | kOpenBinary, kDataFileBudget);
    char buf[64];
    EXPECT_EQ(read_shared(binary, buf, sizeof buf), 16);

    // Small reads that split a CR LF pair still deliver one LF.
    ASSERT_EQ(seek_shared(f, 0, SEEK_SET), 0);
    DosTextReader bytes(f);
    std::string pieced;
    for (int c; (c = bytes.get()) != -1;) pieced += static_cast<char>(c);
    EXPECT_EQ(pieced, "ab\ncd\rx\n");
}

// The reader takes the file in blocks: a CR LF pair across two blocks is still one LF, and
// a CR as the file's last byte stays.
TEST_F(SharedFile, TextModeAcrossReadBlocks) {
    for (const size_t cr_at : {size_t{4095}, size_t{4096}, size_t{8191}}) {
        SCOPED_TRACE(cr_at);
        std::string raw(cr_at, 'a');
        raw += "\r\nz\r";
        ASSERT_TRUE(write_file("T.TXT", raw));
        const platform::FileHandle f = open_shared("T.TXT", O_RDONLY, kDataFileBudget);
        DosTextReader text(f);
        std::string got, chunk(1000, '\0');
        for (int n; (n = text.read(chunk.data(), chunk.size())) > 0;) got.append(chunk, 0, static_cast<size_t>(n));
        EXPECT_EQ(got, std::string(cr_at, 'a') + "\nz\r");
    }
}

TEST_F(SharedFile, TextReadErrorBeforeAnyByteIsMinusOne) {
    const platform::FileHandle f = open_shared("FILE.DAT", O_RDONLY, kDataFileBudget);
    ASSERT_TRUE(f);
    os().read = [](int, void*, size_t) -> ssize_t { return errno = EIO, -1; };
    DosTextReader text(f);
    char buf[8];
    EXPECT_EQ(text.read(buf, sizeof buf), -1);
}

// ---- two real processes: the first holds the file, the second tries ----

enum class Opener { open_rw, open_ro, mode_r, mode_rplus, mode_wplus, settings_write };

platform::FileHandle open_with(Opener o, const char* path) {
    switch (o) {
        case Opener::open_rw: return open_shared(path, O_RDWR | kOpenBinary, kDataFileBudget);
        case Opener::open_ro: return open_shared(path, O_RDONLY | kOpenBinary, kDataFileBudget);
        case Opener::mode_r: return open_shared(path, "r", kSettingsFileBudget);
        case Opener::mode_rplus: return open_shared(path, "r+", kSettingsFileBudget);
        case Opener::mode_wplus: return open_shared(path, "w+", kSettingsFileBudget);
        case Opener::settings_write: return open_shared(path, O_RDWR, SharingMode::deny_read, kSettingsWriteBudget);
    }
    return {};
}

// Every way of opening, and whether it lets another reader in beside it.
const Opener all[] = {Opener::open_rw,    Opener::open_ro,    Opener::mode_r,
                      Opener::mode_rplus, Opener::mode_wplus, Opener::settings_write};
const bool shared_lock[] = {false, true, true, false, false, false};
constexpr int kOpeners = static_cast<int>(std::size(all));

// The table with both opens in this process: the system's share modes on Windows, and on
// Linux the locks of two open files, refuse the second there as between processes.
TEST_F(SharedFile, ContentionTableWithinOneProcess) {
    platform::reset_os();  // real locks only
    for (int a = 0; a < kOpeners; ++a) {
        for (int b = 0; b < kOpeners; ++b) {
            ASSERT_TRUE(write_file("FILE.DAT", "hello"));
            platform::FileHandle held = open_with(all[a], "FILE.DAT");
            ASSERT_TRUE(held) << "first " << a;
            waits = 0;
            platform::FileHandle second = open_with(all[b], "FILE.DAT");
            const bool expect_open = shared_lock[a] && shared_lock[b];
            EXPECT_EQ(static_cast<bool>(second), expect_open) << "first " << a << " second " << b;
            if (!expect_open) {
                EXPECT_GT(waits, 50);  // the retry budget was used
            }
        }
    }
}

TEST_F(SharedFile, ContentionTableAcrossTwoProcesses) {
    SKIP_ON_WINDOWS("it forks the process that holds the file");
    platform::reset_os();  // real locks only
    int pairs = 0;
    for (int a = 0; a < kOpeners; ++a) {
        for (int b = 0; b < kOpeners; ++b) {
            ASSERT_TRUE(write_file("FILE.DAT", "hello"));
            int ready[2], done[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(done), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                const platform::FileHandle held = open_with(all[a], "FILE.DAT");
                char c = held ? 'y' : 'n';
                (void)!write(ready[1], &c, 1);
                (void)!read(done[0], &c, 1);
                _exit(0);
            }
            char c = 0;
            ASSERT_EQ(read(ready[0], &c, 1), 1);
            ASSERT_EQ(c, 'y');
            waits = 0;
            platform::FileHandle second = open_with(all[b], "FILE.DAT");
            const bool expect_open = shared_lock[a] && shared_lock[b];
            EXPECT_EQ(static_cast<bool>(second), expect_open) << "first " << a << " second " << b;
            if (!expect_open) {
                EXPECT_GT(waits, 50);  // the retry budget was used
            }
            second.reset();
            (void)!write(done[1], "x", 1);
            waitpid(pid, nullptr, 0);
            for (int p : {ready[0], ready[1], done[0], done[1]}) ::close(p);
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, kOpeners * kOpeners);
}

TEST_F(SharedFile, LockReleasedByAnotherProcessMidBudget) {
    SKIP_ON_WINDOWS("it forks the process that holds the file");
    platform::reset_os();
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open("FILE.DAT", O_RDWR);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(go[0], &c, 1);
        flock(fd, LOCK_UN);
        (void)!write(ready[1], "u", 1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    static int go_fd, ready_fd;
    go_fd = go[1];
    ready_fd = ready[0];
    platform::clock().delay_ms = [](unsigned) {
        if (++waits == 10) {
            char u;
            (void)!write(go_fd, "g", 1);
            (void)!read(ready_fd, &u, 1);
        }
    };
    const platform::FileHandle f = open_shared("FILE.DAT", O_RDWR | kOpenBinary, kDataFileBudget);
    EXPECT_TRUE(f);
    EXPECT_EQ(waits, 10);
    waitpid(pid, nullptr, 0);
}

}  // namespace
