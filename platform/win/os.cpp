// SPDX-License-Identifier: Apache-2.0
// The system table on Windows: the same calls, made with the Win32 file API so that an open
// carries its sharing mode as the system's share mode. Descriptors are C runtime ones over
// the Win32 handles, so standard input and output work alike. Names are the program's bytes
// in the OEM code page (what DOS names are), handed to the wide calls.
#include "platform/os.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

int errno_from(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
        // Another process holds the file in a mode that excludes this access (or a region of
        // it locked): the retry loop's case, and no refusal of this user's rights.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_NO_DATA: return EPIPE;
        default: return EIO;
    }
}

int fail_with_last_error() {
    errno = errno_from(GetLastError());
    return -1;
}

std::wstring wide(const char* path) {
    if (path == nullptr) return {};
    const int n = MultiByteToWideChar(CP_OEMCP, 0, path, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, path, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

std::string narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_OEMCP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

// A name the system cannot take (empty, or not in the code page) is a missing file.
bool named(const char* path, std::wstring& w) {
    w = wide(path);
    if (w.empty()) {
        errno = ENOENT;
        return false;
    }
    return true;
}

HANDLE handle_of(int fd) {
    const intptr_t h = _get_osfhandle(fd);
    return h == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(h);
}

bool is_directory(const std::wstring& w) {
    const DWORD a = GetFileAttributesW(w.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int win_open(const char* path, int flags, mode_t mode) {
    std::wstring w;
    if (!named(path, w)) return -1;
    DWORD access = GENERIC_READ;
    if ((flags & O_ACCMODE) == O_WRONLY) access = GENERIC_WRITE;
    if ((flags & O_ACCMODE) == O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (flags & kOpenDenyAll) {
        case kOpenDenyWrite: share = FILE_SHARE_READ; break;
        case kOpenDenyRead: share = FILE_SHARE_WRITE; break;
        case kOpenDenyAll: share = 0; break;
        default: break;
    }
    // Others may still delete or rename a file we hold, as on Linux.
    share |= FILE_SHARE_DELETE;
    DWORD disposition = OPEN_EXISTING;
    const bool create = (flags & O_CREAT) != 0, truncate = (flags & O_TRUNC) != 0;
    if (create && (flags & O_EXCL) != 0) {
        disposition = CREATE_NEW;
    } else if (create) {
        disposition = truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
    } else if (truncate) {
        disposition = TRUNCATE_EXISTING;
    }
    DWORD attributes = create && (mode & 0200) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if ((flags & O_DIRECTORY) != 0) {
        if (!is_directory(w)) {
            errno = GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
            return -1;
        }
        attributes = FILE_FLAG_BACKUP_SEMANTICS;  // the only way to hold a directory open
    }
    // A file with the read-only attribute is not written, as Windows refuses it to every
    // user; wine run by the superuser would otherwise write it.
    if ((access & GENERIC_WRITE) != 0 && disposition != CREATE_NEW) {
        const DWORD a = GetFileAttributesW(w.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return -1;
        }
    }
    HANDLE h = CreateFileW(w.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_ACCESS_DENIED && is_directory(w) ? EISDIR : errno_from(error);
        return -1;
    }
    int crt = _O_BINARY;
    if ((flags & O_ACCMODE) == O_RDONLY) crt |= _O_RDONLY;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

int win_close(int fd) { return _close(fd); }

ssize_t win_read(int fd, void* buf, size_t n) {
    HANDLE h = handle_of(fd);
    DWORD got = 0;
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    if (!ReadFile(h, buf, want, &got, nullptr)) {
        const DWORD e = GetLastError();
        if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;  // the writer is gone: the end
        return fail_with_last_error();
    }
    return static_cast<ssize_t>(got);
}

ssize_t win_write(int fd, const void* buf, size_t n) {
    HANDLE h = handle_of(fd);
    DWORD put = 0;
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    if (!WriteFile(h, buf, want, &put, nullptr)) return fail_with_last_error();
    return static_cast<ssize_t>(put);
}

// Reads or writes at an offset and leaves the file position where it was, as pread and
// pwrite do (an offset on a synchronous handle would move it).
template <typename Call>
ssize_t at_offset(int fd, off_t at, Call call) {
    HANDLE h = handle_of(fd);
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(h, zero, &pos, FILE_CURRENT)) return fail_with_last_error();
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(at) & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(at) >> 32);
    DWORD done = 0;
    const BOOL ok = call(h, &done, &ov);
    const DWORD error = GetLastError();
    SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
    if (!ok) {
        if (error == ERROR_HANDLE_EOF) return 0;
        errno = errno_from(error);
        return -1;
    }
    return static_cast<ssize_t>(done);
}

ssize_t win_pread(int fd, void* buf, size_t n, off_t at) {
    if (at < 0) {
        errno = EINVAL;
        return -1;
    }
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    return at_offset(fd, at, [&](HANDLE h, DWORD* done, OVERLAPPED* ov) { return ReadFile(h, buf, want, done, ov); });
}

ssize_t win_pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (at < 0) {
        errno = EINVAL;
        return -1;
    }
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    return at_offset(fd, at, [&](HANDLE h, DWORD* done, OVERLAPPED* ov) { return WriteFile(h, buf, want, done, ov); });
}

off_t win_lseek(int fd, off_t off, int whence) {
    LARGE_INTEGER to{}, now{};
    to.QuadPart = off;
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(handle_of(fd), to, &now, method)) return fail_with_last_error();
    if (now.QuadPart > LONG_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<off_t>(now.QuadPart);
}

// The share modes given at the open are the lock: nothing is left to take.
int win_flock(int fd, int) {
    if (handle_of(fd) == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

bool set_size(HANDLE h, int64_t size) {
    LARGE_INTEGER zero{}, pos{}, to{};
    if (!SetFilePointerEx(h, zero, &pos, FILE_CURRENT)) return false;
    to.QuadPart = size;
    const bool ok = SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    const DWORD error = GetLastError();
    SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
    SetLastError(error);
    return ok;
}

int win_ftruncate(int fd, off_t len) {
    if (len < 0) {
        errno = EINVAL;
        return -1;
    }
    return set_size(handle_of(fd), len) ? 0 : fail_with_last_error();
}

int win_fsync(int fd) {
    HANDLE h = handle_of(fd);
    // A directory's entries are kept by the file system's own journal: nothing to flush.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return FlushFileBuffers(h) ? 0 : fail_with_last_error();
}

// posix_fallocate: the file is at least off + len long afterwards; the new bytes are zeros.
int win_fallocate(int fd, off_t off, off_t len) {
    if (off < 0 || len <= 0) return EINVAL;
    HANDLE h = handle_of(fd);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) return errno_from(GetLastError());
    const int64_t want = static_cast<int64_t>(off) + len;
    if (want <= size.QuadPart) return 0;
    return set_size(h, want) ? 0 : errno_from(GetLastError());
}

time_t unix_time(const FILETIME& ft) {
    const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<time_t>(t / 10000000u) - 11644473600LL;
}

void fill_stat(struct stat* st, DWORD attributes, uint64_t size, const FILETIME& written) {
    std::memset(st, 0, sizeof *st);
    const bool dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    st->st_mode = static_cast<unsigned short>((dir ? S_IFDIR | 0111 : S_IFREG) | 0444 |
                                              ((attributes & FILE_ATTRIBUTE_READONLY) ? 0 : 0222));
    st->st_nlink = 1;
    st->st_size = static_cast<_off_t>(size > LONG_MAX ? LONG_MAX : size);
    st->st_mtime = st->st_atime = st->st_ctime = unix_time(written);
}

// The file's identity: its volume and index (folded into the runtime's narrow field).
void set_identity(struct stat* st, const BY_HANDLE_FILE_INFORMATION& info) {
    st->st_dev = info.dwVolumeSerialNumber;
    const uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    st->st_ino = static_cast<_ino_t>(index ^ (index >> 16) ^ (index >> 32) ^ (index >> 48));
}

int win_fstat(int fd, struct stat* st) {
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        std::memset(st, 0, sizeof *st);
        st->st_mode = type == FILE_TYPE_CHAR ? S_IFCHR : S_IFIFO;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return fail_with_last_error();
    fill_stat(st, info.dwFileAttributes, (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
              info.ftLastWriteTime);
    set_identity(st, info);
    return 0;
}

int win_stat(const char* path, struct stat* st) {
    std::wstring w;
    if (!named(path, w)) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data)) return fail_with_last_error();
    fill_stat(st, data.dwFileAttributes, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
              data.ftLastWriteTime);
    // The identity as fstat gives it, so a name can be checked against an open file. A handle
    // that asks for no data access is admitted beside every share mode.
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info)) set_identity(st, info);
        CloseHandle(h);
    }
    return 0;
}

// Whether this user's rights let a file be made in the directory, as the system's access
// check answers it from the directory's security descriptor; true where no descriptor can be
// had (the open below decides then). The open alone is not enough: wine admits it for a
// directory whose permission bits refuse new files.
bool rights_admit_new_files(const std::wstring& w) {
    constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                           DACL_SECURITY_INFORMATION;
    DWORD need = 0;
    GetFileSecurityW(w.c_str(), kWhat, nullptr, 0, &need);
    if (need == 0) return true;
    std::vector<DWORD> descriptor((need + sizeof(DWORD) - 1) / sizeof(DWORD));  // aligned as the system wants it
    if (!GetFileSecurityW(w.c_str(), kWhat, descriptor.data(), need, &need)) return true;
    HANDLE process = nullptr, token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return true;
    const bool duplicated = DuplicateToken(process, SecurityImpersonation, &token) != 0;
    CloseHandle(process);
    if (!duplicated) return true;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privileges_size = sizeof privileges, granted = 0;
    BOOL admitted = TRUE;
    const bool checked = AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privileges_size,
                                     &granted, &admitted) != 0;
    CloseHandle(token);
    return !checked || admitted != FALSE;
}

int win_access(const char* path, int mode) {
    std::wstring w;
    if (!named(path, w)) return -1;
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return fail_with_last_error();
    if ((mode & W_OK) == 0) return 0;  // what exists can be read and entered as far as asked here
    // Writing is asked of the system's own access check, the file's permissions and
    // attributes together: the name is opened for the right a save needs (a file's data, or
    // new files in a directory), which creates and changes nothing. Only a refusal of access
    // says no: a file another program holds, or a file system that cannot answer, says
    // nothing against this user's rights.
    const bool directory = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((!directory && (a & FILE_ATTRIBUTE_READONLY) != 0) || (directory && !rights_admit_new_files(w))) {
        errno = EACCES;
        return -1;
    }
    HANDLE h = CreateFileW(w.c_str(), directory ? FILE_ADD_FILE : FILE_WRITE_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return 0;
    errno = EACCES;
    return -1;
}

int win_unlink(const char* path) {
    std::wstring w;
    if (!named(path, w)) return -1;
    if (is_directory(w)) {
        errno = EISDIR;
        return -1;
    }
    return DeleteFileW(w.c_str()) ? 0 : fail_with_last_error();
}

// After a replacing rename was refused as access denied: whether that was for the file in
// the way being open in another process (which the system reports so, whatever share mode
// it was opened with) rather than for this user's rights. A file this user may delete, and
// may open for that beside every share mode but the holder's, is in the way only for that.
bool replaced_file_in_use(const std::wstring& w) {
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
    HANDLE h = CreateFileW(w.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return true;
}

int win_rename(const char* from, const char* to) {
    std::wstring f, t;
    if (!named(from, f) || !named(to, t)) return -1;
    if (MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && replaced_file_in_use(t)) {
        errno = EBUSY;
        return -1;
    }
    errno = errno_from(error);
    return -1;
}

int win_chdir(const char* path) {
    std::wstring w;
    if (!named(path, w)) return -1;
    return SetCurrentDirectoryW(w.c_str()) ? 0 : fail_with_last_error();
}

char* copy_out(const std::string& s, char* buf, size_t n) {
    if (s.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (s.size() + 1 > n) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return buf;
}

char* win_getcwd(char* buf, size_t n) {
    const DWORD need = GetCurrentDirectoryW(0, nullptr);
    if (need == 0) {
        fail_with_last_error();
        return nullptr;
    }
    std::wstring w(need, L'\0');
    const DWORD got = GetCurrentDirectoryW(need, w.data());
    if (got == 0 || got >= need) {
        errno = ENOENT;
        return nullptr;
    }
    w.resize(got);
    return copy_out(narrow(w.c_str()), buf, n);
}

char* win_realpath(const char* path, char* resolved) {
    std::wstring w;
    if (!named(path, w)) return nullptr;
    if (GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fail_with_last_error();
        return nullptr;
    }
    wchar_t full[MAX_PATH * 4];
    const DWORD got = GetFullPathNameW(w.c_str(), MAX_PATH * 4, full, nullptr);
    if (got == 0 || got >= MAX_PATH * 4) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::string s = narrow(full);
    // A drive's root keeps its separator; anything else loses a trailing one.
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    if (s.size() + 1 > PATH_MAX) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(resolved, s.c_str(), s.size() + 1);
    return resolved;
}

// A directory listing: what callers hold as DIR* is this, and only the three calls below
// look inside it.
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool have = false;  // `data` holds an entry not yet handed out
    struct dirent entry{};
};

DIR* win_opendir(const char* path) {
    std::wstring w;
    if (!named(path, w)) return nullptr;
    if (!is_directory(w)) {
        errno = GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
        return nullptr;
    }
    if (w.back() != L'\\' && w.back() != L'/') w += L'\\';
    w += L'*';
    auto* l = new Listing;
    l->find = FindFirstFileW(w.c_str(), &l->data);
    if (l->find == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        delete l;
        if (e == ERROR_FILE_NOT_FOUND) errno = ENOENT;
        else errno = errno_from(e);
        return nullptr;
    }
    l->have = true;
    return reinterpret_cast<DIR*>(l);
}

struct dirent* win_readdir(DIR* dir) {
    auto* l = reinterpret_cast<Listing*>(dir);
    for (;;) {
        if (!l->have) {
            if (!FindNextFileW(l->find, &l->data)) return nullptr;
        }
        l->have = false;
        const std::string name = narrow(l->data.cFileName);
        if (name.empty() || name.size() >= sizeof l->entry.d_name) continue;  // not in the code page
        std::memset(&l->entry, 0, sizeof l->entry);
        std::memcpy(l->entry.d_name, name.c_str(), name.size() + 1);
        l->entry.d_namlen = static_cast<unsigned short>(name.size());
        return &l->entry;
    }
}

int win_closedir(DIR* dir) {
    auto* l = reinterpret_cast<Listing*>(dir);
    if (l == nullptr) return -1;
    FindClose(l->find);
    delete l;
    return 0;
}

// Only the read-only attribute stands for a mode: a file without any write bit becomes read-only.
int win_fchmod(int fd, mode_t mode) {
    HANDLE h = handle_of(fd);
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return fail_with_last_error();
    const DWORD before = info.FileAttributes;
    if ((mode & 0222) == 0)
        info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    else
        info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (info.FileAttributes == before) return 0;
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) ? 0 : fail_with_last_error();
}

// Windows files have no owner and group of this kind: any is already the file's.
int win_fchown(int fd, uid_t, gid_t) {
    if (handle_of(fd) == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

// No extended attributes of the POSIX kind: a file has none, and none can be given to it.
ssize_t win_flistxattr(int, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}
ssize_t win_fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}
int win_fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}
int win_fremovexattr(int, const char*) {
    errno = ENOTSUP;
    return -1;
}

const OsCalls kReal = {
    win_open,  win_close,  win_read,   win_write,  win_pread,   win_pwrite,  win_lseek,  win_flock,
    win_ftruncate, win_fsync, win_fallocate, win_fstat, win_stat, win_stat, win_access, win_unlink,
    win_rename, win_chdir, win_getcwd, win_realpath, win_opendir, win_readdir, win_closedir, win_fchmod,
    win_fchown, win_flistxattr, win_fgetxattr, win_fsetxattr, win_fremovexattr,
};

OsCalls current = kReal;

}  // namespace

OsCalls& os() { return current; }
const OsCalls& real_os() { return kReal; }
void reset_os() { current = kReal; }

}  // namespace platform

// The lock call for code that takes one directly: the share modes already hold the file.
int flock(int fd, int op) { return platform::real_os().flock(fd, op); }
