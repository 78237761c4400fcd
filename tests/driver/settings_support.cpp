// SPDX-License-Identifier: Apache-2.0
#include "tests/driver/settings_support.h"

#include "platform/dos_path.h"

#include <strings.h>

#include <cstring>
#include <sstream>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tests/support/skip.h"

// Runs the program's start-up sequence for a test and prepares the demo BBS it works on.
// run_program passes run_startup a callback in the editor's place, which copies the loaded
// settings and faults into a StageRun before in_editor and finish() can change them. BbsTest
// builds a demo tree and keeps the host's ini text, from which write_section rebuilds the whole
// file; section_lines reads the result back for comparison with lists made by default_lines and
// with_lines. Console and OS hooks are shared state, so run_program clears the ones it sets and
// TearDown resets them again.
StageRun run_program(const RunOptions& o) {
    StageRun r;
    platform::set_console_capture(&r.out);
    platform::set_console_keys(&o.keys);
    r.code = run_startup(o.program_path,
                         [&](SettingsSession& session, const HostConfig&, const HostUserRecord&) {
                             r.editor_called = true;
                             r.saved = session.saved();
                             r.working = session.working();
                             r.faults = session.faults();
                             if (o.in_editor) o.in_editor(session);
                             return session.finish() ? 0 : 1;
                         },
                         [&] {
                             StartupOptions so;
                             so.run_install = o.install;
                             so.install.assume_yes = o.assume_yes;
                             so.install.emulator = o.emulator;
                             // The variable counts only on Windows and only when the test names no
                             // emulator; getenv gives null when it is unset, so e is tested before
                             // it is assigned.
                             if (const char* e = std::getenv("CANDLYTE_TEST_EMULATOR"); kOnWindows && e && o.emulator.empty())
                                 so.install.emulator = e;
                             return so;
                         }());
    // Both hooks hold pointers, to o.keys and to the local r.out, so they are cleared before this
    // function returns.
    platform::set_console_keys(nullptr);
    platform::set_console_capture(nullptr);
    return r;
}

std::vector<std::string> default_lines() {
    std::vector<std::string> v;
    for (const char* const* p = default_settings_lines; *p != nullptr; ++p) v.emplace_back(*p);
    return v;
}

namespace {
std::string key_of(const std::string& line) {
    // Without a "=" find gives npos and substr takes the whole line, so the override "LIST_COLORS"
    // yields the same key as "LIST_COLORS         =1" does once its padding is gone.
    std::string k = line.substr(0, line.find('='));
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}
}  // namespace

std::vector<std::string> with_lines(std::vector<std::string> lines, const std::vector<std::string>& overrides) {
    for (const std::string& o : overrides) {
        const std::string key = key_of(o);
        bool found = false;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (key_of(*it) == key) {
                if (o.find('=') == std::string::npos)
                    lines.erase(it);
                else
                    *it = o;
                found = true;
                // erase has invalidated the iterator, so the loop must end here; it also means
                // that only the first line with the key changes.
                break;
            }
        }
        if (!found && o.find('=') != std::string::npos) lines.push_back(o);
    }
    return lines;
}

Native5 native5() {
    Native5 n;
    const char* emulator = std::getenv("CANDLYTE_TEST_EMULATOR");
    const std::string e = emulator != nullptr ? emulator : "";
    n.spawn_line = "SPAWNOPT[LOGON]        = STDIO";
    if (kOnWindows) {
        n.script = "candlyte-logon.bat";
        const std::string script = platform::current_dir_host() + "\\" + n.script;
        n.command = script + " %1";
        n.intro = "It starts LOGON_CMD as a command line and cannot start a DOS program itself: " + script +
                  " runs the lister through DOSBox (" + e + ").\n\n";
        n.pause = "\nThe lister waits for a key after the listing (PAUSE_SCREEN=Yes), and DOSBox gives it none: each "
                  "logon waits for a key pressed in DOSBox's window on this machine, however long that takes, since a "
                  "batch file cannot end DOSBox after a time. Set PAUSE_SCREEN=No (candlyte-config --set "
                  "PAUSE_SCREEN=No).\n";
        return n;
    }
    n.script = "candlyte-logon.sh";
    const std::string script = platform::current_dir_host() + "/" + n.script;
    n.command = script + " %1";
    n.intro = "It runs LOGON_CMD through its shell and cannot start a DOS program itself: " + script +
              " runs the lister through DOSBox (" + e + ").\n\n";
    n.pause = "\nThe lister waits for a key after the listing (PAUSE_SCREEN=Yes), and DOSBox gives it none: each "
              "logon waits 30 seconds for it. Set PAUSE_SCREEN=No (candlyte-config --set PAUSE_SCREEN=No), or run "
              "the lister with dosemu2 (candlyte-config /INSTALL --emulator dosemu).\n";
    return n;
}

std::vector<std::string> BbsTest::written_lines() const {
    std::vector<std::string> lines = default_lines();
    // Line i belongs to row i, so default_settings_lines and kSettings must keep the same order.
    for (size_t i = 0; i < kSettingCount; ++i)
        if (kSettings[i].gfiles_default) lines[i] = key_line(kSettings[i].key, gfiles_path());
    return lines;
}

void BbsTest::SetUp() {
    DemoOptions o;
    o.flavour = GetParam();
    ASSERT_EQ(make_demo_bbs(dir_.path(), o), "");
    // Kept from before any section is added, so that repeated write_section calls replace the
    // section instead of piling up.
    ASSERT_TRUE(read_file(ini_file(), host_ini_));
    platform::clock().delay_ms = [](unsigned) {};
}

void BbsTest::TearDown() {
    platform::reset_os();
    platform::reset_clock();
    platform::set_console_keys(nullptr);
    platform::set_console_capture(nullptr);
}

void BbsTest::write_section(const std::vector<std::string>& lines) {
    std::string s = "\n[Candlyte]\n";
    for (const std::string& l : lines) s += l + "\n";
    ASSERT_TRUE(write_file(ini_file(), host_ini_ + text(s)));
}

std::vector<std::string> BbsTest::section_lines(const std::string& file) const {
    std::string all = read(file.empty() ? ini_file() : file);
    std::vector<std::string> out;
    std::istringstream in(all);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // getline splits at the line feed, which leaves the carriage return of a DOS line end on
        // the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = strcasecmp(line.c_str(), "[Candlyte]") == 0;
            continue;
        }
        if (inside && !line.empty()) out.push_back(line);
    }
    return out;
}

std::string BbsTest::read(const std::string& name) const {
    std::string s;
    read_file(name, s);
    return s;
}

void BbsTest::patch_config(size_t offset, const std::string& bytes) {
    std::string s = read(config_file());
    // A patch past the end first grows the file with zero bytes: 3 bytes at offset 10 of an 8-byte
    // file make it 13 long. The replacement has equal length, so nothing after it moves.
    if (s.size() < offset + bytes.size()) s.resize(offset + bytes.size(), '\0');
    s.replace(offset, bytes.size(), bytes);
    ASSERT_TRUE(write_file(config_file(), s));
}

std::string flavour_name(const ::testing::TestParamInfo<DemoFlavour>& p) {
    return p.param == DemoFlavour::dos ? "dos" : "native";
}
