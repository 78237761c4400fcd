// SPDX-License-Identifier: Apache-2.0
// Arbitrary settings-file bytes through /INSTALL, answered yes, on each kind of host tree
// (the first byte picks it). Whatever the bytes, the run ends with 0 or 1; on 0 every node
// takes the lister's command from a line the host reads (or, on a 4.x tree without one, from
// CONFIG.DAT; 5.0 always from CONFIG.DAT) -- on a 5.x tree, the logon script's, with
// SPAWNOPT[LOGON] holding STDIO -- and on 1 the settings file's text before the program's own
// section is untouched.
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/startup.h"
#include "fuzz/fuzz_support.h"
#include "inifile/ini_key.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/support/files.h"

namespace {

const char* const kLister = "C:\\BBS\\CANDLYTE.EXE L";

// On Linux a 5.x host runs our script, which runs the lister through the emulator.
std::string script_command() {
    char here[4096];
    return std::string(getcwd(here, sizeof here) != nullptr ? here : "") + "/candlyte-logon.sh %1";
}

bool every_node_runs_the_lister(const std::string& text, HostTree tree, const std::string& event) {
    const HostIni ini = parse_host_ini(text);
    const HostReader reader = tree == HostTree::v4 ? HostReader::v4 : HostReader::v5;
    std::vector<int> nodes = host_nodes(ini);
    nodes.push_back(0);
    for (const int node : nodes) {
        const std::optional<size_t> line = host_key_line(ini, reader, node, "LOGON_CMD");
        const std::string runs = line ? view_host_line(ini, *line, reader).value : tree == HostTree::v4 ? event : "";
        if (tree == HostTree::v4) {
            if (strcasecmp(runs.c_str(), kLister) != 0) return false;
            continue;
        }
        if (runs != script_command()) return false;
        const std::optional<size_t> spawn = host_key_line(ini, reader, node, "SPAWNOPT[LOGON]");
        if (!spawn || strcasestr(view_host_line(ini, *spawn, reader).value.c_str(), "STDIO") == nullptr) return false;
    }
    // 5.0 runs CONFIG.DAT's event on every node; 4.x only where no line is taken (above).
    return tree != HostTree::v5_0_or_later || strcasecmp(event.c_str(), kLister) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFuzzScratch here;
    const std::string& dir = fuzz_scratch_dir();
    static bool once = [&] {
        platform::clock().delay_ms = [](unsigned) {};
        setenv("CANDLYTE_DRIVE_C", dir.c_str(), 1);
        mkdir("BBS", 0777);
        // A stand-in for the emulator a 5.x tree's logon script names: looked for, never run.
        return write_file("BBS/CANDLYTE.EXE", "MZ") && write_file("dosbox", "#!/bin/sh\n") &&
               chmod("dosbox", 0755) == 0;
    }();
    (void)once;
    if (size == 0) return 0;
    const HostTree tree = data[0] % 3 == 0 ? HostTree::v4 : data[0] % 3 == 1 ? HostTree::v5_0_or_later
                                                                              : HostTree::v5_1_or_later;
    const std::string ini(reinterpret_cast<const char*>(data + 1), size - 1);
    unlink("config.json");
    unlink("wwiv.ini");
    unlink("WWIV.INI");
    std::string config(tree == HostTree::v4 ? kHostConfigSize : kHost5ConfigSize, '\0');
    if (tree == HostTree::v5_1_or_later) write_file("config.json", "{}");
    const std::string name = tree == HostTree::v4 ? "WWIV.INI" : "wwiv.ini";
    if (!write_file("CONFIG.DAT", config) || !write_file(name, ini)) std::abort();

    std::string out;
    platform::set_console_capture(&out);
    StartupOptions options;
    options.run_install = true;
    options.install.assume_yes = true;
    options.install.emulator = dir + "/dosbox";
    const int code = run_startup("C:\\BBS\\CANDLYTE.EXE",
                                 [](SettingsSession& session, const HostConfig&, const HostUserRecord&) {
                                     return session.finish() ? 0 : 1;
                                 },
                                 options);
    platform::set_console_capture(nullptr);
    if (code != 0 && code != 1) std::abort();
    std::string after, config_after;
    if (!read_file(name, after) || !read_file("CONFIG.DAT", config_after)) std::abort();
    // USER.LST is missing, so a run that does not install goes on to fail there (exit 1).
    if (out.find("Finished!") != std::string::npos || out.find("already been installed") != std::string::npos) {
        config_after.resize(kHostConfigSize);
        HostConfig c;
        std::copy(config_after.begin(), config_after.end(), c.image);
        // The [Candlyte] section the settings stage appends never holds LOGON_CMD lines.
        if (code == 0 && !every_node_runs_the_lister(after, tree, c.logon_event())) std::abort();
    } else if (code == 1 && out.find("Nothing was installed.") != std::string::npos &&
               strcasestr(ini.c_str(), "candlyte") == nullptr && ini.find_first_of(std::string("\0\x1a", 2)) == std::string::npos) {
        // The program's own section, when the input holds none, is only ever appended (before
        // a DOS end-of-file mark, so inputs with one are left out).
        if (after.compare(0, ini.size(), ini) != 0) std::abort();
    }
    return 0;
}
