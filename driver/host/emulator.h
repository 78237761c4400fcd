// SPDX-License-Identifier: Apache-2.0
// The DOS emulator a native host runs the lister through at logon.
#pragma once

#include <optional>
#include <string>

// How the native host starts LOGON_CMD, and so what our script is written in and which
// emulators it can run.
enum class LogonShell {
    bash,  // /bin/bash -c (Linux): candlyte-logon.sh
    cmd,   // CreateProcess, which hands a .bat to cmd (Windows): candlyte-logon.bat
};

struct Emulator {
    // DOSBox runs the lister headless and gives it no keys; dosemu2 passes its text and the
    // caller's keys through the terminal (-dumb).
    enum class Kind { dosbox, dosemu };
    Kind kind = Kind::dosbox;
    std::string path;  // absolute
    const char* name() const { return kind == Kind::dosbox ? "DOSBox" : "dosemu2"; }
};

struct EmulatorChoice {
    std::optional<Emulator> found;
    std::string refusal;  // one sentence when none was found
};

// The kind a program is run as, told by its name: one named dosemu... is dosemu2, any other
// (dosbox, dosbox-x, dosbox-staging, a wrapper of the sysop's) takes DOSBox's command line.
Emulator::Kind emulator_kind(const std::string& path);

// `wanted` is what --emulator gave: a name looked up on PATH or a path; "" takes the first
// of dosbox and dosemu found along PATH (directory by directory, dosbox first in each).
// A batch file (cmd) runs only the emulator it is given, by DOSBox's command line: Windows
// has no common place for one, and no dosemu2.
EmulatorChoice find_emulator(const std::string& wanted, LogonShell shell = LogonShell::bash);
