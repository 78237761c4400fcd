// SPDX-License-Identifier: Apache-2.0
#include "driver/host/emulator.h"

#include <cstdlib>

#include "platform/host_names.h"
#include "platform/programs.h"

Emulator::Kind emulator_kind(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    const std::string base = sep == std::string::npos ? path : path.substr(sep + 1);
    return base.compare(0, 6, "dosemu") == 0 ? Emulator::Kind::dosemu : Emulator::Kind::dosbox;
}

EmulatorChoice find_emulator(const std::string& wanted, LogonShell shell) {
    EmulatorChoice c;
    if (!wanted.empty()) {
        std::string path = platform::find_program(wanted);
        if (path.empty()) {
            c.refusal = "The DOS emulator " + wanted + " given with --emulator " +
                        (wanted.find_first_of("/\\") != std::string::npos ? "is not a program that can be run."
                                                                          : "was not found on PATH.");
            return c;
        }
        if (shell == LogonShell::cmd) {
            for (char& ch : path)
                if (ch == '/') ch = '\\';
            c.found = Emulator{Emulator::Kind::dosbox, path};
        } else {
            c.found = Emulator{emulator_kind(path), path};
        }
        return c;
    }
    if (shell == LogonShell::cmd) {
        c.refusal = "This Windows cannot run CANDLYTE.EXE, a DOS program, itself: give the DOS emulator that runs it "
                    "at logon, a DOSBox, with --emulator C:\\path\\to\\dosbox.exe.";
        return c;
    }
    // Directory by directory, so the PATH order the sysop set wins.
    const char* env = std::getenv("PATH");
    const std::string list = env != nullptr ? env : "";
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = std::min(list.find(platform::path_list_separator(), at), list.size());
        const std::string dir = list.substr(at, end - at);
        if (platform::absolute_host_path(dir))
            for (const char* name : {"dosbox", "dosemu"})
                if (const std::string path = platform::find_program(dir + "/" + name); !path.empty()) {
                    c.found = Emulator{emulator_kind(path), path};
                    return c;
                }
        at = end + 1;
    }
    c.refusal = "No DOS emulator was found on PATH to run CANDLYTE.EXE at logon: install DOSBox (sudo apt-get "
                "install dosbox) or dosemu2, or name one with --emulator PATH.";
    return c;
}
