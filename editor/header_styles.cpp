// SPDX-License-Identifier: Apache-2.0
#include "editor/header_styles.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "dosenv/shared_file.h"

namespace {

// Styles 1 to 10, in code page 437.
void copy_pattern(int style, char* out) {
    // The end index is exclusive: fill(0, 12, c) writes cells 0 to 11.
    auto fill = [out](int from, int to, unsigned char c) { std::memset(out + from, c, static_cast<size_t>(to - from)); };
    switch (style) {
    case 1: fill(0, kHeaderLength, 0xC4); break;
    case 2:
        // Even cells get '-', so the line both starts and ends with it: 13 dashes and 12 equals
        // signs.
        for (int i = 0; i < kHeaderLength; ++i) out[i] = i % 2 == 0 ? '-' : '=';
        break;
    case 3: fill(0, kHeaderLength, '~'); break;
    case 4: fill(0, kHeaderLength, '='); break;
    case 5: fill(0, kHeaderLength, 0xCD); break;
    case 6: fill(0, kHeaderLength, 0xF7); break;
    case 7: fill(0, kHeaderLength, 0xF0); break;
    case 8: fill(0, kHeaderLength, 0xDF); break;
    case 9:
        // Twelve cells, the star in cell 12 and twelve more make up the 25, with the star in the
        // exact middle.
        fill(0, 12, 0xAE);
        out[12] = '*';
        fill(13, kHeaderLength, 0xAF);
        break;
    case 10:
        fill(0, 12, 0xAF);
        out[12] = '*';
        fill(13, kHeaderLength, 0xAE);
        break;
    // Leaves the buffer untouched, without even a terminator.
    default: return;
    }
    out[kHeaderLength] = '\0';
}

// The first line of HEADER.TXT, or false when the file is missing or too short.
bool read_header_file(char* out) {
    const platform::FileHandle file = open_shared("HEADER.TXT", O_RDONLY, kDataFileBudget);
    if (!file) return false;
    char text[81] = {};
    const int got = DosTextReader(file).read(text, 80);
    // A read that yields nothing or fails ends the text at 0, and the length test below then
    // refuses it.
    text[got > 0 ? got : 0] = '\0';
    // A line of 24 characters is refused, not padded; from a longer one only the first 25 are
    // kept.
    if (std::strlen(text) < static_cast<size_t>(kHeaderLength)) return false;
    std::snprintf(out, kHeaderLength + 1, "%-25.25s", text);
    return true;
}

}  // namespace

std::string header_line(int16_t style) {
    // Zeroed, so a style that matches no branch returns an empty string.
    char line[kHeaderLength + 1] = {};
    if (style >= 1 && style <= 10) {
        copy_pattern(style, line);
    } else if (style == 11) {
        if (!read_header_file(line)) copy_pattern(1, line);
    }
    return line;
}
