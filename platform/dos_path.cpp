// SPDX-License-Identifier: Apache-2.0
#include "platform/dos_path.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/host_names.h"
#include "platform/os.h"

namespace platform {
namespace {

bool exists(const std::string& p) {
    struct stat st;
    return os().stat(p.c_str(), &st) == 0;
}

// Looks in directory `dir` for an entry equal to `name` without regard to ASCII case.
bool find_folded(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = os().opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (struct dirent* e = os().readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    os().closedir(d);
    return ok;
}

std::string strip_trailing_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The mapping inferred from the host's files, if any: drive, the DOS directory as
// "/WWIV" (slashes, no drive, "" for the root) and the host directory it stands for.
struct Inferred {
    char drive = 0;
    std::string dos_dir;
    std::string host_dir;
};
Inferred inferred;

// `path` (slashes) is `dir` or lies below it, letters in either case; the rest after it.
bool below(const std::string& path, const std::string& dir, std::string& rest) {
    if (path.size() < dir.size() || strncasecmp(path.c_str(), dir.c_str(), dir.size()) != 0) return false;
    if (path.size() > dir.size() && path[dir.size()] != '/' && !dir.empty()) return false;
    rest = path.substr(dir.size());
    return true;
}

}  // namespace

void set_inferred_mapping(char drive, const std::string& dos_dir, const std::string& host_dir) {
    inferred.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    inferred.dos_dir = has_drive_letter(dos_dir) ? dos_dir.substr(2) : dos_dir;
    for (char& c : inferred.dos_dir)
        if (c == '\\') c = '/';
    while (!inferred.dos_dir.empty() && inferred.dos_dir.back() == '/') inferred.dos_dir.pop_back();
    if (!inferred.dos_dir.empty() && inferred.dos_dir[0] != '/') inferred.dos_dir.insert(inferred.dos_dir.begin(), '/');
    inferred.host_dir = strip_trailing_slashes(generic_host_path(host_dir));
}

void clear_inferred_mapping() { inferred = Inferred{}; }

DriveReach drive_reach(char letter) {
    DriveReach r;
    r.root = drive_root(letter);
    if (r.root.empty() && inferred.drive == std::toupper(static_cast<unsigned char>(letter))) {
        r.dos_dir = inferred.dos_dir;
        for (char& c : r.dos_dir)
            if (c == '/') c = '\\';
        r.host_dir = inferred.host_dir;
    }
    return r;
}

std::string drive_root(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return {};
    std::string var = "CANDLYTE_DRIVE_";
    var += up;
    const char* v = std::getenv(var.c_str());
    if (v == nullptr || *v == '\0') return {};
    // As the sysop wrote it: "/x/dos/BBS/.." is /x/dos even when BBS is a symbolic link, and
    // a relative directory is taken from the current directory as reached.
    return lexical_absolute(v);
}

void map_drive(char letter, const std::string& host_dir) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const std::string var = "CANDLYTE_DRIVE_" + std::string(1, up);
    setenv(var.c_str(), host_dir.c_str(), 1);
}

std::string host_path(std::string_view dos_name) {
    std::string name(dos_name);
    for (char& c : name)
        if (c == '\\') c = '/';

    std::string base;  // what the components are resolved against
    std::string rest = name;
    if (has_drive_letter(name)) {
        base = drive_root(name[0]);
        rest = name.substr(2);
        if (!rest.empty() && rest[0] != '/') {
            // "C:GFILES" is relative to drive C's current directory: ours when we stand on
            // that drive, its root otherwise (every drive starts at its root).
            const std::string here = current_dir_dos();
            if (has_drive_letter(here) &&
                std::toupper(static_cast<unsigned char>(here[0])) == std::toupper(static_cast<unsigned char>(name[0]))) {
                std::string dir = here.substr(2);
                for (char& c : dir)
                    if (c == '\\') c = '/';
                if (dir.empty() || dir.back() != '/') dir += '/';
                rest = dir + rest;
            }
        }
        if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
        // Without a mapping of the drive, a directory inferred from the host's files stands
        // for its part of the drive.
        std::string inside;
        if (base.empty() && inferred.drive == std::toupper(static_cast<unsigned char>(name[0])) &&
            below(rest, inferred.dos_dir, inside)) {
            base = inferred.host_dir;
            rest = inside.empty() ? "/" : inside;
        }
        if (base.empty()) base = native_drive_root(name[0]);
        if (base.empty()) return {};
        // The components supply the root's slash ("/", and on Windows "O:/" of a mapping).
        while (!base.empty() && base.back() == '/') base.pop_back();
        // `base` is an absolute or relative host directory; components follow it.
    } else if (!rest.empty() && rest[0] == '/') {
        base = "";
    }

    // Split into components, remembering whether the name was absolute or ended in a slash.
    const bool absolute = !rest.empty() && rest[0] == '/';
    const bool trailing = rest.size() > 1 && rest.back() == '/';
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);

    std::string out = base;
    if (absolute) out += '/';
    bool matching = true;  // once a component is missing, the rest cannot exist either
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = out + part;
        if (matching && part != "." && part != ".." && !exists(candidate)) {
            std::string found;
            const std::string dir = out.empty() ? "." : out;
            if (find_folded(dir, part, found))
                candidate = out + found;
            else
                matching = false;
        }
        out = candidate;
        if (i + 1 < parts.size()) out += '/';
    }
    if (trailing && !parts.empty()) out += '/';
    if (out.empty() && absolute) out = '/';
    return out;
}

std::string to_dos_path(const std::string& host_given) {
    const std::string host_absolute = generic_host_path(host_given);
    std::string best_root;
    char best = 0;
    for (char l = 'A'; l <= 'Z'; ++l) {
        const std::string given = drive_root(l);
        if (given.empty()) continue;
        // The mapping as written (spelt out against the current directory as reached), and as
        // the system resolves it (symbolic links), since the program's own path comes resolved
        // and the current directory may not.
        std::string forms[2] = {strip_trailing_slashes(generic_host_path(lexical_absolute(given))), {}};
        char resolved[PATH_MAX];
        if (os().realpath(given.c_str(), resolved) != nullptr) {
            const std::string r = strip_trailing_slashes(generic_host_path(resolved));
            if (r != forms[0]) forms[1] = r;
        }
        for (std::string root : forms) {
            if (root.empty()) continue;
            if (root == "/") root.clear();
            const bool covers = host_absolute.compare(0, root.size(), root) == 0 &&
                                (host_absolute.size() == root.size() || host_absolute[root.size()] == '/');
            if (covers && (best == 0 || root.size() > best_root.size())) {
                best = l;
                best_root = root;
            }
        }
    }
    std::string inside;
    if (best == 0 && inferred.drive != 0 && below(host_absolute, inferred.host_dir, inside)) {
        std::string out = std::string(1, inferred.drive) + ":" + inferred.dos_dir + inside;
        if (out.size() == 2) out += '/';
        for (char& c : out)
            if (c == '/') c = '\\';
        return out;
    }
    if (best == 0) return host_given;
    std::string out;
    out += best;
    out += ':';
    std::string tail = host_absolute.substr(best_root.size());
    if (tail.empty()) tail = '/';
    for (char& c : tail)
        if (c == '/') c = '\\';
    return out + tail;
}

bool valid_dos_name(std::string_view component) {
    // DOS takes the bytes of its code page beyond ASCII in names too, where they are that
    // code page's (Windows); a UTF-8 name's bytes would be other characters under DOS.
    const bool code_page = names_in_dos_code_page();
    auto allowed = [code_page](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos ||
               (code_page && static_cast<unsigned char>(c) >= 0x80);
    };
    const size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty())) return false;
    for (const char c : base)
        if (!allowed(c)) return false;
    for (const char c : ext)
        if (!allowed(c)) return false;
    return true;
}

bool has_drive_letter(std::string_view name) {
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

namespace {

// $PWD, when it is a clean absolute path that names the current directory: the directory as
// the sysop reached it, through any symbolic link, rather than as the system resolves it.
std::string logical_current_dir() {
    const char* pwd = std::getenv("PWD");
    if (pwd == nullptr || pwd[0] != '/') return {};
    const std::string p = pwd;
    if (p.find("/./") != std::string::npos || p.find("/../") != std::string::npos ||
        (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) ||
        (p.size() >= 3 && p.compare(p.size() - 3, 3, "/..") == 0))
        return {};
    struct stat a, b;
    if (os().stat(p.c_str(), &a) != 0 || os().stat(".", &b) != 0) return {};
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return {};
    return strip_trailing_slashes(p);
}

}  // namespace

std::string current_dir_host() {
    if (std::string logical = logical_current_dir(); !logical.empty()) return logical;
    std::vector<char> buf(4096);
    for (;;) {
        if (os().getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string current_dir_dos() {
    const std::string here = current_dir_host();
    return here.empty() ? here : to_dos_path(here);
}

std::string lexical_absolute(const std::string& path) {
    std::string whole = generic_host_path(path);
    if (whole.empty() || !absolute_host_path(whole)) {
        std::string here = generic_host_path(current_dir_host());
        // Where drive letters are the system's, "O:" and "O:BBS" lie on drive O, from its
        // current directory: ours when we stand on that drive, else its root, as host_path
        // takes "C:GFILES".
        if (drives_are_the_systems() && has_drive_letter(whole)) {
            const std::string drive = whole.substr(0, 2);
            whole.erase(0, 2);
            if (!has_drive_letter(here) ||
                std::toupper(static_cast<unsigned char>(here[0])) != std::toupper(static_cast<unsigned char>(drive[0])))
                here = drive;
        }
        if (here.empty()) return {};
        whole = here + "/" + whole;
    }
    // A Windows drive ("C:") stays in front; ".." never climbs above it.
    std::string drive;
    if (whole.size() >= 2 && whole[0] != '/' && whole[1] == ':') {
        drive = whole.substr(0, 2);
        whole.erase(0, 2);
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        const size_t end = std::min(whole.find('/', at), whole.size());
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return drive + (out.empty() ? "/" : out);
}

bool change_dir(std::string_view dos_name) {
    const std::string p = host_path(dos_name);
    if (p.empty()) return false;
    // The directory as it was named, for the DOS form of what lies under a mapped drive
    // through a symbolic link; $PWD is taken only while it names the current directory.
    const std::string reached = lexical_absolute(p);
    if (os().chdir(p.c_str()) != 0) return false;
    if (!reached.empty()) setenv("PWD", reached.c_str(), 1);
    return true;
}

}  // namespace platform
