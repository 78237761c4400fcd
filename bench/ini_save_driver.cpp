// SPDX-License-Identifier: Apache-2.0
// bench-ini-save: the one save the benchmark times, as a process of its own.
//
//   bench-ini-save save DIR VALUE        in DIR: open WWIV.INI's [Candlyte] section, set the
//                                        HEADER_STYLE line to VALUE, close (writes it back)
//   bench-ini-save copy FILE OFFSET      the copy floor: read the bytes of FILE from OFFSET
//                                        to the end and write them back in place
//   bench-ini-save copy-sync FILE OFFSET the same, then fdatasync
//   bench-ini-save find-copy-sync FILE   the floor with the search: read FILE up to the
//                                        line "[Candlyte]", then copy-sync from after it
//   bench-ini-save rename-sync FILE      the floor of a save by a new file: read FILE whole,
//                                        write it to FILE-new, fsync, rename it over FILE,
//                                        fsync the directory
//
// Exit code 0 on success. The harness reads the peak memory from wait4, so nothing here
// may allocate more than the operation itself needs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inifile/ini_file.h"

namespace {

int save(const char* dir, const char* value) {
    if (chdir(dir) != 0) {
        std::perror(dir);
        return 1;
    }
    IniFile ini;
    if (ini.open("WWIV.INI", "Candlyte", nullptr) != IniOpen::found) {
        std::fprintf(stderr, "bench-ini-save: no [Candlyte] section in %s/WWIV.INI\n", dir);
        ini.close();
        return 1;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%-20s=%s", "HEADER_STYLE", value);
    if (ini.set(line) != 1) {
        std::fprintf(stderr, "bench-ini-save: set failed\n");
        ini.close();
        return 1;
    }
    if (!ini.close()) {
        std::fprintf(stderr, "bench-ini-save: the section did not reach the file\n");
        return 1;
    }
    return 0;
}

// The least any in-place rewrite from OFFSET on has to do: every byte after it read once
// and written once.
int copy(const char* file, const char* offset_text, bool sync) {
    const int fd = open(file, O_RDWR);
    if (fd < 0) {
        std::perror(file);
        return 1;
    }
    off_t at = static_cast<off_t>(std::strtoll(offset_text, nullptr, 10));
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = pread(fd, buf.data(), buf.size(), at);
        if (n < 0) {
            std::perror("pread");
            return 1;
        }
        if (n == 0) break;
        if (pwrite(fd, buf.data(), static_cast<size_t>(n), at) != n) {
            std::perror("pwrite");
            return 1;
        }
        at += n;
    }
    if (sync && fdatasync(fd) != 0) {
        std::perror("fdatasync");
        return 1;
    }
    return close(fd) == 0 ? 0 : 1;
}

// Reads from the start in large blocks until the header line, and returns the offset just
// after it; -1 when the file has none.
off_t find_section(int fd) {
    static const char kHeader[] = "\n[Candlyte]";
    const size_t header_len = sizeof kHeader - 1;
    std::vector<char> buf((1 << 20) + header_len);
    size_t carry = 1;
    buf[0] = '\n';  // the first line counts as following a line end
    off_t base = -1;  // file offset of buf[0]
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf.data() + carry, buf.size() - carry, at);
        if (n <= 0) return -1;
        const size_t have = carry + static_cast<size_t>(n);
        const char* hit = static_cast<const char*>(memmem(buf.data(), have, kHeader, header_len));
        if (hit != nullptr) {
            off_t line_end = base + (hit - buf.data()) + static_cast<off_t>(header_len);
            char c;
            while (pread(fd, &c, 1, line_end) == 1) {
                ++line_end;
                if (c == '\n') return line_end;
            }
            return line_end;
        }
        at += n;
        carry = std::min(have, header_len - 1);
        std::memmove(buf.data(), buf.data() + have - carry, carry);
        base = at - static_cast<off_t>(carry);
    }
}

int find_copy(const char* file) {
    const int fd = open(file, O_RDONLY);
    if (fd < 0) {
        std::perror(file);
        return 1;
    }
    const off_t at = find_section(fd);
    close(fd);
    if (at < 0) {
        std::fprintf(stderr, "bench-ini-save: no [Candlyte] line in %s\n", file);
        return 1;
    }
    return copy(file, std::to_string(at).c_str(), true);
}

int rename_sync(const char* file) {
    std::string text;
    {
        const int fd = open(file, O_RDONLY);
        if (fd < 0) {
            std::perror(file);
            return 1;
        }
        std::vector<char> buf(1 << 20);
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) text.append(buf.data(), static_cast<size_t>(n));
        close(fd);
        if (n < 0) {
            std::perror("read");
            return 1;
        }
    }
    const std::string tmp = std::string(file) + "-new";
    const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        std::perror(tmp.c_str());
        return 1;
    }
    for (size_t at = 0; at < text.size();) {
        const ssize_t w = write(out, text.data() + at, text.size() - at);
        if (w <= 0) {
            std::perror("write");
            return 1;
        }
        at += static_cast<size_t>(w);
    }
    if (fsync(out) != 0 || close(out) != 0 || rename(tmp.c_str(), file) != 0) {
        std::perror(tmp.c_str());
        return 1;
    }
    const std::string path = file;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0 || fsync(d) != 0) {
        std::perror(dir.c_str());
        return 1;
    }
    return close(d) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) return save(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) return copy(argv[2], argv[3], false);
    if (argc == 4 && std::strcmp(argv[1], "copy-sync") == 0) return copy(argv[2], argv[3], true);
    if (argc == 3 && std::strcmp(argv[1], "find-copy-sync") == 0) return find_copy(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "rename-sync") == 0) return rename_sync(argv[2]);
    std::fprintf(stderr,
                 "usage: %s save DIR VALUE | copy FILE OFFSET | copy-sync FILE OFFSET | find-copy-sync FILE | "
                 "rename-sync FILE\n",
                 argv[0]);
    return 2;
}
