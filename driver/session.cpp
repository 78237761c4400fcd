// SPDX-License-Identifier: Apache-2.0
#include "driver/session.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/error_text.h"

void SettingsSession::note_dollar_paths() {
    dollar_.clear();
    for (const SettingRow& row : kSettings) {
        const std::string_view v = stored(row.key);
        // "$" is replaced whole, whatever follows it, as loading reads it.
        if (row.gfiles_default && !v.empty() && v[0] == '$' && writes_back_dollar(row, gfiles_))
            dollar_.insert(row.key);
    }
}

void SettingsSession::set_values(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [key, value] : settings) {
        const SettingRow* row = find_setting(key);
        if (row == nullptr || !set_setting(working_, key, value).empty()) continue;
        // "$" given is what "$" read from the file is: the directory it stands for, where
        // that can be written back.
        if (row->gfiles_default && working_.*row->text == "$" && writes_back_dollar(*row, gfiles_))
            working_.*row->text = gfiles_;
        claimed_.insert(row->key);
    }
}

void SettingsSession::store_lines(bool dollar_only) {
    const SettingFaults now = validate_settings(working_);
    for (const SettingRow& row : kSettings) {
        const std::string key = row.key;
        if (dollar_only) {
            // Nothing stored the key since it was loaded as "$": its directory, as loaded.
            if (dollar_.count(key) > 0 && ini_.get(key) == stored(key))
                ini_.set(key_line(key, setting_text(saved_, key)));
            continue;
        }
        const std::string text = setting_text(working_, key);
        const bool faulted = has_fault(faults_, key);
        // One the file holds invalid is written once it passes its checks, changed or not
        // (an unreadable yes/no as the No it shows); one still invalid keeps the file's
        // text, so the next run names it again and no save writes what the checks refuse.
        if (faulted && has_fault(now, key)) continue;
        if (faulted || text != setting_text(saved_, key) || dollar_.count(key) > 0 ||
            (claimed_.count(key) > 0 && stored(key) != text))
            ini_.set(key_line(key, text));
    }
}

bool SettingsSession::write() {
    last_write_ = ini_.save();
    const bool written = last_write_.ok;
    // Only what reached the file counts as saved; what did not is stored again by the
    // next save or at the end, as the copies still differ.
    if (written) {
        saved_ = working_;
        dollar_.clear();
        claimed_.clear();
        const SettingFaults now = validate_settings(working_);
        std::erase_if(faults_, [&now](const SettingFault& f) { return !has_fault(now, f.setting); });
        // The keys this run did not change keep the file's lines, which another program may
        // have written since the load: the copies take the values the section holds now, so
        // what is shown is what is saved. (Read whole or not at all: a section that holds an
        // invalid value still to be corrected keeps the copies as they are.)
        ListerSettings in_file{};
        if (faults_.empty() && load_settings(ini_, gfiles_, in_file).empty()) saved_ = working_ = in_file;
    } else {
        ini_.forget_changes();
    }
    return written;
}

void SettingsSession::store() { store_lines(false); }

bool SettingsSession::pending_write() {
    store_lines(/*dollar_only=*/true);
    return ini_.dirty();
}

bool SettingsSession::save() {
    store();
    return write();
}

bool SettingsSession::save_all() {
    store_settings(ini_, working_);
    return write();
}

bool SettingsSession::finish() {
    if (state_ == State::open) {
        store_lines(/*dollar_only=*/true);
        last_write_ = ini_.close();
        state_ = last_write_.ok ? State::finished : State::failed;
    }
    return state_ != State::failed;
}

// Has no effect once the session has ended, so it cannot overwrite the result of finish().
void SettingsSession::discard(bool failed) {
    if (state_ == State::open) state_ = failed ? State::failed : State::discarded;
}

void print_faults(const SettingFaults& faults) { platform::console_printf("%s", fault_lines(faults).c_str()); }

bool end_session(SettingsSession& session) {
    session.finish();
    if (!session.write_failed()) return true;
    report_save_failure(session.section().path(), session.last_write());
    return false;
}

std::string write_block_reason(const IniWriteBlock& b) {
    switch (b.why) {
        case IniWriteBlock::Why::none: break;
        case IniWriteBlock::Why::no_new_file:
            return "its directory takes no new file, so neither the new file a save writes nor the journal of a "
                   "rewrite in place can be made there; nothing was written.";
        case IniWriteBlock::Why::new_name_taken:
            return b.what + " is in the way of the new file a save writes; remove it. Nothing was written.";
    }
    return {};
}

std::string write_failure_cause(const std::string& path, const IniProblem& problem, const IniWriteBlock& block) {
    switch (block.why) {
        case IniWriteBlock::Why::none: break;
        case IniWriteBlock::Why::no_new_file: return "its directory takes no new file";
        case IniWriteBlock::Why::new_name_taken: return block.what + " is in the way of the new file a save writes";
    }
    if (problem.what == IniProblem::What::write) return platform::describe_open_failure(path, true, problem.error);
    return problem.error != 0 ? platform::error_text(problem.error) : std::string("the write failed");
}

namespace {

// What made a save fail, from its error, or "" when nothing says.
std::string save_failure_cause(const std::string& path, const IniSaved& saved) {
    const IniProblem& p = saved.problem;
    switch (p.what) {
        case IniProblem::What::write: return platform::describe_open_failure(path, true, p.error);
        case IniProblem::What::update: return p.error != 0 ? platform::error_text(p.error) : std::string();
        case IniProblem::What::cr_only: return "its lines end in CR alone";
        default: return {};
    }
}

}  // namespace

void report_save_failure(const std::string& ini_path, const IniSaved& saved) {
    const std::string path = ini_path.empty() ? std::string(kSettingsFile) : ini_path;
    if (const std::string blocked = write_block_reason(saved.block); !blocked.empty())
        return platform::console_printf("\nCould not write %s: %s\n", path.c_str(), blocked.c_str());
    const std::string cause = saved.ok ? std::string() : save_failure_cause(path, saved);
    if (cause.empty()) return report_save_failure(path);
    platform::console_printf("\nCould not write %s: %s; the settings were not saved.\n", path.c_str(), cause.c_str());
}

void report_save_failure(const std::string& ini_path) {
    platform::console_printf("\nCould not write %s: the settings were not saved.\n",
                             ini_path.empty() ? kSettingsFile : ini_path.c_str());
}
