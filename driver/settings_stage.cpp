// SPDX-License-Identifier: Apache-2.0
#include "driver/settings_stage.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "driver/host/host_tree.h"
#include "driver/legacy_cfg.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/error_text.h"
#include "platform/find_file.h"
#include "platform/robust_io.h"

SettingFault settings_file_problem(const IniFile& ini, const IniOpened& opened) {
    const IniProblem& p = opened.problem;
    IniProblem::What what = p.what;
    if (what == IniProblem::What::cr_only)
        return {"", std::string(kSettingsFile) + " cannot be used: its lines end in CR alone, so DOS programs and the "
                                                 "BBS read it as one line; nothing was written (" + ini.path() + ")."};
    const std::string blocked = write_block_reason(opened.block);
    if (!blocked.empty()) return {"", std::string(kSettingsFile) + " cannot be written (" + ini.path() + "): " + blocked};
    // Something is there after all, and it is what could not be read.
    if (what == IniProblem::What::create && p.error == EEXIST) what = IniProblem::What::read;
    const bool written = what == IniProblem::What::write || what == IniProblem::What::update;
    const char* verb = written ? "written" : what == IniProblem::What::create ? "created" : "read";
    const std::string path = ini.path().empty() ? std::string(kSettingsFile) : ini.path();
    // A write into a file that was open for writing failed for a reason its error names (a
    // full disk, say); an open that failed may have been refused for a lock.
    const std::string why = what == IniProblem::What::update
                                ? platform::error_text(p.error)
                                : platform::describe_open_failure(path, what != IniProblem::What::read, p.error);
    return {"", std::string(kSettingsFile) + " cannot be " + verb + ": " + why + " (" + path + ")."};
}

bool SettingsSession::convert_legacy(SettingFaults& faults) {
    faults = read_legacy_settings(legacy_path_, saved_, false);
    if (!faults.empty()) return false;

    // The converted lines reach WWIV.INI before the old file goes: when the save fails the
    // file stays, so the settings are not lost and the next run converts it again. The
    // section holds then only what the file holds: nothing is left to write at the end.
    working_ = saved_;
    if (!save_all()) {
        discard(/*write_failed=*/true);
        return false;
    }
    const std::string host = platform::host_path(legacy_path_);
    if (!host.empty()) platform::robust_unlink(host.c_str());
    return true;
}

bool SettingsSession::load(const HostConfig& config, SettingsAccess access, SettingFaults& faults) {
    faults.clear();
    faults_.clear();
    dollar_.clear();
    claimed_.clear();
    const bool query = access == SettingsAccess::query;
    state_ = State::open;
    // The one place "$" is resolved: everything after reads it from here.
    gfiles_ = gfiles_path(config);
    legacy_path_ = platform::find_on_path(kLegacyFile).value_or(kLegacyFile);
    legacy_ = platform::regular_file_exists(legacy_path_);
    // An old file that cannot be converted is looked at before WWIV.INI is opened to write:
    // then nothing at all is written, not even the section of defaults.
    SettingFaults legacy_faults;
    ListerSettings legacy_read;
    if (!query && legacy_) legacy_faults = read_legacy_settings(legacy_path_, legacy_read, false);
    const bool legacy_invalid = !legacy_faults.empty();
    auto refuse_legacy = [&] {
        saved_ = legacy_read;  // what could be read, as a failed conversion leaves it
        faults.insert(faults.end(), legacy_faults.begin(), legacy_faults.end());
        // Values given on the command line cannot stand in for the file's: it is converted
        // whole or not at all.
        if (std::any_of(legacy_faults.begin(), legacy_faults.end(), [](const SettingFault& f) { return !f.setting.empty(); }))
            faults.push_back({"", std::string(kLegacyFile) + " was not converted and nothing was written: correct the "
                                  "entries named above in it (one value a line, in the old order), or delete it "
                                  "to start from the defaults."});
        return false;
    };
    // A file that cannot be used is said so, once, rather than blamed on every setting the
    // empty section would lack. One that can be read but not written is still loaded, so the
    // sysop can look; every save then reports that it failed.
    const std::string file = settings_file_name();  // the name the host opens
    const IniOpened opened = query || legacy_invalid
                                 ? ini_.open_read_only(file.c_str(), kSettingsSection, default_settings_lines)
                                 : ini_.open(file.c_str(), kSettingsSection, default_settings_lines);
    if (opened == IniOpen::failed) {
        faults.push_back(settings_file_problem(ini_, opened));
        discard();
        return legacy_invalid ? refuse_legacy() : false;
    }
    section_existed_ = !query || opened == IniOpen::found;
    open_problem_ = opened.problem;
    if (!query && opened.problem.what == IniProblem::What::write) faults.push_back(settings_file_problem(ini_, opened));
    if (legacy_invalid) return refuse_legacy();
    if (legacy_) {
        // A failed conversion leaves the section as it was; what it already had pending
        // is written when the session ends.
        SettingFaults read_faults;
        const bool converted = query ? (read_faults = read_legacy_settings(legacy_path_, saved_, true)).empty()
                                     : convert_legacy(read_faults);
        faults.insert(faults.end(), read_faults.begin(), read_faults.end());
        if (!converted) return false;
        if (!query) {
            // The old file's "$" is now the section's: the GFILES directory, as loading reads
            // it, shown by the editor and written in its place when the section is closed.
            note_dollar_paths();
            for (const SettingRow& row : kSettings)
                if (writes_back(row.key)) saved_.*row.text = gfiles_;
        }
    } else {
        const SettingFaults load_faults = load_settings(ini_, gfiles_, saved_);
        faults.insert(faults.end(), load_faults.begin(), load_faults.end());
        note_dollar_paths();
        if (!load_faults.empty()) {
            discard();
            return false;
        }
    }
    working_ = saved_;
    return true;
}

bool SettingsSession::keep_for_correcting(const SettingFaults& faults) {
    if (!only_value_faults(faults) || legacy_ || write_failed()) return false;
    state_ = State::open;
    working_ = saved_;
    faults_ = faults;
    return true;
}

bool run_settings_stage(SettingsSession& session, const HostConfig& config, SettingsAccess access,
                        SettingFaults& faults) {
    return session.load(config, access, faults);
}

bool keep_invalid_section_for_editing(SettingsSession& session, const SettingFaults& faults) {
    return session.keep_for_correcting(faults);
}

bool run_settings_stage(SettingsSession& session, const HostConfig& config, SettingsAccess access) {
    SettingFaults faults;
    const bool ok = run_settings_stage(session, config, access, faults);
    print_faults(faults);
    return ok;
}
