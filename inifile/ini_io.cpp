// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_io.h"

#include <algorithm>
#include <cerrno>

#include "inifile/ini_text.h"
#include "platform/robust_io.h"

namespace ini_detail {

using platform::robust_pread;

namespace {
// Both loops that read in these blocks take a short count for the end of the file, so they rely on
// robust_pread giving less than asked only there.
constexpr size_t kBlock = 64 * 1024;
}  // namespace

// Gives the offset just past the last byte that is not a Ctrl-Z, 0 when there is none, or -1 on
// failure. Four bytes "ab" and two Ctrl-Z give 2, with size 4; a Ctrl-Z followed by text counts as
// text.
off_t text_end_before_eof_mark(int fd, off_t& size) {
    struct stat st;
    if (!platform::robust_fstat(fd, st)) return -1;
    size = st.st_size;
    // From the end backwards, a block at a time, to the last byte that is not a Ctrl-Z.
    char buf[4096];
    off_t end = size;
    while (end > 0) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end, static_cast<off_t>(sizeof buf)));
        const off_t at = end - static_cast<off_t>(want);
        // An error, or the file shorter than it said.
        const ssize_t got = robust_pread(fd, buf, want, at);
        if (got != static_cast<ssize_t>(want)) {
            // A short read sets no errno, so the caller would find a stale reason.
            if (got >= 0) errno = EIO;
            return -1;
        }
        size_t i = want;
        while (i > 0 && buf[i - 1] == kDosEof) --i;
        // With i at 0 the whole block was marks, and the loop goes on with the block before it.
        end = at + static_cast<off_t>(i);
        if (i > 0) break;
    }
    return end;
}

// 1 when all len bytes were hashed, 0 when the file ends sooner, -1 on a read error; out changes
// only with 1.
int hash_prefix(int fd, off_t len, Hasher& out) {
    Hasher hasher;
    std::string buf(kBlock, '\0');
    off_t at = 0;
    while (at < len) {
        const size_t want = static_cast<size_t>(std::min<off_t>(len - at, static_cast<off_t>(kBlock)));
        const ssize_t n = robust_pread(fd, buf.data(), want, at);
        if (n < 0) return -1;
        hasher.update(buf.data(), static_cast<size_t>(n));
        at += n;
        if (static_cast<size_t>(n) < want) return 0;
    }
    out = hasher;
    return 1;
}

bool read_to_end(int fd, off_t from, std::string& out) {
    struct stat st;
    // The size only saves reallocations; the loop below decides where the file ends.
    if (platform::robust_fstat(fd, st) && st.st_size > from)
        out.reserve(out.size() + static_cast<size_t>(st.st_size - from));
    std::string buf(kBlock, '\0');
    for (off_t at = from;;) {
        const ssize_t n = robust_pread(fd, buf.data(), kBlock, at);
        if (n < 0) return false;
        out.append(buf.data(), static_cast<size_t>(n));
        at += n;
        if (static_cast<size_t>(n) < kBlock) return true;
    }
}

// Reaching the end of the file is still success, so the caller must check out.size().
bool read_range(int fd, off_t from, size_t n, std::string& out) {
    out.assign(n, '\0');
    const ssize_t got = robust_pread(fd, out.data(), n, from);
    if (got < 0) return false;
    out.resize(static_cast<size_t>(got));
    return true;
}

off_t bom_at(int fd, off_t text_end) {
    char b[3];
    if (text_end < 3) return 0;
    const ssize_t n = robust_pread(fd, b, sizeof b, 0);
    if (n < 0) return -1;
    return static_cast<off_t>(bom_length(std::string_view(b, static_cast<size_t>(n))));
}

}  // namespace ini_detail
