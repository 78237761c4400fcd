// SPDX-License-Identifier: Apache-2.0
#include "driver/host/emulator_drives.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/find_file.h"
#include "platform/host_names.h"
#include "platform/robust_io.h"

namespace {

// A configuration file is a few kilobytes; more is not read.
constexpr size_t kConfigMax = 256 * 1024;

// Splits at newlines and drops one carriage return before each, so "a\r\nb" gives "a" and "b". An
// empty text gives one empty line, and a text ending in a newline gives an empty last line, so
// callers must accept empty lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
        if (end == text.size()) break;
        at = end + 1;
    }
    return out;
}

// Takes blanks and tabs off both ends. A line of nothing else has no first other character and
// comes back empty, before the subtraction below could work on npos.
std::string trimmed(std::string s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Words as DOSBox's shell splits them: at blanks, a double-quoted part kept whole.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    // `any` tells an empty quoted word from no word at all: "" between blanks is pushed as an
    // empty word, while a run of blanks pushes nothing.
    bool quoted = false, any = false;
    for (const char c : line) {
        // The quote itself is dropped and only switches the state, so a"b c"d is the one word ab
        // cd. A quote left open holds the rest of the line together.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

bool same_word(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Takes "c" or "c:" and gives 'C'; anything else, such as "c:\" or "10", gives 0. The casts matter
// because isalpha and toupper are undefined for a negative char.
char drive_letter(const std::string& w) {
    if ((w.size() == 1 || (w.size() == 2 && w[1] == ':')) && std::isalpha(static_cast<unsigned char>(w[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return 0;
}

// What the parsers below gather from the configuration files together. A letter in `conflicting`
// keeps its entry in `drives`, with an empty directory, so readers of `drives` must test for that.
struct Found {
    std::map<char, TakenDrive> drives;
    std::set<char> conflicting;  // letters two files mount differently: told nothing
    std::vector<std::string> no_guess;
};

std::string given(char letter) {
    return "give --drive " + std::string(1, letter) + "=DIR to map it";
}

// A directory as the emulator names it: "~" the home directory; a variable, a relative
// path or what is not a directory tells nothing.
std::string literal_dir(const std::string& path, const std::string& home, const TakenDrive& where, Found& f,
                        bool (*is_directory)(const std::string&)) {
    std::string p = path;
    // Every refusal goes through here: it files the sentence for the sysop and gives the empty
    // string that callers take as "no directory".
    auto no = [&](const std::string& why) {
        f.no_guess.push_back("Drive " + std::string(1, where.letter) + ": of " + where.source + " " + why + "; " +
                             given(where.letter) + ".");
        return std::string();
    };
    // Done first because the last refusal below quotes the path. Without the cast, bytes from 0x80
    // up (UTF-8 names) would be negative where char is signed and count as control characters.
    for (const char c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return no("holds a control character");
    // Either character anywhere refuses the path, even if a real directory has it in its name: the
    // text is never expanded here.
    if (p.find_first_of("$%") != std::string::npos) return no("is mounted through a variable");
    // Only "~" and "~/..." can be resolved: with home /home/bbs, "~/dos" becomes /home/bbs/dos.
    // "~joe/dos" is refused, and so is any "~" when the home directory is unknown.
    if (!p.empty() && p[0] == '~') {
        if (home.empty() || (p.size() > 1 && p[1] != '/')) return no("names another user's home");
        p = home + p.substr(1);
    }
    if (p.empty() || p[0] != '/') return no("is a relative directory");
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // The trailing slashes are gone by now, so "/srv/dos/" and "/srv/dos" give the same text,
    // which take() relies on when it compares two sources.
    if (!is_directory(p)) return no("is " + p + ", which is no directory (an image?)");
    return p;
}

// Adds one drive, or settles it against what an earlier source said. If C: is /srv/a and then
// /srv/b, one sentence is filed and the directory cleared; a third source for C: stops at the
// first test, so it neither revives the letter nor files a second sentence.
void take(Found& f, TakenDrive d) {
    if (f.conflicting.count(d.letter) != 0) return;
    const auto it = f.drives.find(d.letter);
    if (it == f.drives.end()) {
        f.drives[d.letter] = d;
        return;
    }
    if (it->second.dir == d.dir) return;
    f.conflicting.insert(d.letter);
    // Built before the directory is cleared below, since it quotes both.
    f.no_guess.push_back("Drive " + std::string(1, d.letter) + ": is " + it->second.dir + " in " + it->second.source +
                         " and " + d.dir + " in " + d.source + "; " + given(d.letter) + ".");
    it->second.dir.clear();  // told nothing
}

// The mounts of DOSBox's [autoexec].
void dosbox_mounts(const ConfigFile& file, const std::string& home, Found& f, bool (*is_directory)(const std::string&)) {
    // Lines count only while the last section header seen was [autoexec]; a later header switches
    // this off again.
    bool autoexec = false;
    // DOSBox refuses to mount a drive again that is mounted: the first mount of a letter is
    // the one, until an unmount.
    std::set<char> mounted;
    for (const std::string& raw : lines_of(file.text)) {
        std::string line = trimmed(raw);
        if (!line.empty() && line[0] == '[') {
            autoexec = strncasecmp(line.c_str(), "[autoexec]", 10) == 0;
            continue;
        }
        if (!autoexec || line.empty()) continue;
        if (line[0] == '@') line.erase(0, 1);
        // Split after the "@" is gone, so "@mount c /srv/dos" is read like the plain command. A
        // line of "@" alone leaves no words, which the next test catches before w[0] is used.
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        const bool image = same_word(w[0], "imgmount");
        if (!image && !same_word(w[0], "mount")) continue;
        std::vector<std::string> positional;
        std::string type = "dir";
        bool unmount = false;
        for (size_t i = 1; i < w.size(); ++i) {
            // Options may stand before, between or after the two positional words. A lone "-" is
            // not an option.
            if (w[i].size() > 1 && w[i][0] == '-') {
                if (same_word(w[i], "-u")) unmount = true;
                // These options take the next word as their value, which must be skipped.
                // Otherwise in "mount -t dir c /srv/dos" the word "dir" would be the first
                // positional and no drive letter would be found.
                if ((same_word(w[i], "-t") || same_word(w[i], "-label") || same_word(w[i], "-size") ||
                     same_word(w[i], "-freesize") || same_word(w[i], "-usecd") || same_word(w[i], "-fs")) &&
                    i + 1 < w.size()) {
                    if (same_word(w[i], "-t")) type = w[i + 1];
                    ++i;
                }
                continue;
            }
            positional.push_back(w[i]);
        }
        // "-u" takes no value here, so in "mount -u c" the "c" is positional. Forgetting the
        // letter lets a later mount of it count.
        if (unmount) {
            if (!positional.empty() && drive_letter(positional[0]) != 0) mounted.erase(drive_letter(positional[0]));
            continue;
        }
        if (positional.size() < 2) continue;
        const char letter = drive_letter(positional[0]);
        // The letter is claimed before the image and type tests, so an image or a CD holds it too:
        // after "mount d /media/cd -t cdrom", a later "mount d /srv/d" is passed over.
        if (letter == 0 || !mounted.insert(letter).second) continue;
        TakenDrive d{letter, {}, "DOSBox's " + file.path};
        if (image) {
            f.no_guess.push_back("Drive " + std::string(1, letter) + ": of " + d.source + " is an image; " +
                                 given(letter) + ".");
            continue;
        }
        if (!same_word(type, "dir")) continue;  // a CD or a floppy is no BBS drive
        d.dir = literal_dir(positional[1], home, d, f, is_directory);
        // An empty directory needs no word here: literal_dir has already filed the reason.
        if (!d.dir.empty()) take(f, d);
    }
}

// dosemu2: the first $_hdimage entry is drive C:.
void dosemu_hdimage(const ConfigFile& file, const std::string& home, Found& f, bool (*is_directory)(const std::string&)) {
    for (const std::string& raw : lines_of(file.text)) {
        const std::string line = trimmed(raw);
        if (line.rfind("$_hdimage", 0) != 0) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
        // Entries are parted at blanks and only the first counts: "/srv/dos +1" gives /srv/dos.
        const std::vector<std::string> w = words(value);
        if (w.empty()) continue;
        TakenDrive d{'C', {}, "dosemu2's " + file.path};
        std::string first = w[0];
        if (first == "+0") first = home.empty() ? std::string() : home + "/.dosemu/drive_c";
        // Reached for "+0" without a known home, or an empty quoted entry. The search goes on to
        // the next line, whereas a refused directory ends it at the return below.
        if (first.empty()) continue;
        d.dir = literal_dir(first, home, d, f, is_directory);
        if (!d.dir.empty()) take(f, d);
        return;  // the first setting is the one
    }
}

// "lredir c: linux\fs\srv\dos" (or lredir2) in dosemu2's autoexec.
void dosemu_lredir(const ConfigFile& file, const std::string& home, Found& f, bool (*is_directory)(const std::string&)) {
    for (const std::string& raw : lines_of(file.text)) {
        std::string line = trimmed(raw);
        if (!line.empty() && line[0] == '@') line.erase(0, 1);
        const std::vector<std::string> w = words(line);
        if (w.empty() || (!same_word(w[0], "lredir") && !same_word(w[0], "lredir2"))) continue;
        char letter = 0;
        std::string path;
        for (size_t i = 1; i < w.size(); ++i) {
            // The letter needs its colon here, unlike in a DOSBox mount, so that a stray
            // one-letter word is not taken for a drive.
            if (letter == 0 && drive_letter(w[i]) != 0 && w[i].size() == 2) letter = drive_letter(w[i]);
            else if (strncasecmp(w[i].c_str(), "linux\\fs", 8) == 0) path = w[i].substr(8);
        }
        if (letter == 0 || path.empty()) continue;
        std::replace(path.begin(), path.end(), '\\', '/');
        TakenDrive d{letter, {}, "dosemu2's " + file.path};
        d.dir = literal_dir(path, home, d, f, is_directory);
        if (!d.dir.empty()) take(f, d);
    }
}

std::optional<ConfigFile> read_config(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
    platform::FileHandle fd(platform::robust_open(path.c_str(), O_RDONLY | O_NONBLOCK, 0));
    if (!fd) return std::nullopt;
    // One byte more than the limit is asked for: a file that fills all 262145 bytes is known to be
    // too long without reading further.
    std::string text(kConfigMax + 1, '\0');
    const ssize_t n = platform::robust_read_full(fd.get(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    // The text is left empty, so the parsers find nothing in it, and the flag makes
    // emulator_drives say why.
    if (text.size() > kConfigMax) return ConfigFile{path, {}, true};
    return ConfigFile{path, text};
}

bool directory(const std::string& path) { return platform::directory_exists(path); }

// The directory dosemu2 boots from, whose autoexec it runs: its drive C:, the first
// $_hdimage directory, else its own ~/.dosemu/drive_c ("" when neither can be told).
std::string dosemu_boot_dir(const EmulatorConfigs& c) {
    // A scratch result: its sentences are dropped here, because emulator_drives parses the same
    // files again and reports them then.
    Found f;
    for (const ConfigFile& file : c.dosemu) dosemu_hdimage(file, c.home, f, directory);
    const auto it = f.drives.find('C');
    // When two configurations disagree about C: the directory here is empty, which the caller
    // takes as "cannot be told".
    if (it != f.drives.end()) return it->second.dir;
    // A $_hdimage that names no directory literally boots from what cannot be told.
    if (!f.no_guess.empty() || c.home.empty()) return {};
    return c.home + "/.dosemu/drive_c";
}

}  // namespace


// Feeds every source into one Found, so DOSBox and dosemu2 naming different directories for a
// letter conflict like two files of one emulator. A dosbox_here that was too long still replaces
// the user's files, since only its presence is tested.
EmulatorDrives emulator_drives(const EmulatorConfigs& c, bool (*is_directory)(const std::string&)) {
    Found f;
    auto too_long = [&f](const ConfigFile& file, const char* whose) {
        if (file.too_long)
            f.no_guess.push_back(std::string(whose) + file.path + " is longer than " + std::to_string(kConfigMax / 1024) +
                                 " KB, more than a configuration holds: it is not read; give --drive X=DIR for a drive it mounts.");
    };
    if (c.dosbox_here) too_long(*c.dosbox_here, "DOSBox's ");
    for (const ConfigFile& file : c.dosbox_user) too_long(file, "DOSBox's ");
    for (const ConfigFile& file : c.dosemu) too_long(file, "dosemu2's ");
    for (const ConfigFile& file : c.dosemu_autoexec) too_long(file, "dosemu2's ");
    // DOSBox started in the BBS directory loads its dosbox.conf instead of the user's own.
    if (c.dosbox_here)
        dosbox_mounts(*c.dosbox_here, c.home, f, is_directory);
    else
        for (const ConfigFile& file : c.dosbox_user) dosbox_mounts(file, c.home, f, is_directory);
    for (const ConfigFile& file : c.dosemu) dosemu_hdimage(file, c.home, f, is_directory);
    for (const ConfigFile& file : c.dosemu_autoexec) dosemu_lredir(file, c.home, f, is_directory);
    EmulatorDrives out;
    for (const auto& [letter, d] : f.drives)
        if (!d.dir.empty()) out.drives.push_back(d);
    out.no_guess = f.no_guess;
    return out;
}


EmulatorConfigs read_emulator_configs() {
    EmulatorConfigs c;
    c.home = platform::home_directory();
    const std::string here = platform::current_dir_host();
    if (!here.empty()) c.dosbox_here = read_config(here + "/dosbox.conf");
    if (!c.home.empty()) {
        for (const char* p : {"/.dosbox/dosbox-0.74-3.conf", "/.config/dosbox/dosbox-staging.conf"})
            if (auto f = read_config(c.home + p)) c.dosbox_user.push_back(*f);
        if (auto f = read_config(c.home + "/.dosemu/.dosemurc")) c.dosemu.push_back(*f);
    }
    if (auto f = read_config("/etc/dosemu/dosemu.conf")) c.dosemu.push_back(*f);
    // Needs the home directory and the dosemu2 configurations, so both must be filled in before
    // this.
    const std::string boot = dosemu_boot_dir(c);
    if (!boot.empty())
        for (const char* p : {"/fdppauto.bat", "/autoexec.bat"})
            if (auto f = read_config(boot + p)) c.dosemu_autoexec.push_back(*f);
    return c;
}

std::string take_emulator_drives() {
    // Where the drive letters are the system's own, no emulator's file maps them.
    if (platform::drives_are_the_systems()) return {};
    const EmulatorDrives found = emulator_drives(read_emulator_configs(), directory);
    std::string out;
    for (const TakenDrive& d : found.drives) {
        // Tested before map_drive so that an explicit mapping is not overwritten; such a letter is
        // passed over without a message.
        if (!platform::drive_root(d.letter).empty()) continue;  // mapped already: that wins
        platform::map_drive(d.letter, d.dir);
        out += "\nDrive " + std::string(1, d.letter) + ": is " + d.dir + ", as " + d.source + " mounts it; " +
               given(d.letter) + " another way.\n";
    }
    for (const std::string& why : found.no_guess) {
        // Finds the letter by the sentence's fixed start: in "Drive C: of ..." it is character 6.
        // Sentences about files too long to read start otherwise, give 0 and are always shown.
        // Rewording the start of the no_guess sentences breaks this.
        const char letter = why.size() > 6 && why.compare(0, 6, "Drive ") == 0 ? why[6] : 0;
        if (letter != 0 && !platform::drive_root(letter).empty()) continue;
        out += "\n" + why + "\n";
    }
    return out;
}
