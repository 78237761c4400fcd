// SPDX-License-Identifier: Apache-2.0
#include "driver/session.h"

#include <algorithm>

#include "platform/console.h"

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
        // that can be written back. A converted file's paths stay as it held them.
        if (row->gfiles_default && working_.*row->text == "$" && !legacy_ && writes_back_dollar(*row, gfiles_))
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
    const bool written = ini_.save();
    changed_elsewhere_ = ini_.changed_elsewhere();
    // Only what reached the file counts as saved; what did not is stored again by the
    // next save or at the end, as the copies still differ.
    if (written) {
        saved_ = working_;
        dollar_.clear();
        claimed_.clear();
        const SettingFaults now = validate_settings(working_);
        std::erase_if(faults_, [&now](const SettingFault& f) { return !has_fault(now, f.setting); });
    } else {
        ini_.forget_changes();
    }
    return written;
}

void SettingsSession::store() { store_lines(false); }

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
        state_ = ini_.close() ? State::finished : State::failed;
        changed_elsewhere_ = ini_.changed_elsewhere();
    }
    return state_ != State::failed;
}

void SettingsSession::discard(bool failed) {
    if (state_ == State::open) state_ = failed ? State::failed : State::discarded;
}

bool end_session(SettingsSession& session) {
    session.finish();
    if (!session.write_failed()) return true;
    report_save_failure(session.section());
    return false;
}

std::string write_block_reason(const IniFile& ini) {
    const ini_detail::ReplaceBlock& b = ini.write_block();
    switch (b.why) {
        case ini_detail::ReplaceBlock::Why::none: break;
        case ini_detail::ReplaceBlock::Why::no_new_file:
            return "its directory takes no new file, so neither the new file a save writes nor the journal of a "
                   "rewrite in place can be made there; nothing was written.";
        case ini_detail::ReplaceBlock::Why::new_name_taken:
            return b.what + " is in the way of the new file a save writes; remove it. Nothing was written.";
    }
    return {};
}

void report_save_failure(const IniFile& ini) {
    const std::string why = write_block_reason(ini);
    if (why.empty()) return report_save_failure(ini.path());
    platform::console_printf("\nCould not write %s: %s\n", ini.path().empty() ? kSettingsFile : ini.path().c_str(),
                             why.c_str());
}

void report_save_failure(const std::string& ini_path) {
    platform::console_printf("\nCould not write %s: the settings were not saved.\n",
                             ini_path.empty() ? kSettingsFile : ini_path.c_str());
}
