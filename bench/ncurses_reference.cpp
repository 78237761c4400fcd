// SPDX-License-Identifier: Apache-2.0
// ncurses-reference FRAME...: a yardstick for the bytes a screen update costs. Draws each
// frame file (80 x 25 character/attribute byte pairs, as the editor's screen holds them)
// through ncurses, one per key press, and ends at the key after the last. ncurses works
// out what changed since the previous frame by itself.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

bool load(const char* path, std::vector<unsigned char>& cells) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    cells.assign(kColumns * kRows * 2, 0);
    const size_t n = std::fread(cells.data(), 1, cells.size(), f);
    std::fclose(f);
    return n == cells.size();
}

// PC colours have blue in bit 0 and red in bit 2; curses colours the other way round.
short curses_colour(int pc) { return static_cast<short>((pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2) | (pc & 8)); }

std::map<int, short> pairs;

int pair_for(unsigned char attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x0F;  // bit 7 as a bright background, as the editor's renderer does
    const int key = fg | bg << 4;
    auto it = pairs.find(key);
    if (it != pairs.end()) return it->second;
    const short n = static_cast<short>(pairs.size() + 1);
    init_pair(n, curses_colour(fg), curses_colour(bg));
    pairs[key] = n;
    return n;
}

void draw(const std::vector<unsigned char>& cells) {
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const size_t i = static_cast<size_t>(y * kColumns + x) * 2;
            wchar_t wc[2] = {static_cast<wchar_t>(platform::cp437_to_unicode(cells[i])), 0};
            cchar_t cc;
            setcchar(&cc, wc, A_NORMAL, static_cast<short>(pair_for(cells[i + 1])), nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FRAME...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<unsigned char>> frames(static_cast<size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) {
        if (!load(argv[i], frames[static_cast<size_t>(i - 1)])) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    for (const auto& f : frames) {
        draw(f);
        refresh();
        getch();
    }
    endwin();
    return 0;
}
