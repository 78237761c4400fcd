// SPDX-License-Identifier: Apache-2.0
#include "driver/host_tree.h"

#include <sys/stat.h>

#include "driver/host_records.h"
#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/robust_io.h"

namespace {

// Tells the host's version and the spelling of its settings file from what is on disk. The version
// and the letter case of CONFIG.DAT's own name together decide which spelling is read.
bool exact_file(const char* name, struct stat& st) {
    return platform::robust_stat(name, st) && S_ISREG(st.st_mode);
}

}  // namespace

HostTree host_tree() {
    struct stat st;
    const std::string config = platform::host_path("CONFIG.DAT");
    // Checked first, so this file outranks whatever size CONFIG.DAT has.
    if (platform::regular_file_exists("config.json")) return HostTree::v5_1_or_later;
    if (config.empty() || !platform::robust_stat(config.c_str(), st)) return HostTree::v4;
    if (st.st_size <= static_cast<off_t>(kHostConfigSize)) return HostTree::v4;
    // Here the file is larger than a v4 one: exactly the 5.0 size means 5.0, any other size 5.1.
    return st.st_size == static_cast<off_t>(kHost5ConfigSize) ? HostTree::v5_0_or_later : HostTree::v5_1_or_later;
}

bool lower_case_tree() {
    const std::string config = platform::host_path("CONFIG.DAT");
    const size_t slash = config.find_last_of('/');
    // Only the part after the last slash counts: /bbs/config.dat is true, /bbs/CONFIG.DAT false.
    return config.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "config.dat") == 0;
}

std::string settings_file_name() {
    struct stat lower, upper;
    const bool has_lower = exact_file("wwiv.ini", lower);
    const bool has_upper = exact_file("WWIV.INI", upper);
    const bool reads_lower = lower_case_tree() || host_tree() != HostTree::v4;
    // Where lower case is read, the upper-case name wins only when it exists alone; with neither
    // there, the answer is wwiv.ini.
    return reads_lower && (has_lower || !has_upper) ? "wwiv.ini" : "WWIV.INI";
}

bool both_settings_names() {
    struct stat lower, upper;
    return exact_file("wwiv.ini", lower) && exact_file("WWIV.INI", upper) &&
           (lower.st_dev != upper.st_dev || lower.st_ino != upper.st_ino);
}
