// SPDX-License-Identifier: Apache-2.0
// What /INSTALL replaced, kept in a small file of ours beside the BBS, so /UNINSTALL can put
// back what each node ran before: CONFIG.DAT's event, and each line of the settings file
// changed (its whole old text) or added. One line an entry, fields between tabs, the last
// field the rest of the line; an event's old field bytes follow on a line of their own, in
// hexadecimal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inifile/ini_key.h"

struct RecordEntry {
    enum class Kind { event, line_set, line_added };
    Kind kind = Kind::event;
    std::string section;   // the line's section, as its header names it
    std::string key;       // LOGON_CMD or SPAWNOPT[LOGON]
    std::string written;   // what /INSTALL wrote there
    std::string original;  // the old event, or the old line's whole text (line_set)
    // An event's whole CONFIG.DAT field as it was, the bytes after the terminator too, so
    // that the file goes back byte for byte; empty where not known.
    std::string field;
};

struct InstallRecord {
    std::vector<RecordEntry> entries;
    bool empty() const { return entries.empty(); }
};

// Its name in the BBS directory: CANDLYTE.UND on a DOS tree, candlyte.und on the others.
std::string record_name(bool lower_case);

std::string record_text(const InstallRecord& record);
InstallRecord parse_record(std::string_view text);

// The section a line lies in (a header line's own name for the header itself).
std::string section_at(const HostIni& ini, size_t line, HostReader reader);

// Adds what an edit of the settings file did to the record: a line changed from a value that
// is not ours gets its old text kept; one changed from ours (written by an earlier /INSTALL)
// only updates what was written; an added line is recorded as added. `is_ours` tells our
// values apart.
void record_edit(InstallRecord& record, const HostIni& before, const HostKeyEdit& edit, HostReader reader,
                 const std::function<bool(const std::string&)>& is_ours);
// The same for CONFIG.DAT's event; `field` is its whole field before the write.
void record_event(InstallRecord& record, const std::string& before, const std::string& written, bool before_ours,
                  const std::string& field);
