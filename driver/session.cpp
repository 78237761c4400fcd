// SPDX-License-Identifier: Apache-2.0
#include "driver/session.h"

#include "platform/console.h"

// The common end of save and save_all, which differ in what they put into the section beforehand.
// The state stays open, so further saves can follow.
bool SettingsSession::write() {
    const bool written = ini.save();
    // Taken after a failed save too, so changed_elsewhere() describes the latest attempt.
    changed_elsewhere_ = ini.changed_elsewhere();
    // Only what reached the file counts as saved; what did not is stored again by the
    // next save or at the end, as the editor's copies still differ.
    if (written)
        saved = working;
    else
        ini.forget_changes();
    return written;
}

bool SettingsSession::save() {
    store();
    return write();
}

// Goes past the comparison with the saved copy, so keys whose values equal it are stored as well.
bool SettingsSession::save_all() {
    store_settings(ini, working);
    return write();
}

void SettingsSession::store() { store_changed_settings(ini, saved, working); }

// Leaving the open state makes a repeated call skip the close and return the first result again. A
// session discarded without failure counts as success here.
bool SettingsSession::finish() {
    if (state_ == State::open) {
        state_ = ini.close() ? State::finished : State::failed;
        changed_elsewhere_ = ini.changed_elsewhere();
    }
    return state_ != State::failed;
}

// Has no effect once the session has ended, so it cannot overwrite the result of finish().
void SettingsSession::discard(bool failed) {
    if (state_ == State::open) state_ = failed ? State::failed : State::discarded;
}

// finish() comes first because a failure of the closing write is known only afterwards. It leaves
// a discarded session alone, so a failure recorded by discard(true) is reported here too.
bool end_session(SettingsSession& session) {
    session.finish();
    if (!session.write_failed()) return true;
    report_save_failure(session.ini);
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
    // Without a specific cause the general message of the path overload is printed instead.
    if (why.empty()) return report_save_failure(ini.path());
    platform::console_printf("\nCould not write %s: %s\n", ini.path().empty() ? kSettingsFile : ini.path().c_str(),
                             why.c_str());
}

void report_save_failure(const std::string& ini_path) {
    platform::console_printf("\nCould not write %s: the settings were not saved.\n",
                             ini_path.empty() ? kSettingsFile : ini_path.c_str());
}
