// SPDX-License-Identifier: Apache-2.0
// Opening files the way a program beside a running multi-node BBS must: with a sharing
// mode chosen from the access, and a bounded retry while another process holds the file.
//
// Sharing modes become whole-file flock locks taken without blocking right after the open:
// deny write takes a shared lock, deny read and deny all an exclusive one. A refused lock
// closes the descriptor and counts as a sharing violation (EBUSY, as Windows's share modes
// give it), the one failure the retry loop waits out; a refusal of rights (EACCES) is tried
// once more only, as any other failure is. Other
// instances of this program, and BBS processes that lock the same way, are kept out of a
// file that is being written; programs that take no locks are not.
//
// DOS names are accepted: every path goes through the platform's DOS name resolution.
// Every open gives a platform::FileHandle, which closes the file when it goes; an empty
// handle is "no file", and the wrappers below take it without making a system call.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/file_handle.h"

// Access flags beyond the system's: DOS text or binary translation (neither means text, as
// in DOS). The descriptor itself is never translated: a file opened as text is read through
// DosTextReader, a binary one through read_shared.
constexpr int kOpenText = 1 << 28;
constexpr int kOpenBinary = 1 << 29;

// Permission bits for a created file (DOS S_IREAD / S_IWRITE).
constexpr int kPermRead = 0400;
constexpr int kPermWrite = 0200;

enum class SharingMode { deny_all, deny_write, deny_read };

// How long an open keeps trying while the file is held elsewhere: at most `opens` attempts,
// a 10 ms wait before the second, and between the later ones either always a wait or, when
// `release_on_alternate_tries`, a wait and the rest of the time slice by turns.
// With `replaced_name_opens`, the file locked must still be the one its name stands for: a
// save of another process may have renamed its new file over the name while this open waited
// for the lock. Then it starts again on the file that took the name, at most that many opens
// that end in a lock in all (after them it fails with EAGAIN).
struct RetryBudget {
    int opens;
    bool release_on_alternate_tries;
    int replaced_name_opens = 0;
};
// The BBS's data files and the header text (CONFIG.DAT, USER.LST, HEADER.TXT): 101 opens,
// 51 waits and 49 time-slice releases at the most.
constexpr RetryBudget kDataFileBudget{101, true};
// The settings files (WWIV.INI, CANDLYTE.CFG), read or converted: 101 opens and 100 waits,
// one second.
constexpr RetryBudget kSettingsFileBudget{101, false};
// WWIV.INI opened to be changed: the same wait, then the file its name stands for.
constexpr RetryBudget kSettingsWriteBudget{101, false, 16};
// A second look at a file whose wait is already over (WWIV.INI refused for writing by a lock,
// tried for reading): one more open after 10 ms, not a second wait of a second.
constexpr RetryBudget kSecondLookBudget{1, false};

// `access`: O_RDONLY, O_WRONLY or O_RDWR, optionally O_CREAT, O_EXCL, O_TRUNC and the flags
// above. Without `permission` it follows the access (write for write access, read for read).
platform::FileHandle open_shared(const char* path, int access, int permission, RetryBudget budget);
platform::FileHandle open_shared(const char* path, int access, RetryBudget budget);
// The same with the sharing mode given rather than taken from the access: the settings file
// is opened for writing with deny read, as the DOS program's stream opens shared it. A file
// this creates gets read and write permission (less the umask).
platform::FileHandle open_shared(const char* path, int access, SharingMode share, RetryBudget budget);
// `mode` as a stream open takes it: "r", "r+", "w", "w+", "a", "a+", with "b" or "t"; also
// "x" (with "w"): create only when the file does not exist, never emptying one that does.
// "a" leaves the descriptor at the end of the file.
platform::FileHandle open_shared(const char* path, const char* mode, RetryBudget budget);

int32_t seek_shared(const platform::FileHandle& f, int32_t offset, int origin);  // SEEK_SET/CUR/END
int read_shared(const platform::FileHandle& f, void* buf, uint16_t count);       // raw bytes, or -1
int write_shared(const platform::FileHandle& f, const void* buf, uint16_t count);

// A file read as DOS text mode reads it: a CR LF pair arrives as one LF, a lone CR as it is,
// and a Ctrl-Z ends the data for good. Reads ahead in blocks, so the descriptor's position
// is past what has been delivered. The handle must outlive the reader.
class DosTextReader {
public:
    explicit DosTextReader(const platform::FileHandle& file) : file_(file) {}
    DosTextReader(const DosTextReader&) = delete;
    DosTextReader& operator=(const DosTextReader&) = delete;

    // Up to `count` bytes of text: the number delivered (0 at the end), or -1 when there is
    // no file or a read failed before any byte.
    int read(void* buf, size_t count);
    // The next byte of text, or -1 at the end or on an error.
    int get();

private:
    bool refill();

    const platform::FileHandle& file_;
    bool ended_ = false;  // a Ctrl-Z was read
    bool failed_ = false;
    unsigned char raw_[4096] = {};
    size_t pos_ = 0, len_ = 0;  // unconsumed raw bytes
};

// The sharing mode each open picks, for tests and documentation.
SharingMode sharing_for_access(int access, int permission);
SharingMode sharing_for_mode(const char* mode);
