// SPDX-License-Identifier: Apache-2.0
#include "driver/session.h"

#include "platform/console.h"
#include "platform/error_text.h"

bool SettingsSession::write() {
    last_write_ = ini.save();
    const bool written = last_write_.ok;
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

bool SettingsSession::save_all() {
    store_settings(ini, working);
    return write();
}

void SettingsSession::store() { store_changed_settings(ini, saved, working); }

bool SettingsSession::finish() {
    if (state_ == State::open) {
        last_write_ = ini.close();
        state_ = last_write_.ok ? State::finished : State::failed;
    }
    return state_ != State::failed;
}

void SettingsSession::discard(bool failed) {
    if (state_ == State::open) state_ = failed ? State::failed : State::discarded;
}

bool end_session(SettingsSession& session) {
    session.finish();
    if (!session.write_failed()) return true;
    report_save_failure(session.ini.path(), session.last_write());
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
