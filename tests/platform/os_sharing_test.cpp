// SPDX-License-Identifier: Apache-2.0
// The system table's errors on Windows: a call that another open's share mode refuses (the
// system's sharing violation, or a replacing rename it reports as access denied) is EBUSY,
// the retry loop's case and "another program is using it"; a real refusal of this user's
// rights (a read-only file) stays EACCES. On Linux the opens share everything and locks do
// the excluding (tests/dosenv/shared_file_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file_handle.h"
#include "platform/os.h"
#include "tests/support/files.h"
#include "tests/support/skip.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>
#endif

namespace {

namespace fs = std::filesystem;
using platform::os;

enum class Call { open_read, open_write, rename_over, unlink };

const char* call_name(Call c) {
    switch (c) {
    case Call::open_read: return "open for reading";
    case Call::open_write: return "open for writing";
    case Call::rename_over: return "rename over";
    case Call::unlink: return "unlink";
    }
    return "";
}

// The call on HELD.DAT; 0 when it succeeded, else errno.
int attempt(Call c) {
    errno = 0;
    switch (c) {
    case Call::open_read:
    case Call::open_write: {
        const platform::FileHandle f(os().open("HELD.DAT", c == Call::open_read ? O_RDONLY : O_RDWR, 0));
        return f ? 0 : errno;
    }
    case Call::rename_over:
        if (!write_file("NEW.DAT", "new")) return -1;
        return os().rename("NEW.DAT", "HELD.DAT") == 0 ? 0 : errno;
    case Call::unlink: return os().unlink("HELD.DAT") == 0 ? 0 : errno;
    }
    return -1;
}

TEST(OsSharing, HeldFilesAreBusyAndReadOnlyFilesRefused) {
    SKIP_UNLESS_WINDOWS("the share modes of an open are Windows's");
    TempDir dir;
    const struct {
        const char* holder;
        int flags;  // the other open's; -1: none, the file read-only instead
        Call call;
        int error;  // 0: the call succeeds
    } cases[] = {
        {"deny write", O_RDONLY | platform::kOpenDenyWrite, Call::open_read, 0},
        {"deny write", O_RDONLY | platform::kOpenDenyWrite, Call::open_write, EBUSY},
        // Replacing an open file is refused as access denied by the system.
        {"deny write", O_RDONLY | platform::kOpenDenyWrite, Call::rename_over, EBUSY},
        {"deny read", O_RDWR | platform::kOpenDenyRead, Call::open_read, EBUSY},
        {"deny read", O_RDWR | platform::kOpenDenyRead, Call::open_write, EBUSY},
        {"deny all", O_RDWR | platform::kOpenDenyAll, Call::open_read, EBUSY},
        {"deny none", O_RDWR, Call::open_write, 0},
        {"read-only file", -1, Call::unlink, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + ", " + call_name(c.call));
        ASSERT_TRUE(write_file("HELD.DAT", "held"));
        {
            platform::FileHandle held;
            if (c.flags >= 0) {
                held = platform::FileHandle(os().open("HELD.DAT", c.flags, 0));
                ASSERT_TRUE(held);
            } else {
                fs::permissions("HELD.DAT", fs::perms::owner_read, fs::perm_options::replace);
            }
            const int error = attempt(c.call);
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
        // Writable again, and out of the way of the next case.
        std::error_code ec;
        fs::permissions("HELD.DAT", fs::perms::owner_all, fs::perm_options::add, ec);
        os().unlink("HELD.DAT");
        os().unlink("NEW.DAT");
    }
}

#ifdef _WIN32
// Gives a directory the access control list of an SDDL text, as icacls would.
bool set_acl(const char* dir, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
    const bool set = SetFileSecurityA(dir, DACL_SECURITY_INFORMATION, sd) != 0;
    LocalFree(sd);
    return set;
}
#endif

// Whether a file may be made in a directory is the system's access check on the directory's
// rights (where wine admits an open for that right whatever its permission bits say), and
// finding out makes nothing there.
TEST(OsSharing, ADirectoryWhoseRightsRefuseNewFilesIsNotWritable) {
    SKIP_UNLESS_WINDOWS("a directory's rights are Windows's access control list there");
#ifdef _WIN32
    TempDir dir;
    ASSERT_EQ(mkdir("OPEN", 0777), 0);
    ASSERT_EQ(mkdir("SHUT", 0777), 0);
    // Everyone may do everything but add a file.
    ASSERT_TRUE(set_acl("SHUT", L"D:P(D;;0x2;;;WD)(A;OICI;FA;;;WD)"));
    errno = 0;
    EXPECT_EQ(os().access("OPEN", W_OK), 0);
    EXPECT_EQ(os().access("SHUT", W_OK), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(os().access("SHUT", R_OK | X_OK), 0);  // it can still be entered and read
    EXPECT_TRUE(fs::is_empty("SHUT"));
    EXPECT_TRUE(fs::is_empty("OPEN"));
    ASSERT_TRUE(set_acl("SHUT", L"D:P(A;OICI;FA;;;WD)"));
#endif
}

}  // namespace
