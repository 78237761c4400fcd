// SPDX-License-Identifier: Apache-2.0
#include "driver/host/removal.h"

#include <strings.h>

#include <algorithm>

namespace {

// Matches the install record against the files as they stand, and later turns the chosen line
// steps into an edit. The plan first walks the recorded entries, then sweeps for logon commands of
// ours that no recorded step has claimed. The edit looks its lines up afresh, by section, key and
// value, because line indexes from the first read need not fit the second. Both passes compare
// names by the rules of the tree's reader.
HostReader reader_of(HostTree tree) { return tree == HostTree::v4 ? HostReader::v4 : HostReader::v5; }

// Letter case counts for v5 only: LOGON_CMD and logon_cmd are one key to a v4 tree and two
// different keys to a v5 one.
bool same_key(const std::string& a, const std::string& b, HostReader reader) {
    return reader == HostReader::v5 ? a == b : strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The key lines of `key` in the blocks named `section` (in the reader's letters), in order.
std::vector<size_t> lines_of(const HostIni& ini, HostReader reader, const std::string& section, const std::string& key) {
    std::vector<size_t> out;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const HostLineView v = view_host_line(ini, i, reader);
        if (v.kind != HostLineView::Kind::key || !same_key(v.name, key, reader)) continue;
        if (same_key(section_at(ini, i, reader), section, reader)) out.push_back(i);
    }
    return out;
}

}  // namespace

RemovalPlan plan_removal(const HostFiles& f, const LogonPlan& plan) {
    RemovalPlan out;
    // Kept apart from the steps, so that a tree with nothing to put back but a leftover script,
    // batch or record still does not count as nothing().
    out.files_of_ours = f.script_ours || !f.batch_chains.empty() || f.record_here;
    const HostReader reader = reader_of(f.tree);
    std::vector<size_t> taken;  // lines a recorded step stands for
    bool event_recorded = false;
    for (size_t n = 0; n < f.record.entries.size(); ++n) {
        const RecordEntry& e = f.record.entries[n];
        RemovalStep s;
        s.entry = static_cast<int>(n);
        if (e.kind == RecordEntry::Kind::event) {
            // Set before the entry can be skipped below, so an event already back to its original
            // is not offered again as unrecorded.
            event_recorded = true;
            s.what = RemovalStep::What::event;
            s.now = f.event;
            s.back = e.original;
            // With A written over B: A now gives a plain step, C now gives one marked as changed,
            // and B now gives none.
            s.changed_since = !same_command(f.event, e.written);
            if (same_command(f.event, e.original)) continue;  // already so
            out.steps.push_back(s);
            continue;
        }
        // Without a readable settings file its entries are passed over, while a recorded event can
        // still be put back.
        if (!f.ini_read) continue;
        s.what = RemovalStep::What::line;
        s.section = e.section;
        s.key = e.key;
        s.remove = e.kind == RecordEntry::Kind::line_added;
        s.back = e.original;
        const std::vector<size_t> lines = lines_of(f.ini, reader, e.section, e.key);
        bool found = false;
        for (const size_t l : lines)
            if (view_host_line(f.ini, l, reader).value == e.written) {
                s.line = l;
                found = true;
                break;
            }
        if (!found) {
            // Gone, or already as it was: nothing to do. Changed since: the line the sysop has
            // there now is asked about.
            if (s.remove || lines.empty()) continue;
            bool back = false;
            for (const size_t l : lines) {
                const HostIniLine& li = f.ini.lines[l];
                // The record holds the line's whole text, so the whole line is compared here and
                // not its value alone.
                back = back || f.ini.text.compare(li.start, li.end - li.start, e.original) == 0;
            }
            if (back) continue;
            // With several lines of this key and none as written or as before, the first one
            // stands for the entry.
            s.line = lines.front();
            s.changed_since = true;
        }
        // A second entry for a line already put back stands for nothing more.
        if (std::find(taken.begin(), taken.end(), s.line) != taken.end()) continue;
        s.now = view_host_line(f.ini, s.line, reader).value;
        taken.push_back(s.line);
        out.steps.push_back(s);
    }
    // Logon commands of ours that no record explains.
    // A chain's kept command is known without a record: it is offered back.
    if (!event_recorded && is_our_command(plan, f.event, false) && !f.event.empty()) {
        RemovalStep s;
        s.what = RemovalStep::What::event;
        s.now = f.event;
        s.back = chain_kept(plan, f.event, false);
        s.unrecorded = true;
        out.steps.push_back(s);
    }
    if (f.ini_read)
        for (size_t i = 0; i < f.ini.lines.size(); ++i) {
            const HostLineView v = view_host_line(f.ini, i, reader);
            if (v.kind != HostLineView::Kind::key || !same_key(v.name, kLogonKey, reader)) continue;
            // Keeps a line that a recorded step already covers from getting a second, unrecorded
            // step.
            if (std::find(taken.begin(), taken.end(), i) != taken.end()) continue;
            if (!is_our_command(plan, v.value, plan.native)) continue;
            RemovalStep s;
            s.what = RemovalStep::What::line;
            s.line = i;
            s.section = section_at(f.ini, i, reader);
            s.key = v.name;
            s.now = v.value;
            s.unrecorded = true;
            if (const std::string kept = chain_kept(plan, v.value, plan.native); !kept.empty()) {
                const HostIniLine& li = f.ini.lines[i];
                const std::string& t = f.ini.text;
                // Only the value is swapped; what stands before and after it on the line is
                // carried over. If the chain kept OLD, LOGON_CMD=ours goes back as LOGON_CMD=OLD.
                s.back = t.substr(li.start, v.value_start - li.start) + kept + t.substr(v.value_end, li.end - v.value_end);
            } else {
                s.remove = true;
            }
            out.steps.push_back(s);
        }
    return out;
}

HostKeyEdit removal_edit(const HostIni& ini, HostTree tree, const std::vector<RemovalStep>& steps) {
    HostKeyEdit edit;
    const HostReader reader = reader_of(tree);
    std::vector<size_t> used;
    for (const RemovalStep& s : steps) {
        if (s.what != RemovalStep::What::line) continue;
        for (const size_t l : lines_of(ini, reader, s.section, s.key))
            if (view_host_line(ini, l, reader).value == s.now && std::find(used.begin(), used.end(), l) == used.end()) {
                edit.replaces.push_back({l, s.back, s.remove});
                used.push_back(l);
                break;
            }
    }
    return edit;
}
