// SPDX-License-Identifier: Apache-2.0
#include "driver/host/install_record.h"

#include <strings.h>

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

std::string hex_of(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a hexadecimal text; nullopt for anything else.
std::optional<std::string> bytes_of(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

}  // namespace

std::string record_name(bool lower_case) { return lower_case ? "candlyte.und" : "CANDLYTE.UND"; }

std::string record_text(const InstallRecord& record) {
    std::string t = std::string(kHead) + "\n";
    for (const RecordEntry& e : record.entries) {
        switch (e.kind) {
        case RecordEntry::Kind::event:
            t += "event\t" + e.written + "\t" + e.original + "\n";
            if (!e.field.empty()) t += "eventfield\t" + hex_of(e.field) + "\n";
            break;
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
            if (f.size() == 2) r.entries.push_back({RecordEntry::Kind::event, {}, {}, std::string(f[0]), std::string(f[1]), {}});
        } else if (line.rfind("eventfield\t", 0) == 0) {
            // Belongs to the event entry just before it.
            const std::optional<std::string> field = bytes_of(line.substr(11));
            if (field && !r.entries.empty() && r.entries.back().kind == RecordEntry::Kind::event)
                r.entries.back().field = *field;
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
        // Ours also where the record says we wrote it, by whatever path it ran the lister.
        const bool written_by_us = std::any_of(record.entries.begin(), record.entries.end(), [&](const RecordEntry& e) {
            return e.kind != RecordEntry::Kind::event && e.section == section && e.key == s.key &&
                   strcasecmp(e.written.c_str(), v.value.c_str()) == 0;
        });
        if (is_ours(v.value) || written_by_us) {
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
                                  before.text.substr(l.start, l.end - l.start), {}});
    }
    for (const HostKeyEdit::Add& a : edit.adds)
        record.entries.push_back({RecordEntry::Kind::line_added, section_at(before, a.after, reader), a.key, a.value, {}, {}});
}

void record_event(InstallRecord& record, const std::string& before, const std::string& written, bool before_ours,
                  const std::string& field) {
    for (RecordEntry& e : record.entries)
        if (e.kind == RecordEntry::Kind::event) {
            // Changed since by the sysop: what stands there now is what a removal puts back.
            // What we wrote stays ours, by whatever path it runs the lister.
            if (!before_ours && strcasecmp(before.c_str(), e.written.c_str()) != 0) {
                e.original = before;
                e.field = field;
            }
            e.written = written;
            return;
        }
    if (!before_ours) record.entries.push_back({RecordEntry::Kind::event, {}, {}, written, before, field});
}
