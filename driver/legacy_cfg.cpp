// SPDX-License-Identifier: Apache-2.0
#include "driver/legacy_cfg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dosenv/shared_file.h"
#include "platform/error_text.h"

namespace {

// Reads the old file the way its scan format "%s%*c%s%*c%s%*c%c%*c..." did: a word skips white
// space and runs to the next white space, which is left for the separator; every other field
// is the very next character. The first field the input cannot supply ends the scan.
class LegacyScanner {
public:
    explicit LegacyScanner(DosTextReader& in) : in_(in) {}

    // Keeps at most `keep` characters of the word.
    bool word(std::string& out, size_t keep) {
        int c;
        do c = next();
        while (c != EOF && is_space(c));
        if (c == EOF) return fail();
        out.clear();
        while (c != EOF && !is_space(c)) {
            if (out.size() < keep) out += static_cast<char>(c);
            c = next();
        }
        if (c != EOF) pushed_ = c;
        return true;
    }

    bool character(char& out) {
        const int c = next();
        if (c == EOF) return fail();
        out = static_cast<char>(c);
        return true;
    }

    bool skip() {
        char ignored;
        return character(ignored);
    }

private:
    static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    int next() {
        if (ended_) return EOF;
        if (pushed_ != EOF) {
            const int c = pushed_;
            pushed_ = EOF;
            return c;
        }
        return in_.get();
    }
    bool fail() {
        ended_ = true;
        return false;
    }

    DosTextReader& in_;
    int pushed_ = EOF;
    bool ended_ = false;
};

// What the scan took for one field of the old file.
struct LegacyField {
    const SettingRow* row;
    std::string text;  // a word, the colour characters, or the one yes/no character
};

}  // namespace

SettingFaults read_legacy_settings(const std::string& legacy_path, ListerSettings& saved, bool read_only) {
    platform::FileHandle file = open_shared(legacy_path.c_str(), read_only ? "rt" : "r+t", kSettingsFileBudget);
    if (!file) {
        // Its contents are needed, and so is write access to delete it afterwards; it stays
        // for the next run.
        const int error = errno;
        return {{"",
                 "Could not open " + legacy_path + " to " + (read_only ? "read" : "convert") + " it: " +
                     platform::describe_open_failure(legacy_path, !read_only, error) + ".",
                 kLegacyFile}};
    }
    std::vector<LegacyField> fields;
    for (const SettingRow& row : kSettings)
        if (row.legacy_field > 0) fields.push_back({&row, {}});
    std::sort(fields.begin(), fields.end(),
              [](const LegacyField& a, const LegacyField& b) { return a.row->legacy_field < b.row->legacy_field; });

    // Blank characters for whatever a short file does not supply: they fail the checks.
    DosTextReader text(file);
    LegacyScanner scan(text);
    bool more = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        LegacyField& field = fields[i];
        const SettingRow& row = *field.row;
        const bool last = i + 1 == fields.size();
        switch (row.kind) {
        case SettingKind::path:
        case SettingKind::options:
            more = more && scan.word(field.text, row.max_length + 1) && scan.skip();
            break;
        case SettingKind::colours:
            field.text.assign(row.count, ' ');
            for (char& c : field.text) more = more && scan.character(c) && scan.skip();
            break;
        case SettingKind::yes_no:
        case SettingKind::number:
            field.text.assign(1, ' ');
            more = more && scan.character(field.text[0]) && (last || scan.skip());
            break;
        }
    }
    file.reset();

    // What the old file has no field for takes its default.
    saved = default_settings("");
    SettingFaults faults;
    std::vector<std::string> unreadable;
    for (const LegacyField& field : fields) {
        const SettingRow& row = *field.row;
        switch (row.kind) {
        case SettingKind::path:
        case SettingKind::options:
            // A word is kept one character past the limit, so a longer one is seen whole.
            if (const std::optional<std::string> why = text_fault(row, field.text))
                faults.push_back({row.key, *why, kLegacyFile});
            else {
                // A path the lister cannot name is kept as the file holds it, for --show and
                // --get to say, with its fault.
                saved.*row.text = field.text;
                if (const std::optional<PathFault> form =
                        row.kind == SettingKind::path ? dos_path_fault(field.text) : std::nullopt)
                    faults.push_back({row.key, form->requirement, kLegacyFile});
            }
            break;
        case SettingKind::colours:
            // A line break or other control character where a digit belongs (a field missing
            // shifts the rest) is kept as '?': it fails the check all the same, and the value
            // can be shown on one line.
            saved.*row.text = field.text;
            for (char& c : saved.*row.text)
                if (has_control_character(std::string_view(&c, 1))) c = '?';
            break;
        case SettingKind::yes_no:
            // Exactly Y or N, as the old program wrote them.
            saved.*row.flag = field.text[0] == 'Y';
            if (field.text[0] != 'Y' && field.text[0] != 'N') unreadable.emplace_back(row.key);
            break;
        case SettingKind::number: break;
        }
    }
    // The values are this file's, and so are the faults.
    for (SettingFault f : validate_settings(saved, unreadable)) {
        f.file = kLegacyFile;
        faults.push_back(f);
    }
    return faults;
}
