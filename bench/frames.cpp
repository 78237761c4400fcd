// SPDX-License-Identifier: Apache-2.0
#include "bench/frames.h"

#include <unistd.h>

#include <cstdio>

#include "driver/install.h"
#include "driver/startup.h"
#include "editor/editor.h"
#include "platform/clock.h"
#include "platform/memory_display.h"

namespace bench {
namespace {

// Notes, at every key read, how many frames had been presented by then, and keeps the
// cursor of every frame.
class RecordingDisplay : public platform::MemoryDisplay {
public:
    // frames and cursors are later read by the same index, so recording has to be on before the
    // first present().
    RecordingDisplay() { record_frames = true; }
    void present() override {
        platform::MemoryDisplay::present();
        cursors.push_back({cursor_row, cursor_col});
    }
    uint8_t read_key() override {
        // The count is taken before the key is handed out, so it covers just the frames presented
        // before the editor saw that code.
        frames_at_read.push_back(frames.size());
        return platform::MemoryDisplay::read_key();
    }
    std::vector<std::pair<int, int>> cursors;
    std::vector<size_t> frames_at_read;  // one per key code read
};

}  // namespace

// Up, Down and F10 become two codes, 0 and then the scan code, so one such key costs two reads. A
// name not listed here stands for its first character.
ScriptKey key_named(const std::string& name) {
    if (name == "Up") return {name, "\x1b[A", {0, 0x48}};
    if (name == "Down") return {name, "\x1b[B", {0, 0x50}};
    if (name == "F10") return {name, "\x1b[21~", {0, 0x44}};
    if (name == "Enter") return {name, "\r", {13}};
    return {name, name, {static_cast<uint8_t>(name[0])}};
}

Capture capture_editor(const std::string& bbs_dir, const std::vector<ScriptKey>& keys) {
    Capture cap;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(bbs_dir.c_str()) != 0) {
        cap.error = "cannot enter " + bbs_dir;
        return cap;
    }
    RecordingDisplay display;
    // With Down and then Enter the codes are 0, 0x50, 13, so key_start becomes {0, 2} and codes
    // ends at 3.
    std::vector<size_t> key_start;  // index of each key's first code among all codes
    size_t codes = 0;
    for (const ScriptKey& k : keys) {
        key_start.push_back(codes);
        display.push_keys(k.codes);
        codes += k.codes.size();
    }
    platform::clock().delay_ms = [](unsigned) {};  // the flash need not be watched here
    platform::set_display(&display);
    bool ran_out = false;
    const int code = run_startup(own_program_path("candlyte-config"),
                                 [&](SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
                                     try {
                                         run_editor(session, config, sysop);
                                     } catch (const platform::KeysExhausted&) {
                                         // The flag turns a script that ended before the editor
                                         // did into an error below, as the callback returns 0
                                         // either way.
                                         ran_out = true;
                                     }
                                     return 0;
                                 });
    // display is a local object, so it must be unset before this function returns.
    platform::set_display(nullptr);
    platform::reset_clock();
    if (chdir(here) != 0) cap.error = "cannot go back to " + std::string(here);
    // The count must match exactly: with fewer reads, key_start could point past the end of
    // frames_at_read below.
    if (code != 0 || ran_out || display.frames_at_read.size() != codes) {
        cap.error = "the editor did not take the key script as expected";
        return cap;
    }
    size_t from = 0;
    for (size_t i = 0; i <= keys.size(); ++i) {
        // A step ends where the next key's first code was read, and the last one runs to the final
        // frame. If frames_at_read is {4, 4, 6} for Down and Enter, steps[0] gets frames 0 to 3,
        // steps[1] frames 4 and 5, and steps[2] the rest.
        const size_t to = i < keys.size() ? display.frames_at_read[key_start[i]] : display.frames.size();
        std::vector<Frame> step;
        for (size_t f = from; f < to; ++f) {
            Frame fr;
            fr.cells.assign(display.frames[f].begin(), display.frames[f].begin() + 80 * 25);
            fr.cursor_row = display.cursors[f].first;
            fr.cursor_col = display.cursors[f].second;
            step.push_back(std::move(fr));
        }
        cap.steps.push_back(std::move(step));
        from = to;
    }
    return cap;
}

bool write_frame(const std::string& path, const Frame& f) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    for (uint16_t c : f.cells) {
        // Low byte first, whatever the byte order of the machine: 0x1F41 is written as 0x41, 0x1F.
        const unsigned char pair[2] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
        std::fwrite(pair, 1, 2, out);
    }
    return std::fclose(out) == 0;
}

}  // namespace bench
