// SPDX-License-Identifier: Apache-2.0
// The drive map of the sysop's own DOS emulator, for the drives no --drive or
// CANDLYTE_DRIVE_X maps: read from the configuration the emulator itself would load, where it
// names a directory literally. DOSBox started in the BBS directory loads ./dosbox.conf there
// instead of the user's own (~/.dosbox/dosbox-0.74-3.conf; DOSBox Staging's
// ~/.config/dosbox/dosbox-staging.conf), and mounts what its [autoexec] mounts; dosemu2 has
// the first $_hdimage directory as C: (~/.dosemu/.dosemurc, /etc/dosemu/dosemu.conf; "+0" is
// ~/.dosemu/drive_c), or an lredir line of the autoexec on the drive C: it boots from. Two
// sources naming two directories for one drive, an image, a mount through a variable or a
// relative path: no guess.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A configuration file as it was found.
struct ConfigFile {
    std::string path;  // where it is (for the message)
    std::string text;
    bool too_long = false;  // longer than any emulator configuration: not read, said
};

struct EmulatorConfigs {
    std::string home;                   // for "~"
    std::optional<ConfigFile> dosbox_here;   // ./dosbox.conf of the BBS directory
    std::vector<ConfigFile> dosbox_user;     // the user's DOSBox configurations
    std::vector<ConfigFile> dosemu;          // dosemu2's configurations
    std::vector<ConfigFile> dosemu_autoexec; // its drive C's autoexec files
};

struct TakenDrive {
    char letter = 0;
    std::string dir;
    std::string source;  // "DOSBox's /srv/bbs/dosbox.conf"
};

struct EmulatorDrives {
    std::vector<TakenDrive> drives;
    std::vector<std::string> no_guess;  // one sentence each: a drive that could not be told
};

// Pure: the drives the configurations name. `exists(dir)` tells a directory from anything
// else (an image file).
EmulatorDrives emulator_drives(const EmulatorConfigs& configs, bool (*is_directory)(const std::string&));

// Reads the configurations the emulators would load here.
EmulatorConfigs read_emulator_configs();

// Maps every drive the emulator's configuration names that nothing maps yet, for the run, and
// returns the console lines that say where they came from ("" when none was taken or told).
std::string take_emulator_drives();
