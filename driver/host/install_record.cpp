// SPDX-License-Identifier: Apache-2.0
#include "driver/host/install_record.h"

#include <algorithm>

namespace {

constexpr const char* kHead = "# candlyte-config: what /INSTALL replaced, for /UNINSTALL to put back. Do not edit.";

std::vector<std::string_view> fields(std::string_view line, size_t n) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < n) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        out.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    out.push_back(line);
    return out;
}

}  // namespace

std::string record_name(bool lower_case) { return lower_case ? "candlyte.und" : "CANDLYTE.UND"; }

std::string record_text(const InstallRecord& record) {
    std::string t = std::string(kHead) + "\n";
    for (const RecordEntry& e : record.entries) {
        switch (e.kind) {
        case RecordEntry::Kind::event: t += "event\t" + e.written + "\t" + e.original + "\n"; break;
        case RecordEntry::Kind::line_set:
            t += "line\t" + e.section + "\t" + e.key + "\t" + e.written + "\t=" + e.original + "\n";
            break;
        case RecordEntry::Kind::line_added:
            t += "line\t" + e.section + "\t" + e.key + "\t" + e.written + "\t+\n";
            break;
        }
    }
    return t;
}

InstallRecord parse_record(std::string_view text) {
    InstallRecord r;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.rfind("event\t", 0) == 0) {
            const auto f = fields(line.substr(6), 2);
            if (f.size() == 2) r.entries.push_back({RecordEntry::Kind::event, {}, {}, std::string(f[0]), std::string(f[1])});
        } else if (line.rfind("line\t", 0) == 0) {
            const auto f = fields(line.substr(5), 4);
            if (f.size() != 4 || f[3].empty()) continue;
            RecordEntry e;
            e.section = f[0];
            e.key = f[1];
            e.written = f[2];
            if (f[3][0] == '=') {
                e.kind = RecordEntry::Kind::line_set;
                e.original = f[3].substr(1);
            } else if (f[3] == "+") {
                e.kind = RecordEntry::Kind::line_added;
            } else {
                continue;
            }
            r.entries.push_back(e);
        }
    }
    return r;
}

std::string section_at(const HostIni& ini, size_t line, HostReader reader) {
    for (size_t i = line + 1; i-- > 0;) {
        const HostLineView v = view_host_line(ini, i, reader);
        if (v.kind == HostLineView::Kind::header) return v.name;
    }
    return {};
}

void record_edit(InstallRecord& record, const HostIni& before, const HostKeyEdit& edit, HostReader reader,
                 const std::function<bool(const std::string&)>& is_ours) {
    for (const HostKeyEdit::Set& s : edit.sets) {
        const HostLineView v = view_host_line(before, s.line, reader);
        const std::string section = section_at(before, s.line, reader);
        if (is_ours(v.value)) {
            for (RecordEntry& e : record.entries)
                if (e.kind != RecordEntry::Kind::event && e.section == section && e.key == s.key && e.written == v.value)
                    e.written = s.value;
            continue;
        }
        // A line the sysop changed since an earlier /INSTALL: its text now is what stays.
        std::erase_if(record.entries, [&](const RecordEntry& e) {
            return e.kind == RecordEntry::Kind::line_set && e.section == section && e.key == s.key;
        });
        const HostIniLine& l = before.lines[s.line];
        record.entries.push_back({RecordEntry::Kind::line_set, section, s.key, s.value,
                                  before.text.substr(l.start, l.end - l.start)});
    }
    for (const HostKeyEdit::Add& a : edit.adds)
        record.entries.push_back({RecordEntry::Kind::line_added, section_at(before, a.after, reader), a.key, a.value, {}});
}

void record_event(InstallRecord& record, const std::string& before, const std::string& written, bool before_ours) {
    for (RecordEntry& e : record.entries)
        if (e.kind == RecordEntry::Kind::event) {
            // Changed since by the sysop: what stands there now is what a removal puts back.
            if (!before_ours) e.original = before;
            e.written = written;
            return;
        }
    if (!before_ours) record.entries.push_back({RecordEntry::Kind::event, {}, {}, written, before});
}
