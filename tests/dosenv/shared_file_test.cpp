// SPDX-License-Identifier: Apache-2.0
#include "dosenv/shared_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

namespace {

using platform::os;

// Counters behind the seam: opens, waits, time-slice releases, all system calls.
int opens = 0, waits = 0, releases = 0, calls = 0;
int free_after_waits = -1;  // the fake lock is released once this many waits have passed
bool fake_lock_held = false;

int counting_open(const char* p, int f, mode_t m) {
    ++opens;
    ++calls;
    return platform::real_os().open(p, f, m);
}
int fake_flock(int fd, int op) {
    ++calls;
    if (fake_lock_held && (free_after_waits < 0 || waits < free_after_waits)) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return platform::real_os().flock(fd, op);
}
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
    TempDir dir_;
};

TEST_F(SharedFile, HeldFileGivesUpAfterTheDocumentedAttempts) {
    fake_lock_held = true;
    EXPECT_LT(open_shared("FILE.DAT", O_RDWR | kOpenBinary), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(opens, 101);
    EXPECT_EQ(waits, 51);
    EXPECT_EQ(releases, 49);

    opens = waits = releases = 0;
    EXPECT_EQ(fopen_shared("FILE.DAT", "r+"), nullptr);
    EXPECT_EQ(opens, 101);
    EXPECT_EQ(waits, 100);
    EXPECT_EQ(releases, 0);
}

// An open that empties the file does so only once the lock is held: a file another
// process is using keeps its bytes when the open gives up.
TEST_F(SharedFile, TruncatingOpensWaitForTheLock) {
    fake_lock_held = true;
    EXPECT_EQ(fopen_shared("FILE.DAT", "w"), nullptr);
    EXPECT_LT(open_shared("FILE.DAT", O_RDWR | O_TRUNC | kOpenBinary), 0);
    std::ifstream in("FILE.DAT");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "hello");
}

TEST_F(SharedFile, MissingFileFailsAtOnce) {
    EXPECT_LT(open_shared("NOFILE.DAT", O_RDONLY), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fopen_shared("NOFILE.DAT", "r+"), nullptr);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(std::ifstream("NOFILE.DAT").good());  // "r+" never creates
}

TEST_F(SharedFile, OtherErrorsAreTriedExactlyOnceMore) {
    ASSERT_EQ(mkdir("ADIR", 0777), 0);
    EXPECT_LT(open_shared("ADIR", O_RDWR | kOpenBinary), 0);  // EISDIR is not access denied
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(waits, 1);
}

TEST_F(SharedFile, FileFreedDuringTheBudgetIsOpened) {
    fake_lock_held = true;
    free_after_waits = 20;
    const int fd = open_shared("FILE.DAT", O_RDONLY | kOpenBinary);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(waits, 20);
    EXPECT_LT(opens, 101);
    close_shared(fd);
}

TEST_F(SharedFile, WrappersMakeNoSystemCallForNoFile) {
    calls = 0;
    os().close = [](int) { return ++calls, 0; };
    os().lseek = [](int, off_t, int) -> off_t { return ++calls, 0; };
    os().read = [](int, void*, size_t) -> ssize_t { return ++calls, 0; };
    os().write = [](int, const void*, size_t) -> ssize_t { return ++calls, 0; };
    char buf[4];
    EXPECT_EQ(close_shared(-1), -1);
    EXPECT_EQ(seek_shared(-1, 0, SEEK_SET), -1);
    EXPECT_EQ(read_shared(-1, buf, 4), -1);
    EXPECT_EQ(write_shared(-1, buf, 4), -1);
    EXPECT_EQ(fread_shared(buf, 1, 4, nullptr), 0u);
    EXPECT_EQ(fwrite_shared(buf, 1, 4, nullptr), 0u);
    EXPECT_EQ(fclose_shared(nullptr), -1);
    EXPECT_EQ(fseek_shared(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(calls, 0);
}

TEST_F(SharedFile, CloseSharedAlwaysReturnsMinusOne) {
    const int fd = open_shared("FILE.DAT", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(close_shared(fd), -1);
}

TEST_F(SharedFile, SharingModeFollowsTheAccess) {
    EXPECT_EQ(sharing_for_access(O_RDWR, kPermRead | kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_access(O_WRONLY, kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_access(O_RDONLY, kPermRead), SharingMode::deny_write);
    EXPECT_EQ(sharing_for_access(O_RDONLY, kPermRead | kPermWrite), SharingMode::deny_all);
    EXPECT_EQ(sharing_for_mode("r"), SharingMode::deny_write);
    EXPECT_EQ(sharing_for_mode("rb"), SharingMode::deny_write);
    for (const char* m : {"r+", "w", "w+", "a", "r+t", "wb"}) EXPECT_EQ(sharing_for_mode(m), SharingMode::deny_read) << m;
}

TEST_F(SharedFile, StreamModes) {
    // "w" empties an existing file; "a" writes at the end; "wx" never touches an existing one.
    std::FILE* f = fopen_shared("FILE.DAT", "a");
    ASSERT_NE(f, nullptr);
    std::fputs(" world", f);
    fclose_shared(f);
    std::string got;
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "hello world");

    EXPECT_EQ(fopen_shared("FILE.DAT", "w+x"), nullptr);
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "hello world");

    f = fopen_shared("FILE.DAT", "w");
    ASSERT_NE(f, nullptr);
    fclose_shared(f);
    ASSERT_TRUE(read_file("FILE.DAT", got));
    EXPECT_EQ(got, "");
}

TEST_F(SharedFile, TextModeReadsCrLfAsLfAndStopsAtCtrlZ) {
    ASSERT_TRUE(write_file("T.TXT", "ab\r\ncd\rx\r\n\x1A" "after"));
    const int fd = open_shared("T.TXT", O_RDONLY);  // neither text nor binary: text
    ASSERT_GE(fd, 0);
    char buf[64] = {};
    const int n = read_shared(fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "ab\ncd\rx\n");
    EXPECT_EQ(read_shared(fd, buf, sizeof buf), 0);
    close_shared(fd);

    const int bfd = open_shared("T.TXT", O_RDONLY | kOpenBinary);
    EXPECT_EQ(read_shared(bfd, buf, sizeof buf), 16);
    close_shared(bfd);

    // Small reads that split a CR LF pair still deliver one LF.
    const int sfd = open_shared("T.TXT", O_RDONLY);
    std::string pieced;
    char c;
    while (read_shared(sfd, &c, 1) == 1) pieced += c;
    EXPECT_EQ(pieced, "ab\ncd\rx\n");
    close_shared(sfd);

    std::FILE* f = fopen_shared("T.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "cd\rx\n");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
    fclose_shared(f);
}

// ---- two real processes: the first holds the file, the second tries ----

enum class Opener { open_rw, open_ro, fopen_r, fopen_rplus, fopen_wplus };

int open_with(Opener o, const char* path, std::FILE** stream) {
    *stream = nullptr;
    switch (o) {
        case Opener::open_rw: return open_shared(path, O_RDWR | kOpenBinary);
        case Opener::open_ro: return open_shared(path, O_RDONLY | kOpenBinary);
        case Opener::fopen_r: *stream = fopen_shared(path, "r"); break;
        case Opener::fopen_rplus: *stream = fopen_shared(path, "r+"); break;
        case Opener::fopen_wplus: *stream = fopen_shared(path, "w+"); break;
    }
    return *stream != nullptr ? shared_stream_fd(*stream) : -1;
}

TEST_F(SharedFile, ContentionTableAcrossTwoProcesses) {
    platform::reset_os();  // real locks only
    const Opener all[] = {Opener::open_rw, Opener::open_ro, Opener::fopen_r, Opener::fopen_rplus, Opener::fopen_wplus};
    const bool shared_lock[] = {false, true, true, false, false};
    int pairs = 0;
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            ASSERT_TRUE(write_file("FILE.DAT", "hello"));
            int ready[2], done[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(done), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                std::FILE* s;
                const int fd = open_with(all[a], "FILE.DAT", &s);
                char c = fd >= 0 ? 'y' : 'n';
                (void)!write(ready[1], &c, 1);
                (void)!read(done[0], &c, 1);
                _exit(0);
            }
            char c = 0;
            ASSERT_EQ(read(ready[0], &c, 1), 1);
            ASSERT_EQ(c, 'y');
            waits = 0;
            std::FILE* s;
            const int fd = open_with(all[b], "FILE.DAT", &s);
            const bool expect_open = shared_lock[a] && shared_lock[b];
            EXPECT_EQ(fd >= 0, expect_open) << "first " << a << " second " << b;
            if (!expect_open) {
                EXPECT_GT(waits, 50);  // the retry budget was used
            }
            if (s != nullptr)
                fclose_shared(s);
            else
                close_shared(fd);
            (void)!write(done[1], "x", 1);
            waitpid(pid, nullptr, 0);
            for (int p : {ready[0], ready[1], done[0], done[1]}) ::close(p);
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 25);
}

TEST_F(SharedFile, LockReleasedByAnotherProcessMidBudget) {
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
    const int fd = open_shared("FILE.DAT", O_RDWR | kOpenBinary);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(waits, 10);
    close_shared(fd);
    waitpid(pid, nullptr, 0);
}

}  // namespace
