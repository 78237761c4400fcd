// SPDX-License-Identifier: Apache-2.0
// A demo BBS in a temporary directory and a run of the start-up sequence with an editor
// stand-in that records what the settings stage handed over.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "tests/support/files.h"
#include "tests/support/skip.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

struct StageRun {
    int code = -1;
    std::string out;
    bool editor_called = false;
    ListerSettings saved{};
    ListerSettings working{};
    SettingFaults faults;  // the invalid values the editor was opened on
};

struct RunOptions {
    bool install = false;  // /INSTALL given
    std::string program_path = "C:\\BBS\\CANDLYTE.EXE";
    std::string keys;  // for the installation question; empty: end of input
    bool assume_yes = false;  // /INSTALL answers Y without keys
    std::string emulator;     // --emulator; on Windows, which looks for none, the tests' stand-in
    // Runs inside the editor stand-in before it closes the section.
    std::function<void(SettingsSession&)> in_editor;
};

StageRun run_program(const RunOptions& options = {});

// What /INSTALL says and writes on a 5.x tree in the current directory: LOGON_CMD runs our
// script (a batch file on Windows) through the tests' stand-in emulator, with STDIO.
struct Native5 {
    std::string script;      // our script's name
    std::string command;     // the LOGON_CMD value
    std::string intro;       // said before the questions
    std::string spawn_line;  // the SPAWNOPT[LOGON] line added after LOGON_CMD (no line end)
    std::string pause;       // the DOSBox paragraph said after "Finished!" with PAUSE_SCREEN=Yes
};
Native5 native5();

// The thirteen default lines, in order.
std::vector<std::string> default_lines();
// `lines` with each override put in place of the line with the same key; an override
// without "=" removes that key; an override with a new key is appended.
std::vector<std::string> with_lines(std::vector<std::string> lines, const std::vector<std::string>& overrides);

class BbsTest : public ::testing::TestWithParam<DemoFlavour> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool dos() const { return GetParam() == DemoFlavour::dos; }
    // Host names of the demo's files (upper case in the DOS tree, lower case in the native).
    std::string ini_file() const { return dos() ? "WWIV.INI" : "wwiv.ini"; }
    // The name the program gives it in messages: on Windows, whose names have no letter case,
    // WWIV.INI on every tree.
    std::string shown_ini_file() const { return kOnWindows ? "WWIV.INI" : ini_file(); }
    std::string config_file() const { return dos() ? "CONFIG.DAT" : "config.dat"; }
    // The text "$" stands for: the GFILES directory without its separator.
    std::string gfiles_path() const { return dos() ? "GFILES" : "gfiles"; }
    // The default lines as a run that closes the section leaves them: the directory "$"
    // stands for in place of it.
    std::vector<std::string> written_lines() const;
    // The flavour's line ends.
    std::string text(const std::string& lf_text) const { return dos() ? to_crlf(lf_text) : lf_text; }

    // Replaces WWIV.INI by the host's file with a [Candlyte] section of these lines at its end.
    void write_section(const std::vector<std::string>& lines);
    // The section's non-empty lines as the file holds them now (line ends removed); by
    // default in the demo's WWIV.INI.
    std::vector<std::string> section_lines(const std::string& file = "") const;
    std::string read(const std::string& name) const;
    void patch_config(size_t offset, const std::string& bytes);

    TempDir dir_;
    std::string host_ini_;  // the demo's WWIV.INI as written, without our section
};

std::string flavour_name(const ::testing::TestParamInfo<DemoFlavour>& p);
