// SPDX-License-Identifier: Apache-2.0
#include "driver/host/lister.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/host_names.h"
#include "platform/self_path.h"

namespace {

// Works out the DOS command line that starts the lister at logon, or one sentence on why there is
// none. find_logon_command looks beside the program first and then in the current directory, and
// the first lister whose directory DOS can name wins. A failure beside the program is held back
// while the current directory is tried, and is reported ahead of a later failure there. The small
// helpers split and join paths and pick out the component that DOS cannot name. Nothing is stored
// between calls; the answer depends on the arguments, the files present and the drive mappings in
// force.
constexpr const char* kLister = kListerName;

// Gives a directory that can be followed by "/" and a file name: "/bbs/x" gives "/bbs", "/x" gives
// "/", and a bare "x" gives ".".
std::string host_dir_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The drive letter the BBS's own directory texts use, for the suggested setting.
char bbs_drive(const HostConfig& config) {
    // The first of the two texts that has a drive letter decides, GFILES before DATA.
    for (const std::string& t : {config.gfiles_dir(), config.data_dir()})
        if (platform::has_drive_letter(t)) return static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return 'C';
}

}  // namespace

// A file at a drive's root gives "C:", without the backslash, so callers put one back before
// adding a name.
std::string program_directory(const std::string& program_path) {
    const size_t last = program_path.rfind('\\');
    return last == std::string::npos ? std::string() : program_path.substr(0, last);
}

std::string dos_file_in(const std::string& dir, const std::string& name) {
    return dir + (!dir.empty() && dir.back() == '\\' ? "" : "\\") + name;
}

std::string own_program_path(const char* argv0) {
    std::string self = platform::executable_path();
    // Argument 0 is only the fallback for when the platform cannot tell the executable's path.
    if (self.empty() && argv0 != nullptr) self = argv0;
    return platform::to_dos_path(self);
}

std::string non_dos_component(const std::string& dos_dir) {
    // The drive prefix is skipped, since its colon belongs to no component.
    size_t at = platform::has_drive_letter(dos_dir) ? 2 : 0;
    while (at < dos_dir.size()) {
        if (dos_dir[at] == '\\') {
            ++at;
            continue;
        }
        // The last component has no backslash after it; min turns npos into the end of the text.
        // In "C:\BBS\My BBS" the parts are 3 to 6, "BBS", and 7 to 13, "My BBS".
        const size_t end = std::min(dos_dir.find('\\', at), dos_dir.size());
        const std::string part = dos_dir.substr(at, end - at);
        if (!platform::valid_dos_name(part)) return part;
        at = end;
    }
    return {};
}

namespace {

// Callers append "\" and a name, so "D:\" must become "D:" or the path would hold two backslashes.
std::string without_final_backslash(std::string dir) {
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();  // a root directory
    return dir;
}

std::string not_a_dos_name(const std::string& dir, const std::string& part) {
    return "The directory " + dir + " cannot be given to the BBS: DOS cannot name " + part +
           " (at most 8 letters or digits, a dot and 3 more, no blanks). Rename it, or map a drive to the "
           "directory that holds " + kLister + ", for example --drive D=DIR (it is then D:\\).";
}

}  // namespace

// Each return fills either the command or the refusal, not both; the note only ever goes with a
// command.
LogonCommand find_logon_command(const std::string& program_path, const HostConfig& config, const DosView& view) {
    LogonCommand out;
    std::string refused;  // a directory the BBS could not name
    // A directory inferred from CONFIG.DAT may give the program's own path its DOS form; the
    // drives a native host's emulator is given, too.
    std::string beside =
        program_directory(platform::has_drive_letter(program_path) ? program_path : platform::to_dos_path(program_path));
    const std::string beside_host = host_dir_of(program_path);
    bool from_view = false;  // only the emulator's drives name it: its file is found by its host path
    if (!platform::has_drive_letter(beside) && !platform::has_drive_letter(program_path))
        if (const std::string d = view.dos_of(beside_host); !d.empty()) {
            beside = without_final_backslash(d);
            from_view = true;
        }
    const bool lister_beside = from_view ? platform::regular_file_exists(beside_host + "/" + kLister)
                                         : platform::has_drive_letter(beside) &&
                                               platform::regular_file_exists(beside + "\\" + kLister);
    if (lister_beside) {
        // The names are checked after shortening, so a long directory name counts against the
        // lister only if it is still there in the short form.
        const std::string lister = platform::short_dos_path(beside + "\\" + kLister);
        const std::string part = non_dos_component(program_directory(lister));
        if (part.empty()) {
            out.command = lister + " L";
            return out;
        }
        // No return here: the current directory may still supply a lister that can be run.
        refused = not_a_dos_name(beside, part);
    } else if (!platform::has_drive_letter(beside) && !platform::has_drive_letter(program_path) &&
               platform::regular_file_exists(beside_host + "/" + kLister)) {
        // There, but the BBS could not name it.
        char drive = 'D';
        while (drive < 'Z' && !platform::drive_root(drive).empty()) ++drive;
        // The letter suggested is the first from D on without a mapping: with D and E taken, F.
        refused = "The " + std::string(kLister) + " beside this program (in " + beside_host +
                  ") has no DOS path for the BBS to run it from. Map a drive to that directory, for example --drive " +
                  std::string(1, drive) + "=" + beside_host + " (it is then " + std::string(1, drive) + ":\\).";
    }
    std::string here = platform::current_dir_dos();
    // If the view has no name for the directory either, `here` stays without a drive letter and
    // the branches below explain which mapping to add.
    if (!platform::has_drive_letter(here))
        if (const std::string d = view.dos_of(platform::current_dir_host()); !d.empty()) here = d;
    // Tested by bare name, so a lister here is noticed even when its directory has no DOS path.
    if (platform::regular_file_exists(kLister)) {
        if (platform::has_drive_letter(here)) {
            const std::string dir = without_final_backslash(here);
            const std::string lister = platform::short_dos_path(dir + "\\" + kLister);
            const std::string part = non_dos_component(program_directory(lister));
            if (part.empty()) {
                out.command = lister + " L";
                if (!refused.empty())
                    out.note = "The " + std::string(kLister) + " beside this program (in " + beside +
                               ") cannot be given to the BBS, since DOS cannot name " + non_dos_component(beside) +
                               "; the one in this directory is used.";
                return out;
            }
            // The refusal from beside the program goes first, as that is the preferred place.
            out.refusal = refused.empty() ? not_a_dos_name(here, part) : refused;
            return out;
        }
        if (!refused.empty()) {
            out.refusal = refused;
            return out;
        }
        // Starting from the letter the BBS's own directory texts use keeps the suggested mapping
        // in step with them.
        char drive = bbs_drive(config);
        std::string outside;
        if (const std::string root = platform::drive_root(drive); !root.empty()) {
            // That drive is mapped elsewhere: another letter, not a second meaning for it.
            outside = " It lies outside drive " + std::string(1, drive) + " (" + root + ").";
            for (drive = 'C'; drive < 'Z' && !platform::drive_root(drive).empty(); ++drive) {
            }
            out.refusal = "This directory (" + here + ") has no DOS path for the BBS to run " + kLister + " from." +
                          outside + " Map a drive to it, for example CANDLYTE_DRIVE_" + std::string(1, drive) + "=" +
                          here + " (it is then " + std::string(1, drive) + ":\\).";
            return out;
        }
        out.refusal = "This directory (" + here + ") has no DOS path for the BBS to run " + kLister +
                      " from. Map the drive it lies on, for example CANDLYTE_DRIVE_" + std::string(1, drive) + "=" +
                      here + " (it is then " + std::string(1, drive) + ":\\).";
        return out;
    }
    if (!refused.empty()) {
        out.refusal = refused;
        return out;
    }
    // The DOS form is shown only when this program's own mappings give it; a name known just from
    // the emulator's drives is replaced by the host path.
    const std::string program_dir = platform::has_drive_letter(beside) && !from_view ? beside : beside_host;
    out.refusal = std::string(kLister) + " was found neither beside this program (" + program_dir +
                  ") nor in the current directory (" + (here.empty() ? std::string(".") : here) + ").";
    return out;
}

