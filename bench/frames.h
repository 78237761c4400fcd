// SPDX-License-Identifier: Apache-2.0
// The editor's frames as the screen library produces them, captured in this process on an
// in-memory display, for the renderer's byte counts and the ncurses yardstick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One key of a script: what a terminal sends for it, and the DOS key codes it becomes.
struct ScriptKey {
    std::string name;
    std::string terminal_bytes;
    std::vector<uint8_t> codes;
};

ScriptKey key_named(const std::string& name);  // Up Down Enter F10, or one letter

struct Frame {
    std::vector<uint16_t> cells;  // 80 x 25
    int cursor_row = 0;
    int cursor_col = 0;
};

// The frames presented from the start up to the first key, and after each key up to the
// next one. steps[0] is the start; steps[i] the frames that key i - 1 produced.
struct Capture {
    std::vector<std::vector<Frame>> steps;
    std::string error;  // empty on success
};

// Runs the editor in `bbs_dir` on an in-memory 80 x 25 screen with the keys typed.
Capture capture_editor(const std::string& bbs_dir, const std::vector<ScriptKey>& keys);

// Writes a frame as 80 x 25 character/attribute byte pairs.
bool write_frame(const std::string& path, const Frame& f);

}  // namespace bench
