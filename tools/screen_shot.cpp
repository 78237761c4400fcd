// SPDX-License-Identifier: Apache-2.0
// screen-shot KEYS OUT.bin: runs the program in the current directory (a BBS directory) on an
// in-memory 80 x 25 screen, types KEYS, and writes the visible cells at the moment the keys run
// out as raw character/attribute pairs (the BIN format ansilove renders with -c 80).
//
// KEYS is a space-separated list: Up Down Enter Space Esc F1 F5 F10, or 'text' typed as is.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/install.h"
#include "driver/startup.h"
#include "editor/editor.h"
#include "platform/clock.h"
#include "platform/memory_display.h"

namespace {

bool push_keys(platform::MemoryDisplay& d, const std::string& script) {
    size_t i = 0;
    while (i < script.size()) {
        if (script[i] == ' ') {
            ++i;
            continue;
        }
        if (script[i] == '\'') {
            const size_t end = script.find('\'', i + 1);
            if (end == std::string::npos) return false;
            d.push_text(script.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = script.find(' ', i);
        if (end == std::string::npos) end = script.size();
        const std::string k = script.substr(i, end - i);
        i = end;
        if (k == "Up") d.push_extended(0x48);
        else if (k == "Down") d.push_extended(0x50);
        else if (k == "F1") d.push_extended(0x3B);
        else if (k == "F5") d.push_extended(0x3F);
        else if (k == "F10") d.push_extended(0x44);
        else if (k == "Enter") d.push_keys({13});
        else if (k == "Space") d.push_keys({32});
        else if (k == "Esc") d.push_keys({27});
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEYS OUT.bin\n", argv[0]);
        return 2;
    }
    platform::MemoryDisplay display;
    if (!push_keys(display, argv[1])) {
        std::fprintf(stderr, "screen-shot: cannot read the key list\n");
        return 2;
    }
    platform::clock().delay_ms = [](unsigned) {};  // the flash need not be watched
    platform::set_display(&display);
    bool ran_out = false;
    const int code = run_startup(own_program_path(argv[0]),
                                 [&](SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
                                     try {
                                         run_editor(session, config, sysop);
                                     } catch (const platform::KeysExhausted&) {
                                         ran_out = true;
                                     }
                                     return 0;
                                 });
    if (code != 0 || !ran_out) {
        std::fprintf(stderr, "screen-shot: the editor did not wait for more keys (exit %d)\n", code);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    const uint16_t* cells = display.video_memory();
    for (int i = 0; i < 80 * 25; ++i) {
        const unsigned char pair[2] = {static_cast<unsigned char>(cells[i] & 0xFF),
                                       static_cast<unsigned char>(cells[i] >> 8)};
        std::fwrite(pair, 1, 2, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
