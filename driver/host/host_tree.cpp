// SPDX-License-Identifier: Apache-2.0
#include "driver/host/host_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>

#include "dosenv/shared_file.h"
#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/os.h"
#include "platform/robust_io.h"

namespace {

// Gathers facts about the BBS directory from its files and derives from them the host version and
// the settings file's name. probe_host_tree does the disk access; host_tree_of and
// settings_name_of work from the facts alone, so they can be run on made-up ones. The short
// functions at the end each probe afresh, so a caller that needs several answers to agree should
// probe once and use the record.
bool exact_file(const char* name, struct stat& st) {
    return platform::robust_stat(name, st) && S_ISREG(st.st_mode);
}

// config.json is a few kilobytes; more than this is not the host's file.
constexpr size_t kConfigJsonMax = 1 << 20;

std::string read_small_file(const char* name) {
    platform::FileHandle f = open_shared(name, O_RDONLY, kDataFileBudget);
    std::string text;
    if (!f) return text;
    char buf[4096];
    for (;;) {
        const int n = read_shared(f, buf, sizeof buf);
        // End of file, a read error and the size limit all end the loop alike, and the text
        // gathered so far is returned.
        if (n <= 0 || text.size() + static_cast<size_t>(n) > kConfigJsonMax) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

int json_number(const std::string& text, const std::string& key) {
    // With its quotes, the key cannot match the tail of a longer one such as "max_num_instances".
    const std::string quoted = "\"" + key + "\"";
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != ':') continue;  // the text of a value, not a key
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        long n = 0;
        size_t digits = 0;
        // The bound is tested before each step, so n is at most 214748363 when multiplied and the
        // result at most 2147483639, within int. For 2147483640 the loop stops with a digit left
        // over, and the test below gives 0.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < INT_MAX / 10) {
            n = n * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))) return 0;
        return static_cast<int>(n);
    }
    return 0;
}

HostTreeFacts probe_host_tree() {
    HostTreeFacts f;
    struct stat st;
    const std::string config = platform::host_path("CONFIG.DAT");
    if (!config.empty() && platform::robust_stat(config.c_str(), st) && S_ISREG(st.st_mode))
        f.config_size = static_cast<long>(st.st_size);
    const size_t slash = config.find_last_of('/');
    // Compares only the last part of the resolved path: /srv/bbs/config.dat counts as lower case.
    // An empty path compares unequal and leaves this false.
    f.lower_case = config.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "config.dat") == 0;
    f.config_json = platform::regular_file_exists("config.json");
    if (f.config_json) f.instances = json_number(read_small_file("config.json"), "num_instances");
    struct stat lower, upper;
    f.lower_ini = exact_file("wwiv.ini", lower);
    f.upper_ini = exact_file("WWIV.INI", upper);
    // Two names can reach one file, through a link or a file system that ignores case; device and
    // inode are then equal.
    f.both_ini = f.lower_ini && f.upper_ini && (lower.st_dev != upper.st_dev || lower.st_ino != upper.st_ino);
    return f;
}

HostTree host_tree_of(const HostTreeFacts& f) {
    // config.json decides before any size. Without it, 5660 bytes or a missing file (-1) is v4,
    // 6228 is v5_0_or_later, and 6229 is v5_1_or_later.
    if (f.config_json) return HostTree::v5_1_or_later;
    if (f.config_size <= static_cast<long>(kHostConfigSize)) return HostTree::v4;
    return f.config_size == static_cast<long>(kHost5ConfigSize) ? HostTree::v5_0_or_later : HostTree::v5_1_or_later;
}

std::string settings_name_of(const HostTreeFacts& f) {
    // A v4 tree with an upper-case CONFIG.DAT gets "WWIV.INI" even where wwiv.ini exists.
    const bool reads_lower = f.lower_case || host_tree_of(f) != HostTree::v4;
    return reads_lower && (f.lower_ini || !f.upper_ini) ? "wwiv.ini" : "WWIV.INI";
}

HostTree host_tree() { return host_tree_of(probe_host_tree()); }
bool lower_case_tree() { return probe_host_tree().lower_case; }
std::string settings_file_name() { return settings_name_of(probe_host_tree()); }
bool both_settings_names() { return probe_host_tree().both_ini; }
