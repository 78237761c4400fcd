// SPDX-License-Identifier: Apache-2.0
// The one retry policy: interruptions are retried, short transfers carried on, and every
// attempt still goes through the os() table.
#include "platform/robust_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os.h"
#include "tests/support/temp_dir.h"

namespace {

int calls = 0;

// Every other call is interrupted; the others move at most 3 bytes.
ssize_t choppy_pread(int fd, void* buf, size_t n, off_t at) {
    if (++calls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return platform::real_os().pread(fd, buf, n < 3 ? n : 3, at);
}
ssize_t choppy_pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (++calls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return platform::real_os().pwrite(fd, buf, n < 3 ? n : 3, at);
}
ssize_t choppy_read(int fd, void* buf, size_t n) {
    if (++calls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return platform::real_os().read(fd, buf, n < 3 ? n : 3);
}
ssize_t choppy_write(int fd, const void* buf, size_t n) {
    if (++calls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return platform::real_os().write(fd, buf, n < 3 ? n : 3);
}

class RobustIo : public ::testing::Test {
protected:
    void SetUp() override {
        calls = 0;
        fd_ = ::open("f", O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        platform::reset_os();
        ::close(fd_);
    }
    TempDir dir_;
    int fd_ = -1;
};

TEST_F(RobustIo, InterruptedAndShortTransfersAreCarriedOn) {
    platform::os().pwrite = choppy_pwrite;
    platform::os().pread = choppy_pread;
    const std::string text = "interrupted and short";
    ASSERT_TRUE(platform::robust_pwrite(fd_, text.data(), text.size(), 2));
    std::string back(text.size() + 10, '\0');
    // Reading past the end gives what there is: the count tells where the file ended.
    EXPECT_EQ(platform::robust_pread(fd_, back.data(), back.size(), 2), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(back.substr(0, text.size()), text);
    EXPECT_GT(calls, static_cast<int>(text.size() / 3));

    platform::os().write = choppy_write;
    platform::os().read = choppy_read;
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    EXPECT_EQ(platform::robust_write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    std::string again(text.size(), '\0');
    EXPECT_EQ(platform::robust_read_full(fd_, again.data(), again.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(again, text);
}

TEST_F(RobustIo, RealErrorsEndTheCall) {
    platform::os().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_FALSE(platform::robust_pwrite(fd_, "x", 1, 0));
    EXPECT_EQ(errno, ENOSPC);
    // A write that moves nothing would loop for ever: it counts as an I/O error.
    platform::os().pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return 0; };
    EXPECT_FALSE(platform::robust_pwrite(fd_, "x", 1, 0));
    EXPECT_EQ(errno, EIO);
    platform::os().fsync = [](int) {
        errno = calls++ < 3 ? EINTR : EIO;
        return -1;
    };
    EXPECT_FALSE(platform::robust_fsync(fd_));
    EXPECT_EQ(calls, 4);  // three interruptions retried, then the real error
    EXPECT_EQ(errno, EIO);
}

}  // namespace
