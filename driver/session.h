// SPDX-License-Identifier: Apache-2.0
// The settings of one run: the [Candlyte] section of WWIV.INI and the two copies of the
// settings. It is the one owner of every write of the section: the settings stage loads it,
// the editor, /INSTALL and the command line change and save through it, and run_startup
// ends it in one place.
//
// Its life: load() (the settings stage); any number of save() calls (each writes the section,
// which stays open: the text written is the new state); then finish(), which writes what is
// still pending and closes the section, or discard(), which writes nothing (used when the
// settings read from the section are invalid, and by the queries).
//
// What a write puts in the section, key by key: a value this run changed; a value given to
// set_values() that the file holds in another form; a value the file held invalid, once it
// passes its checks (one still invalid keeps the file's text); and, for a list path the file
// holds as "$", the directory "$" stands for (writes_back_dollar), so the lister finds a
// directory there after the first run that closes the section.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/settings.h"
#include "inifile/ini_file.h"

enum class SettingsAccess {
    edit,   // the section is created when missing, a CANDLYTE.CFG converted, saves possible
    query,  // nothing is ever written: a missing section reads as the default lines, a
            // CANDLYTE.CFG is read but left as it is
};

class SettingsSession {
public:
    SettingsSession() = default;
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;

    // Opens the section (creating it with the default lines when missing), then converts a
    // CANDLYTE.CFG or loads the keys, "$" list paths as the directory they stand for. On
    // false the run cannot go on as it is (the saved copy then holds what could be read);
    // `faults` says why, in order.
    bool load(const HostConfig& config, SettingsAccess access, SettingFaults& faults);
    // After a load that found only invalid values in the section: keeps the session open on
    // what could be read, the faults to be corrected, so the editor can show the invalid
    // items and --set correct them. False, and nothing changed, for any other failure (a
    // file that cannot be used, an old settings file).
    bool keep_for_correcting(const SettingFaults& faults);
    // The next load keeps the file open and locked until the first write, so a run that
    // loads and saves at once (--set) opens it only once.
    void hold_file_until_saved() { ini_.keep_open_until_saved(true); }

    // The copies: saved holds the values as loaded or last written, working what the run
    // changes.
    const ListerSettings& saved() const { return saved_; }
    const ListerSettings& working() const { return working_; }
    ListerSettings& working() { return working_; }
    // Values the section holds that fail their checks and are still to be corrected.
    const SettingFaults& faults() const { return faults_; }
    // Something to save: a change, or an invalid value the file still holds.
    bool unsaved() const { return saved_ != working_ || !faults_.empty(); }

    // Takes the sysop's values (validated beforehand with set_setting) into the working copy.
    // Each is written in this program's form, also where the file holds a text that only
    // reads as it ("yes" for Yes); "$" for a list path is the directory it stands for, as
    // loading takes it.
    void set_values(const std::vector<std::pair<std::string, std::string>>& settings);

    // Stores what is to be written (see above) and writes the section, with one open of the
    // file; the section stays open. On success the saved copy becomes the working copy and
    // only the values still invalid remain to be corrected.
    bool save();
    // The same with every setting of the working copy (a converted legacy file).
    bool save_all();
    // Stores what is to be written, for the write when the session finishes.
    void store();
    // Whether finishing now would write anything: what store() left, or a "$" path's
    // directory (stored as finish() stores it).
    bool pending_write();
    // What the last write of the section said happened.
    const IniSaved& last_write() const { return last_write_; }
    // What the load's open of the file could not do as asked (a file that may not be written).
    const IniProblem& open_problem() const { return open_problem_; }
    // Writes what is pending (a "$" path's directory among it) and closes the section. Only
    // the first call does anything; every call returns whether that write reached the file
    // (true when none was needed).
    bool finish();
    // Ends the session without writing. `write_failed` records that a write this session
    // was asked to make did not reach the file (reported at the end of the run).
    void discard(bool write_failed = false);

    bool ended() const { return state_ != State::open; }
    bool write_failed() const { return state_ == State::failed; }
    // The last write found a key this run changed changed in the file as well; this run's
    // value was written.
    bool changed_elsewhere() const { return last_write_.changed_elsewhere; }

    // What the run read.
    const IniFile& section() const { return ini_; }
    // The text the file held for `key` when it was loaded (the default line's for a section
    // not there yet).
    std::string_view stored(std::string_view key) const { return ini_.get_loaded(key); }
    // The directory a "$" list path stands for: CONFIG.DAT's GFILES directory.
    const std::string& gfiles() const { return gfiles_; }
    // The list path `key` is "$" in the file and the directory it stands for is written in
    // its place when the section is closed.
    bool writes_back(std::string_view key) const { return dollar_.count(std::string(key)) > 0; }
    bool legacy() const { return legacy_; }                  // the settings came from a CANDLYTE.CFG
    const std::string& legacy_path() const { return legacy_path_; }  // where it is, else its bare name
    bool section_existed() const { return section_existed_; }  // false: a query found no section
    // The settings file's path as the editor shows it.
    const std::string& display_path() const { return display_path_; }
    void set_display_path(std::string path) { display_path_ = std::move(path); }

private:
    bool convert_legacy(SettingFaults& faults);
    void note_dollar_paths();
    void store_lines(bool dollar_only);
    bool write();

    IniFile ini_;
    ListerSettings saved_{};
    ListerSettings working_{};
    SettingFaults faults_;
    std::string gfiles_;
    std::set<std::string> dollar_;   // "$" list paths to write back as gfiles_
    std::set<std::string> claimed_;  // keys given to set_values
    std::string legacy_path_;
    std::string display_path_;
    bool legacy_ = false;
    bool section_existed_ = true;

    enum class State { open, finished, failed, discarded };
    State state_ = State::open;
    IniSaved last_write_;
    IniProblem open_problem_;
};

// The console lines for the faults, one each, in order: the one place faults are printed.
void print_faults(const SettingFaults& faults);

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
// Why a write of the settings file's own keys failed, in a few words for "Could not write
// FILE: ...; ...": a cause the sysop can remove, else what the failing call says.
std::string write_failure_cause(const std::string& path, const IniProblem& problem, const IniWriteBlock& block);
