// SPDX-License-Identifier: Apache-2.0
// The settings of one run: the [Candlyte] section of WWIV.INI and the two copies of the
// thirteen settings. The settings stage opens it, run_startup ends it in one place, and the
// editor, /INSTALL and the command line work through it in between.
//
// Its life: opened by the settings stage; any number of save() calls (each writes the
// section, which stays open: the text written is the new state); then finish(), which writes what is still pending and closes
// the section, or discard(), which closes nothing (used when the settings read from the
// section are invalid).
#pragma once

#include <string>

#include "driver/settings.h"
#include "inifile/ini_file.h"

struct SettingsSession {
    IniFile ini;                // the open section
    ListerSettings saved{};     // the values as loaded, or as last written
    ListerSettings working{};   // what the editor changes
    std::string legacy_path;    // where CANDLYTE.CFG was found, else its bare name
    std::string display_path;   // the settings file's path as the editor shows it
    bool legacy = false;          // the settings came from a CANDLYTE.CFG
    bool section_existed = true;  // false: a query found no section (the defaults were read)
    // Values the section holds that failed their checks, when the editor was opened on them
    // to correct them; the saved copy holds what could be read of them.
    SettingFaults faults;

    // Stores the settings this run changed (where the working copy differs from the saved
    // one) and writes the section, with one open of the file; the section stays open. Keys not changed
    // keep what the file holds, so another program's changes to them stay. On success the
    // saved copy becomes the working copy.
    bool save();
    // The same with all thirteen settings of the working copy (a converted legacy file).
    bool save_all();
    // Stores the settings this run changed, to be written when the session finishes.
    void store();
    // The last write found a key this run changed changed in the file as well; this run's
    // value was written.
    bool changed_elsewhere() const { return last_write_.changed_elsewhere; }
    // What the last write of the section said happened.
    const IniSaved& last_write() const { return last_write_; }
    // Writes what is pending and closes the section. Only the first call does anything;
    // every call returns whether that write reached the file (true when none was needed).
    bool finish();
    // Ends the session without writing. `write_failed` records that a write this session
    // was asked to make did not reach the file (reported at the end of the run).
    void discard(bool write_failed = false);

    bool ended() const { return state_ != State::open; }
    bool write_failed() const { return state_ == State::failed; }

    // Used by the settings stage when it (re)opens the section.
    void reopen_state() { state_ = State::open; }

private:
    bool write();

    enum class State { open, finished, failed, discarded };
    State state_ = State::open;
    IniSaved last_write_;
};

// Ends the session if nothing else did, and prints the console line for a write that did
// not reach the file. False in that case: the run then ends with exit code 1.
bool end_session(SettingsSession& session);

// The console line of an early exit whose closing save did not reach the file.
void report_save_failure(const std::string& ini_path);
// The same, saying why: what the failed save says of it (a full disk, the permission, a write
// that could not begin for a cause the sysop can remove).
void report_save_failure(const std::string& ini_path, const IniSaved& saved);
// A cause the sysop can remove (a directory that takes no new file, a name in the way) as a
// sentence ending in "nothing was written.", or "" when there is none.
std::string write_block_reason(const IniWriteBlock& block);
