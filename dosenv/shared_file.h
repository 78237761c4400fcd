// SPDX-License-Identifier: Apache-2.0
// Opening files the way a program beside a running multi-node BBS must: with a sharing
// mode chosen from the access, and a bounded retry while another process holds the file.
//
// Sharing modes become whole-file flock locks taken without blocking right after the open:
// deny write takes a shared lock, deny read and deny all an exclusive one. A refused lock
// closes the descriptor and counts as access denied, so the retry loop applies. Other
// instances of this program, and BBS processes that lock the same way, are kept out of a
// file that is being written; programs that take no locks are not.
//
// DOS names are accepted: every path goes through the platform's DOS name resolution.
#pragma once

#include <cstdint>
#include <cstdio>

// Access flags beyond the system's: DOS text or binary translation. Neither given means
// text, as in DOS. Text mode reads a CR LF pair as one LF and stops at a Ctrl-Z.
constexpr int kOpenText = 1 << 28;
constexpr int kOpenBinary = 1 << 29;

// Permission bits for a created file (DOS S_IREAD / S_IWRITE).
constexpr int kPermRead = 0400;
constexpr int kPermWrite = 0200;

enum class SharingMode { deny_all, deny_write, deny_read };

int open_shared(const char* path, int access, int permission);
int open_shared(const char* path, int access);

// mode: "r", "r+", "w", "w+", "a", "a+", with "b" or "t". Also "x" (with "w"): create only
// when the file does not exist, never emptying one that does.
std::FILE* fopen_shared(const char* path, const char* mode);

int close_shared(int fd);                                         // always -1
int fclose_shared(std::FILE* f);                                  // -1 for null
int32_t seek_shared(int fd, int32_t offset, int origin);          // SEEK_SET/CUR/END
int32_t fseek_shared(std::FILE* f, int32_t offset, int origin);
int read_shared(int fd, void* buf, uint16_t count);
int write_shared(int fd, const void* buf, uint16_t count);
size_t fread_shared(void* buf, size_t size, size_t count, std::FILE* f);
size_t fwrite_shared(const void* buf, size_t size, size_t count, std::FILE* f);

// The descriptor under a stream from fopen_shared (for locking-aware raw I/O through the
// platform seam), or -1.
int shared_stream_fd(std::FILE* f);

// The sharing mode each open picks, for tests and documentation.
SharingMode sharing_for_access(int access, int permission);
SharingMode sharing_for_mode(const char* mode);
