// SPDX-License-Identifier: Apache-2.0
// The descriptor handle: every descriptor it takes is closed exactly once, through the
// seam, whichever way its owner lets it go; a moved-from or released handle closes nothing.
#include "platform/file_handle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace {

using platform::FileHandle;

std::vector<int> closed;

class FileHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        closed.clear();
        // Descriptors here are only numbers: nothing real is opened or closed.
        platform::os().close = [](int fd) {
            closed.push_back(fd);
            return 0;
        };
    }
    platform::OsOverride restore_;
};

static_assert(!std::is_copy_constructible_v<FileHandle> && !std::is_copy_assignable_v<FileHandle>);
static_assert(std::is_nothrow_move_constructible_v<FileHandle> && std::is_nothrow_move_assignable_v<FileHandle>);
static_assert(!std::is_convertible_v<FileHandle, bool>, "the test for a file is explicit");

TEST_F(FileHandleTest, ClosesExactlyOnceOnEveryPath) {
    {
        FileHandle a(10);
        EXPECT_TRUE(a);
        EXPECT_EQ(a.get(), 10);
    }
    EXPECT_EQ(closed, (std::vector<int>{10}));  // destruction

    closed.clear();
    {
        FileHandle a(11);
        FileHandle b(std::move(a));  // move construction: the new owner closes, the old one not
        EXPECT_FALSE(a);
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(b.get(), 11);
        EXPECT_TRUE(closed.empty());
    }
    EXPECT_EQ(closed, (std::vector<int>{11}));

    closed.clear();
    {
        FileHandle a(12), b(13);
        b = std::move(a);  // the target's own descriptor goes at once
        EXPECT_EQ(closed, (std::vector<int>{13}));
        EXPECT_EQ(b.get(), 12);
        FileHandle& same = b;
        b = std::move(same);  // onto itself: kept, not closed
        EXPECT_EQ(b.get(), 12);
        EXPECT_EQ(closed, (std::vector<int>{13}));
    }
    EXPECT_EQ(closed, (std::vector<int>{13, 12}));

    closed.clear();
    {
        FileHandle a(14);
        a.reset();
        EXPECT_FALSE(a);
        a.reset();  // nothing left to close
        a.reset(15);
        a.reset(15);  // the same descriptor again is kept, not closed under the owner
        EXPECT_EQ(closed, (std::vector<int>{14}));
    }
    EXPECT_EQ(closed, (std::vector<int>{14, 15}));
}

TEST_F(FileHandleTest, MovedFromReleasedAndEmptyHandlesCloseNothing) {
    int kept = -1;
    {
        FileHandle a(20);
        kept = a.release();
        EXPECT_FALSE(a);
        FileHandle none;
        FileHandle negative(-5);
        EXPECT_FALSE(negative);
        EXPECT_EQ(negative.get(), -1);
        FileHandle b(21);
        FileHandle c(std::move(b));
        FileHandle d(std::move(b));  // moving an already moved-from handle moves nothing
        EXPECT_FALSE(d);
        c.reset();
        EXPECT_EQ(closed, (std::vector<int>{21}));
    }
    EXPECT_EQ(kept, 20);
    EXPECT_EQ(closed, (std::vector<int>{21}));
}

// On Linux the descriptor is gone even when close reports an interruption: one call only.
TEST_F(FileHandleTest, InterruptedCloseIsNotRepeated) {
    static int calls;
    calls = 0;
    platform::os().close = [](int) {
        ++calls;
        errno = EINTR;
        return -1;
    };
    { FileHandle a(30); }
    EXPECT_EQ(calls, 1);
}

}  // namespace
