// SPDX-License-Identifier: Apache-2.0
// The settings' rules, driven by the table: every key, limit and message comes from its row.
#include "driver/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/host_names.h"

namespace {

// The default lines, built once from the table.
struct DefaultLines {
    // The strings own the characters that the pointers in `lines` refer to. Copying or moving this
    // object would leave those pointers aimed at the old strings, so it is built in place and
    // handed out by reference.
    std::array<std::string, kSettingCount> text;
    std::array<const char*, kSettingCount + 1> lines{};
    DefaultLines() {
        for (size_t i = 0; i < kSettingCount; ++i) {
            text[i] = key_line(kSettings[i].key, kSettings[i].default_value);
            lines[i] = text[i].c_str();
        }
        // The extra last element is a null pointer, so a reader can walk the lines without knowing
        // their number.
        lines[kSettingCount] = nullptr;
    }
};

// A function-local static is built on the first call, which lets default_settings_lines below take
// its address during static initialisation.
const DefaultLines& defaults() {
    static const DefaultLines d;
    return d;
}

// Joins the row's choice letters with commas for the requirement texts: choices A, B and C give
// "A,B,C".
std::string letters_of(const SettingRow& row) {
    std::string out;
    for (const SettingChoice& c : row.choices) {
        if (!out.empty()) out += ',';
        out += c.letter;
    }
    return out;
}

// The comparison is exact. set_setting puts letters in capitals before asking, while
// validate_settings asks about the characters as they were loaded, so there a letter in the wrong
// case is a fault.
bool is_choice(const SettingRow& row, char c) {
    for (const SettingChoice& choice : row.choices)
        if (choice.letter == c) return true;
    return false;
}

// The requirement texts, each from its row's limits.
std::string length_requirement(const SettingRow& row) {
    if (row.kind == SettingKind::options)
        return "at most " + std::to_string(row.max_length) + " letters from " + letters_of(row) + ".";
    return "a path of at most " + std::to_string(row.max_length) + " characters.";
}

std::string value_requirement(const SettingRow& row) {
    switch (row.kind) {
    case SettingKind::path: return "an existing directory.";
    case SettingKind::options: return "a letter from " + letters_of(row) + ".";
    case SettingKind::yes_no: return "a Yes or No.";
    case SettingKind::number:
    case SettingKind::colours:
        return "a number between " + std::to_string(row.low) + " and " + std::to_string(row.high) + ".";
    }
    return {};
}

// Number and colours rows get an empty text here; their callers use the value or shape requirement
// instead.
std::string control_requirement(const SettingRow& row) {
    switch (row.kind) {
    case SettingKind::path: return "a path without line breaks or other control characters.";
    case SettingKind::options: return value_requirement(row);
    default: return {};
    }
}

// Used when the number of characters is wrong, so it states how many numbers belong there and
// shows the row's default as a pattern. A digit out of range gets value_requirement instead.
std::string colours_shape_requirement(const SettingRow& row) {
    return count_word(row.count) + " numbers between " + std::to_string(row.low) + " and " + std::to_string(row.high) +
           ", as " + row.default_value + ".";
}

// The digits of a colours value as the section has them: one character between each two.
std::string colour_digits(const SettingRow& row, std::string_view value) {
    std::string digits;
    // Takes the characters at positions 0, 2, 4 and so on, without looking at the separators: with
    // a count of 3, "1,2,3" gives "123". The second condition stops at the end of a short value,
    // so the result can have fewer digits than the count.
    for (size_t i = 0; i < row.count && 2 * i < value.size(); ++i) digits += value[2 * i];
    return digits;
}

bool colour_value_shape(const SettingRow& row, std::string_view value) {
    // A count of 3 needs 5 characters, three digits and two separators. The test for a count above
    // zero comes first because 2 * 0 - 1 would wrap round to the largest size_t. Whether the
    // characters are digits is left to the range checks.
    return row.count > 0 && value.size() == 2 * row.count - 1;
}

// Leading white space, one sign, digits up to the first other character; no digits give 0.
// Values beyond the 16-bit range are held at its ends, so they fail the range check instead
// of wrapping round into it.
int16_t parse_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // The increment steps past the sign, plus or minus, so the digit loop starts behind it. A
    // second sign ends the number at once and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Holding the value at 100000 on each turn keeps the next multiplication far from
        // overflowing a long, however many digits follow, and still leaves it beyond the 16-bit
        // range.
        if (v > 100000) v = 100000;
    }
    if (negative) v = -v;
    // "70000" becomes 32767 here; a plain cast would typically have made it 4464, which could pass
    // for a real value.
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

bool yes_word(std::string_view v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }

// In capitals as DOS takes a typed name, as the editor's line entry does.
std::string upper(std::string_view v) { return platform::upper_case_name(v); }

// Turns a value back into the text the section holds. settings_lines builds its lines from this,
// so it decides both what is written and which settings count as changed.
std::string value_text(const ListerSettings& s, const SettingRow& row) {
    switch (row.kind) {
    case SettingKind::path:
    case SettingKind::options: return s.*row.text;
    case SettingKind::yes_no: return s.*row.flag ? "Yes" : "No";
    case SettingKind::number: return std::to_string(s.*row.number);
    case SettingKind::colours: {
        // Memory holds the bare digits and the section holds them separated: "123" becomes
        // "1,2,3", which colour_digits turns back into "123".
        std::string out;
        for (char c : s.*row.text) {
            if (!out.empty()) out += ',';
            out += c;
        }
        return out;
    }
    }
    return {};
}

// Leaves the fault's `file` member at its default; read_legacy_settings puts the old file's name
// there for its own faults.
SettingFault fault_of(const SettingRow& row, std::string requirement) { return {row.key, std::move(requirement)}; }

}  // namespace

// The array and its strings belong to the static object in defaults(), so the pointers hold once
// it is built.
const char* const* const default_settings_lines = defaults().lines.data();

// Gives the bare digits of the first colours row in the table, in the form ListerSettings keeps,
// not the separated form of the default line.
std::string default_list_colors() {
    for (const SettingRow& row : kSettings)
        if (row.kind == SettingKind::colours) return colour_digits(row, row.default_value);
    return {};
}

std::string fault_line(const SettingFault& f) {
    // A fault without a setting, such as an old file that could not be opened, carries a complete
    // sentence, so the "entry for" frame is left off.
    if (f.setting.empty()) return "\n" + f.fault + "\n";
    return std::string("\n") + f.file + " entry for " + f.setting + " must contain " + f.fault + "\n";
}

std::string fault_lines(const SettingFaults& faults) {
    std::string out;
    // A value with several wrong characters is one fault to the sysop: its line is said once.
    for (size_t i = 0; i < faults.size(); ++i) {
        const SettingFault& f = faults[i];
        const bool said = std::any_of(faults.begin(), faults.begin() + static_cast<std::ptrdiff_t>(i), [&](const SettingFault& e) {
            return e.setting == f.setting && e.fault == f.fault && std::string_view(e.file) == f.file;
        });
        if (!said) out += fault_line(f);
    }
    return out;
}

bool has_fault(const SettingFaults& faults, std::string_view key) {
    return std::any_of(faults.begin(), faults.end(), [key](const SettingFault& f) { return f.setting == key; });
}

bool only_value_faults(const SettingFaults& faults) {
    return !faults.empty() && std::all_of(faults.begin(), faults.end(), [](const SettingFault& f) {
        return !f.setting.empty() && std::string_view(f.file) == kSettingsFile;
    });
}

std::string key_line(std::string_view key, std::string_view value) {
    std::string line(key);
    // Shorter keys are padded so that the equals signs line up. A key of kKeyColumns characters or
    // more is kept whole, since cutting it would name another key.
    if (line.size() < kKeyColumns) line.resize(kKeyColumns, ' ');
    line += '=';
    line += value;
    return line;
}

std::string count_word(size_t n) {
    static const char* const words[] = {"no",       "one",      "two",     "three",     "four",     "five",
                                        "six",      "seven",    "eight",   "nine",      "ten",      "eleven",
                                        "twelve",   "thirteen", "fourteen", "fifteen",  "sixteen",  "seventeen",
                                        "eighteen", "nineteen", "twenty"};
    // The words run from zero to twenty; from 21 on the number is given in digits.
    return n < std::size(words) ? words[n] : std::to_string(n);
}

std::string key_list(std::string_view lead, size_t width) {
    std::string out, line(lead);
    for (const SettingRow& row : kSettings) {
        const std::string_view key = row.key;
        // The 1 is the blank before the key. With a width of 78, a line of 70 characters and a key
        // of 8 would need 79, so the key starts the next line. An empty line takes a key of
        // whatever length, so a key longer than the width still gets printed.
        if (!line.empty() && line.size() + 1 + key.size() > width) {
            out += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += key;
    }
    // The line being filled has not been added yet when the loop ends, so it goes out here.
    return out + line + "\n";
}

// Builds table rows for the manual: key and default, then a tab and the remark if there is one. T{
// and T} are the marks tbl uses for a text block.
std::string manual_key_rows() {
    std::string out;
    for (const SettingRow& row : kSettings) {
        std::string what;
        switch (row.kind) {
        case SettingKind::options: {
            std::string letters;
            for (const SettingChoice& c : row.choices) {
                if (!letters.empty()) letters += ", ";
                letters += c.letter;
            }
            what = "letters from " + letters;
            break;
        }
        case SettingKind::number: what = std::to_string(row.low) + " to " + std::to_string(row.high); break;
        case SettingKind::colours:
            what = count_word(row.count) + " colours, each " + std::to_string(row.low) + " to " +
                   std::to_string(row.high);
            break;
        default: break;
        }
        // A note in the table replaces the description worked out from the row's limits. Kinds
        // without such a description, paths and yes/no, have a remark only when they have a note.
        if (row.note != nullptr) what = row.note;
        out += std::string(row.key) + "=" + row.default_value;
        // A long remark goes in a text block, so the table stays within the page.
        if (what.size() > 35)
            out += "\tT{\n" + what + "\nT}";
        else if (!what.empty())
            out += "\t" + what;
        out += "\n";
    }
    return out;
}

std::string gfiles_path(const HostConfig& config) {
    return config.gfiles_path();
}

// Builds the values from the table's default texts. `list_path` stands in for "$" in the rows
// marked gfiles_default; in other path rows a default is taken literally.
ListerSettings default_settings(const std::string& list_path) {
    ListerSettings s{};
    for (const SettingRow& row : kSettings) {
        const std::string_view v = row.default_value;
        switch (row.kind) {
        case SettingKind::path: s.*row.text = row.gfiles_default && v == "$" ? list_path : std::string(v); break;
        case SettingKind::options: s.*row.text = v; break;
        case SettingKind::yes_no: s.*row.flag = yes_word(v); break;
        case SettingKind::number: s.*row.number = parse_number(v); break;
        case SettingKind::colours: s.*row.text = colour_digits(row, v); break;
        }
    }
    return s;
}

bool has_control_character(std::string_view value) {
    // The cast matters where char is signed: a DOS character such as 0x84 would be negative there
    // and wrongly count as below 0x20.
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

SettingFaults validate_settings(const ListerSettings& s, const std::vector<std::string>& unreadable) {
    // Every row, the ranked ones first by rank, the others after them in the table's order.
    std::vector<const SettingRow*> order;
    for (const SettingRow& row : kSettings) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const SettingRow* a, const SettingRow* b) {
        const auto rank = [](const SettingRow* r) { return r->check_rank > 0 ? r->check_rank : INT_MAX; };
        return rank(a) < rank(b);
    });
    SettingFaults faults;
    for (const SettingRow* row : order) {
        switch (row->kind) {
        case SettingKind::colours:
            for (char c : s.*row->text)
                if (c < '0' + row->low || c > '0' + row->high) faults.push_back(fault_of(*row, value_requirement(*row)));
            break;
        case SettingKind::options:
            for (char c : s.*row->text)
                if (!is_choice(*row, c)) faults.push_back(fault_of(*row, value_requirement(*row)));
            break;
        case SettingKind::yes_no:
            if (std::find(unreadable.begin(), unreadable.end(), row->key) != unreadable.end())
                faults.push_back(fault_of(*row, value_requirement(*row)));
            break;
        case SettingKind::number:
            if (s.*row->number < row->low || s.*row->number > row->high)
                faults.push_back(fault_of(*row, value_requirement(*row)));
            break;
        case SettingKind::path: break;  // checked as it is read
        }
    }
    return faults;
}

SettingFaults load_settings(const IniFile& ini, const std::string& gfiles, ListerSettings& saved) {
    SettingFaults faults;
    std::vector<std::string> unreadable;
    saved = ListerSettings{};
    for (const SettingRow& row : kSettings) {
        const std::string value(ini.get(row.key));
        switch (row.kind) {
        case SettingKind::path:
            if (row.gfiles_default && !value.empty() && value[0] == '$') {
                if (gfiles.size() > row.max_length) {
                    faults.push_back(fault_of(row, length_requirement(row) +
                                                        " The GFILES directory of CONFIG.DAT that \"$\" stands for is "
                                                        "longer."));
                    break;
                }
                saved.*row.text = gfiles;
                break;
            }
            [[fallthrough]];
        case SettingKind::options:
            if (const std::optional<std::string> why = text_fault(row, value))
                faults.push_back(fault_of(row, *why));
            else
                saved.*row.text = value;
            break;
        case SettingKind::yes_no:
            if (ini.is_true(row.key))
                saved.*row.flag = true;
            else if (!ini.is_false(row.key))
                unreadable.emplace_back(row.key);
            break;
        case SettingKind::number: saved.*row.number = parse_number(value); break;
        case SettingKind::colours:
            // A value of another shape, a missing one included, gives the defaults.
            saved.*row.text = colour_digits(row, colour_value_shape(row, value) ? value : row.default_value);
            break;
        }
    }
    const SettingFaults checks = validate_settings(saved, unreadable);
    faults.insert(faults.end(), checks.begin(), checks.end());
    return faults;
}

std::optional<std::string> text_fault(const SettingRow& row, std::string_view value) {
    // Length is tested first, so a path that is both too long and has control characters gets the
    // length message. A value of exactly max_length characters passes.
    if (value.size() > row.max_length) return length_requirement(row);
    // The letters of an options value are checked with the other values.
    if (row.kind == SettingKind::path && has_control_character(value)) return control_requirement(row);
    return std::nullopt;
}

// The row's member pointers tell where the value lives; the null ones are skipped, so the kind
// need not be looked at.
void copy_setting(ListerSettings& to, const ListerSettings& from, const SettingRow& row) {
    if (row.text != nullptr) to.*row.text = from.*row.text;
    if (row.flag != nullptr) to.*row.flag = from.*row.flag;
    if (row.number != nullptr) to.*row.number = from.*row.number;
}

namespace {

constexpr const char* kDosPath = "a DOS path, relative or on a mapped drive";

PathFault form_fault(std::string why, std::string brief) {
    return {std::string(kDosPath) + why, std::move(brief)};
}

// Why one part of a path is no DOS name, or nothing. The name is valid_dos_name's to decide;
// this only says which of its rules the part breaks. DOS takes the bytes of its code page in
// names, and on Windows the program has the name in that code page; on Linux the name is
// UTF-8 ("Ä" is two bytes), which the lister, reading the line in its DOS code page, takes
// for two other characters, so it would name another directory than the one found here.
std::optional<std::string> name_fault(std::string_view part) {
    if (part == "." || part == "..") return std::nullopt;
    for (const char c : part)
        if (static_cast<unsigned char>(c) >= 0x80 && !platform::names_in_dos_code_page())
            return "holds a character beyond ASCII, which the DOS lister reads as others";
    if (platform::valid_dos_name(part)) {
        // DOS opens these as devices in every directory, whatever follows the dot.
        std::string base = upper(part.substr(0, part.find('.')));
        static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
        for (const char* d : kDevices)
            if (base == d) return "is the name of a DOS device";
        if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9')
            return "is the name of a DOS device";
        return std::nullopt;
    }
    for (const char c : part)
        if (c != '.' && !platform::valid_dos_name(std::string_view(&c, 1)))
            return std::string("holds \"") + c + "\", which DOS names cannot";
    const size_t dot = part.find('.');
    if (dot != std::string_view::npos && part.find('.', dot + 1) != std::string_view::npos) return "has more than one dot";
    if (dot == 0 || dot + 1 == part.size()) return "has nothing before or after its dot";
    return "is longer than 8 characters, or 3 after its dot";
}

}  // namespace

std::optional<PathFault> dos_path_fault(std::string_view path) {
    if (path.empty() || path == "$") return std::nullopt;
    const bool linux_form = path.find('/') != std::string_view::npos;
    if (path.find_first_of(" ;") != std::string_view::npos)
        return form_fault(", without blanks or \";\".", "Not a DOS path: no blank or ; in it.");
    if (linux_form) {
        const std::string brief = "Not a DOS path: its parts are separated by \\.";
        // The form the lister would reach the same directory by, when there is one.
        std::string dos;
        if (path[0] == '/') {
            dos = platform::to_dos_path(std::string(path));
            if (!platform::has_drive_letter(dos)) dos.clear();
        } else {
            dos = std::string(path);
            std::replace(dos.begin(), dos.end(), '/', '\\');
        }
        const std::string what = std::string(kDosPath) + ", its parts separated by \"\\\"";
        if (!dos.empty() && platform::can_enter_directory(dos) && !dos_path_fault(dos))
            return PathFault{what + " (here " + upper(dos) + ").", brief};
        if (path[0] == '/')
            return PathFault{what + " (map the drive this directory lies on with --drive or CANDLYTE_DRIVE_X).", brief};
        return PathFault{what + ".", brief};
    }
    std::string_view rest = path;
    if (platform::has_drive_letter(rest)) rest.remove_prefix(2);
    if (!rest.empty() && rest[0] == '\\') {
        // From a drive's root: "C:\" alone is the root itself.
        if (rest.size() == path.size())
            return form_fault(" (from the root only with its drive letter, as C:" + std::string(path) + ").",
                              "Not a DOS path: from the root only with its drive, as C:\\.");
        rest.remove_prefix(1);
    }
    // One separator ends a directory as well ("GFILES\").
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;
    for (size_t at = 0;;) {
        const size_t end = rest.find('\\', at);
        const std::string_view part = rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (part.empty()) return form_fault(", one \"\\\" between two parts.", "Not a DOS path: one \\ between two parts.");
        if (const std::optional<std::string> why = name_fault(part)) {
            const std::string named = std::string(part) + " " + *why;
            return form_fault(", each part a DOS 8.3 name: " + named + ".", named + ".");
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<PathFault> path_fault(const SettingRow& row, std::string_view value) {
    if (value.size() > row.max_length) return PathFault{length_requirement(row), length_requirement(row)};
    if (has_control_character(value)) return PathFault{control_requirement(row), "Not a path: it holds a control character."};
    return dos_path_fault(value);
}

bool writes_back_dollar(const SettingRow& row, std::string_view dir) {
    return row.gfiles_default && !dir.empty() && !path_fault(row, dir);
}

SettingFaults set_setting(ListerSettings& s, std::string_view key, std::string_view value) {
    const SettingRow* found = find_setting(key);
    if (found == nullptr)
        return {{std::string(key), "one of the " + count_word(kSettingCount) + " settings."}};
    const SettingRow& row = *found;
    auto fault = [&row](std::string requirement) { return SettingFaults{fault_of(row, std::move(requirement))}; };
    switch (row.kind) {
    case SettingKind::path: {
        // As the path dialogs take a typed path: in upper case, and only an existing
        // directory; empty switches it off. "$" (the GFILES directory) is what the default
        // lines hold for the two list paths.
        const std::string p = upper(value);
        // The form is told from the value as given, so a Linux path keeps its letters for
        // the DOS form the message offers.
        if (const std::optional<PathFault> why = path_fault(row, value)) return fault(why->requirement);
        const bool gfiles = p == "$" && row.gfiles_default;
        if (!gfiles && !p.empty() && !platform::can_enter_directory(p)) return fault(value_requirement(row));
        s.*row.text = p;
        return {};
    }
    case SettingKind::options: {
        // Letters are stored in capitals, as the editor's checklist writes them.
        const std::string letters = upper(value);
        if (letters.size() > row.max_length) return fault(length_requirement(row));
        // One message for the value, however many of its letters are wrong.
        if (!std::all_of(letters.begin(), letters.end(), [&row](char c) { return is_choice(row, c); }))
            return fault(value_requirement(row));
        s.*row.text = letters;
        return {};
    }
    case SettingKind::yes_no: {
        const char first = value.empty() ? '\0' : value[0];
        if (has_control_character(value) || first == '\0') return fault(value_requirement(row));
        if (std::string_view("Yy1tT").find(first) != std::string_view::npos)
            s.*row.flag = true;
        else if (std::string_view("Nn0fF").find(first) != std::string_view::npos)
            s.*row.flag = false;
        else
            return fault(value_requirement(row));
        return {};
    }
    case SettingKind::number: {
        // Digits only: "4x" or "+4" is no number a sysop meant, though loading reads them so.
        const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        const int16_t n = parse_number(value);
        if (!digits || n < row.low || n > row.high) return fault(value_requirement(row));
        s.*row.number = n;
        return {};
    }
    case SettingKind::colours: {
        // The digits alone, or with one character between each two as the section has them.
        if (has_control_character(value) || (value.size() != row.count && !colour_value_shape(row, value)))
            return fault(colours_shape_requirement(row));
        const std::string digits = value.size() == row.count ? std::string(value) : colour_digits(row, value);
        if (!std::all_of(digits.begin(), digits.end(),
                         [&row](char c) { return c >= '0' + row.low && c <= '0' + row.high; }))
            return fault(value_requirement(row));
        s.*row.text = digits;
        return {};
    }
    }
    return {};
}

// One line for each table row, in table order. store_changed_settings compares two such lists by
// index and depends on that order.
std::vector<std::string> settings_lines(const ListerSettings& s) {
    // A path from elsewhere longer than the line's 60 characters is written whole rather
    // than cut, and then refused by the next load.
    std::vector<std::string> lines;
    for (const SettingRow& row : kSettings) lines.push_back(key_line(row.key, value_text(s, row)));
    return lines;
}

// An unknown key gives an empty string, which a caller cannot tell from a setting whose text is
// empty.
std::string setting_text(const ListerSettings& s, std::string_view key) {
    const SettingRow* row = find_setting(key);
    return row == nullptr ? std::string() : value_text(s, *row);
}

// Puts all lines into the open section without writing the file; that happens when the section is
// saved or closed.
void store_settings(IniFile& ini, const ListerSettings& s) {
    for (const std::string& line : settings_lines(s)) ini.set(line);
}
