// SPDX-License-Identifier: Apache-2.0
// /INSTALL against the host's own reading of its files. A small model of each host version's
// reader, written apart from the program's, says which command a node runs; after /INSTALL
// every node of every version that may run the tree must run the lister, or /INSTALL must
// have refused with exit code 1 and written nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/commands.h"
#include "driver/host/host_tree.h"
#include "driver/host/logon_script.h"
#include "driver/install.h"
#include "driver/settings_stage.h"
#include "driver/startup.h"
#include "inifile/ini_key.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"
#include "tests/support/env_var.h"
#include "tests/support/extra_fixtures.h"
#include "tests/support/skip.h"
#include "tests/support/temp_dir.h"

namespace {

enum class Host { v424, v50, v51 };
const char* host_name(Host h) { return h == Host::v424 ? "4.24" : h == Host::v50 ? "5.0" : "5.1+"; }

// ---- the model ----------------------------------------------------------------------------

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool equal_ci(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

struct ModelLine {
    bool header = false;
    std::string name, value;  // section, or key and value
    bool key = false;
};

ModelLine model_line(std::string line, Host h) {
    ModelLine m;
    line = trim(line);
    if (line.empty() || line[0] == ';') return m;
    // A header is the whole line, comment and all: 4.x takes "[name]" from its start.
    if (line.size() >= (h == Host::v424 ? 3u : 2u) && line.front() == '[' && line.back() == ']') {
        m.header = true;
        m.name = h == Host::v424 ? line.substr(1, line.find(']') - 1) : line.substr(1, line.size() - 2);
        return m;
    }
    size_t cut = std::string::npos;
    for (size_t i = 0; i < line.size() && cut == std::string::npos; ++i)
        if (line[i] == ';' && (h != Host::v424 || line[i - 1] == ' ' || line[i - 1] == '\t')) cut = i;
    line = trim(line.substr(0, cut));
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return m;
    m.key = true;
    m.name = trim(line.substr(0, eq));
    m.value = trim(line.substr(eq + 1));
    if (h != Host::v424 && m.value.size() >= 2 && m.value.front() == '"' && m.value.back() == '"')
        m.value = m.value.substr(1, m.value.size() - 2);
    return m;
}

// The value of `key` for node `node` as version `h` reads its settings file, if it has one.
std::optional<std::string> model_key(const std::string& ini, Host h, int node, const std::string& key) {
    std::vector<ModelLine> lines;
    std::istringstream in(ini);
    for (std::string l; std::getline(in, l);) lines.push_back(model_line(l, h));
    const std::string own = "WWIV-" + std::to_string(node);
    for (const std::string& section : {own, std::string("WWIV")}) {
        if (h == Host::v424) {
            // The first block of the name, its first line of the key; a key the node's block
            // lacks is read from [WWIV].
            int at = -1;
            for (size_t i = 0; i < lines.size() && at < 0; ++i)
                if (lines[i].header && equal_ci(lines[i].name, section)) at = static_cast<int>(i);
            if (at < 0) continue;
            for (size_t i = static_cast<size_t>(at) + 1; i < lines.size() && !lines[i].header; ++i)
                if (lines[i].key && equal_ci(lines[i].name, key)) return lines[i].value;  // even empty
            continue;
        }
        // 5.1 on: [WWIV-<node>] then [WWIV], names exact, blocks merged, the last line wins.
        std::string section_now;
        std::optional<std::string> value;
        for (const ModelLine& l : lines) {
            if (l.header)
                section_now = l.name;
            else if (l.key && section_now == section && l.name == key)
                value = l.value;
        }
        if (value) return value;
    }
    return std::nullopt;
}

// The command node `node` runs at logon: `ini` is the settings file that version opens,
// `event` CONFIG.DAT's logon event.
std::string runs(const std::string& ini, Host h, int node, const std::string& event) {
    if (h == Host::v50) return event;  // its LOGON_CMD read is commented out
    const std::optional<std::string> v = model_key(ini, h, node, "LOGON_CMD");
    if (v) return *v;
    return h == Host::v424 ? event : std::string();  // 5.1 on: no logon event at all
}

// 5.1 on: the caller sees the command's output (SPAWNOPT[LOGON] holds STDIO).
bool shown_to_caller(const std::string& ini, int node) {
    std::string spawn = model_key(ini, Host::v51, node, "SPAWNOPT[LOGON]").value_or("");
    for (char& c : spawn) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return spawn.find("STDIO") != std::string::npos;
}

const char* const kLister = "C:\\BBS\\CANDLYTE.EXE L";
const std::vector<int> kNodes = {1, 2, 3, 9};

// ---- the rules themselves -----------------------------------------------------------------

// What each node runs under each version, from the model and from the program's reading
// (the line it takes, read as that version reads it), which must agree.
TEST(HostRules, WhatEachNodeRuns) {
    const struct {
        const char* name;
        const char* ini;
        // What nodes 1, 2 and 9 run under 4.24 and 5.1+ (CONFIG.DAT's event is "EVENT").
        std::vector<std::string> v424, v51;
    } cases[] = {
        {"[WWIV] only", "[WWIV]\nLOGON_CMD = A.EXE\n", {"A.EXE", "A.EXE", "A.EXE"}, {"A.EXE", "A.EXE", "A.EXE"}},
        {"no key: CONFIG.DAT or nothing", "[WWIV]\nX=1\n", {"EVENT", "EVENT", "EVENT"}, {"", "", ""}},
        {"a node's section instead", "[WWIV]\nLOGON_CMD = A.EXE\n[WWIV-1]\nLOGON_CMD = N1.EXE %1\n",
         {"N1.EXE %1", "A.EXE", "A.EXE"}, {"N1.EXE %1", "A.EXE", "A.EXE"}},
        {"a node's section without the key", "[WWIV]\nLOGON_CMD = A.EXE\n[WWIV-2]\nX=1\n",
         {"A.EXE", "A.EXE", "A.EXE"}, {"A.EXE", "A.EXE", "A.EXE"}},
        {"a node's section without the key, [WWIV] without it too", "[WWIV]\nX=1\n[WWIV-2]\nY=1\n",
         {"EVENT", "EVENT", "EVENT"}, {"", "", ""}},
        {"a node's empty line hides [WWIV]'s", "[WWIV]\nLOGON_CMD = A.EXE\n[WWIV-2]\nLOGON_CMD =\n",
         {"A.EXE", "", "A.EXE"}, {"A.EXE", "", "A.EXE"}},
        {"empty active line", "[WWIV]\nLOGON_CMD =\n", {"", "", ""}, {"", "", ""}},
        {"commented out", "[WWIV]\n;LOGON_CMD = A.EXE\n", {"EVENT", "EVENT", "EVENT"}, {"", "", ""}},
        {"key in small letters", "[WWIV]\nlogon_cmd = A.EXE\n", {"A.EXE", "A.EXE", "A.EXE"}, {"", "", ""}},
        {"header in small letters", "[wwiv]\nLOGON_CMD = A.EXE\n[wwiv-1]\nLOGON_CMD = N1.EXE\n",
         {"N1.EXE", "A.EXE", "A.EXE"}, {"", "", ""}},
        {"two [WWIV] blocks", "[WWIV]\nLOGON_CMD = A.EXE\n[X]\n[WWIV]\nLOGON_CMD = B.EXE\n",
         {"A.EXE", "A.EXE", "A.EXE"}, {"B.EXE", "B.EXE", "B.EXE"}},
        {"a key twice in one block", "[WWIV]\nLOGON_CMD = A.EXE\nLOGON_CMD = B.EXE\n", {"A.EXE", "A.EXE", "A.EXE"},
         {"B.EXE", "B.EXE", "B.EXE"}},
        {"a comment without a blank", "[WWIV]\nLOGON_CMD=A.EXE;old door\n", {"A.EXE;old door", "A.EXE;old door",
          "A.EXE;old door"}, {"A.EXE", "A.EXE", "A.EXE"}},
        {"a comment after a blank", "[WWIV]\nLOGON_CMD = A.EXE ; door\n", {"A.EXE", "A.EXE", "A.EXE"},
         {"A.EXE", "A.EXE", "A.EXE"}},
        {"quotes", "[WWIV]\nLOGON_CMD = \"A.EXE\"\n", {"\"A.EXE\"", "\"A.EXE\"", "\"A.EXE\""},
         {"A.EXE", "A.EXE", "A.EXE"}},
        {"a comment after a header: no header", "[X]\n[WWIV] ; main\nLOGON_CMD = A.EXE\n",
         {"EVENT", "EVENT", "EVENT"}, {"", "", ""}},
        {"4.x takes a header by its start", "[WWIV]\nX=1\n[WWIV-1]old]\nLOGON_CMD = N1.EXE\n",
         {"N1.EXE", "EVENT", "EVENT"}, {"", "", ""}},
        {"CR LF", "[WWIV]\r\nLOGON_CMD = A.EXE\r\n[WWIV-1]\r\nLOGON_CMD = N1.EXE\r\n", {"N1.EXE", "A.EXE", "A.EXE"},
         {"N1.EXE", "A.EXE", "A.EXE"}},
    };
    const int nodes[] = {1, 2, 9};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostIni ini = parse_host_ini(c.ini);
        for (size_t n = 0; n < 3; ++n) {
            SCOPED_TRACE("node " + std::to_string(nodes[n]));
            EXPECT_EQ(runs(c.ini, Host::v424, nodes[n], "EVENT"), c.v424[n]);
            EXPECT_EQ(runs(c.ini, Host::v51, nodes[n], "EVENT"), c.v51[n]);
            EXPECT_EQ(runs(c.ini, Host::v50, nodes[n], "EVENT"), "EVENT");
            // The program's reading of the same file. Node 9 has no section: it reads as node 0.
            const int node = nodes[n] == 9 ? 0 : nodes[n];
            const std::optional<size_t> l4 = host_key_line(ini, HostReader::v4, node, "LOGON_CMD");
            EXPECT_EQ(l4 ? view_host_line(ini, *l4, HostReader::v4).value : std::string("EVENT"), c.v424[n]);
            const std::optional<size_t> l5 = host_key_line(ini, HostReader::v5, node, "LOGON_CMD");
            EXPECT_EQ(l5 ? view_host_line(ini, *l5, HostReader::v5).value : std::string(), c.v51[n]);
        }
    }
}

// ---- /INSTALL on each shape ---------------------------------------------------------------

// The tree is drive C's root; C:\BBS holds the lister beside the configuration program.
class HostInstall : public BbsTest {
protected:
    void SetUp() override {
        BbsTest::SetUp();
        drive_ = std::make_unique<EnvVar>("CANDLYTE_DRIVE_C", dir_.path().c_str());
        ASSERT_EQ(mkdir("BBS", 0777), 0);
        ASSERT_TRUE(write_file("BBS/CANDLYTE.EXE", "MZ"));
        // A native 5.x host runs the lister through an emulator: the tests' stand-in.
        if (const char* e = std::getenv("CANDLYTE_TEST_EMULATOR")) emulator_ = e;
    }
    void TearDown() override {
        drive_.reset();
        platform::clear_inferred_mapping();
        BbsTest::TearDown();
    }
    // Makes the tree one that `tree` describes, with this CONFIG.DAT event and settings
    // file (LF text, in the flavour's line ends); returns the settings file's name.
    std::string make_tree(HostTree tree, const std::string& event, const std::string& ini_lf) {
        std::string config = read(config_file());
        config.resize(kHostConfigSize);
        std::string field = event + std::string(HostConfig::logon_event_width - event.size(), '\0');
        config.replace(HostConfig::logon_event_offset, field.size(), field);
        // The 5.x record's own bytes after the 4.x image, which must come through.
        if (tree == HostTree::v5_0_or_later) config += std::string(kHost5ConfigSize - kHostConfigSize, 'X');
        EXPECT_TRUE(write_file(config_file(), config));
        if (tree == HostTree::v5_1_or_later) {
            EXPECT_TRUE(write_file("config.json", "{}"));
        }
        unlink(ini_file().c_str());
        const std::string name = tree == HostTree::v4 ? ini_file() : "wwiv.ini";
        EXPECT_TRUE(write_file(name, text(ini_lf)));
        return name;
    }
    StageRun install(const std::string& keys = "", bool yes = true) {
        RunOptions o;
        o.install = true;
        o.program_path = "C:\\BBS\\CANDLYTE.EXE";
        o.keys = keys;
        o.assume_yes = yes;
        return run_program(o);
    }
    // What a node of version `h` runs once the lister is installed: the DOS command, or on a
    // native 5.x host our script.
    static std::string lister_of(Host h) { return h == Host::v51 ? native5().command : kLister; }
    std::string event_now() const {
        const std::string config = read(config_file());
        return std::string(config.c_str() + HostConfig::logon_event_offset);
    }
    std::unique_ptr<EnvVar> drive_;
    std::string emulator_;
};

std::vector<Host> hosts_of(HostTree t) {
    if (t == HostTree::v4) return {Host::v424};
    if (t == HostTree::v5_0_or_later) return {Host::v50, Host::v51};
    return {Host::v51};
}
const char* tree_name(HostTree t) {
    return t == HostTree::v4 ? "4.x tree" : t == HostTree::v5_0_or_later ? "5.0-or-later tree" : "5.1+ tree";
}

TEST_P(HostInstall, EveryNodeOfEveryVersionRunsTheLister) {
    const HostTree all[] = {HostTree::v4, HostTree::v5_0_or_later, HostTree::v5_1_or_later};
    const struct {
        const char* name;
        std::string ini;
    } shapes[] = {
        {"no LOGON_CMD", "[WWIV]\nBBSNAME = Test\n"},
        {"[WWIV] sets another", "[WWIV]\nLOGON_CMD = OLD.EXE\n"},
        {"a node's own section", "[WWIV]\nLOGON_CMD = OLD.EXE\n[WWIV-1]\nLOGON_CMD = C:\\DOORS\\NODE1.EXE %1\n"},
        {"only a node's section", "[WWIV]\nBBSNAME = Test\n[WWIV-2]\nLOGON_CMD = N2.EXE\n[CTYPES]\nA=1\n"},
        {"a node section in small letters", "[WWIV]\nBBSNAME = Test\n[wwiv-1]\nLOGON_CMD = N1.EXE\n"},
        {"an empty active line", "[WWIV]\nLOGON_CMD =\nBBSNAME = Test\n"},
        {"an empty line before a comment", "[WWIV]\nLOGON_CMD =          ; the event\n"},
        {"the key in small letters", "[WWIV]\nlogon_cmd = OLD.EXE\n"},
        {"a second [WWIV] block", "[WWIV]\nLOGON_CMD = A.EXE\n[CTYPES]\nA=1\n[WWIV]\nLOGON_CMD = B.EXE\n"},
        {"the key twice", "[WWIV]\nLOGON_CMD = A.EXE\nLOGON_CMD = B.EXE\n"},
        {"a comment right after the value", "[WWIV]\nLOGON_CMD=C:\\DOORS\\OLD.EXE;old door\n"},
        {"quotes", "[WWIV]\nLOGON_CMD = \"OLD.EXE\"\n"},
        {"commented out", "[WWIV]\n;LOGON_CMD = OLD.EXE\nX = 1\n"},
        {"the lister already, for one version", "[WWIV]\nlogon_cmd = C:\\BBS\\CANDLYTE.EXE L\n"},
    };
    for (const HostTree tree : all)
        for (const auto& s : shapes) {
            SCOPED_TRACE(std::string(tree_name(tree)) + ": " + s.name);
            const std::string name = make_tree(tree, "OLD.EXE", s.ini);
            const std::string config_before = read(config_file());
            const StageRun r = install();
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_FALSE(r.editor_called);
            const std::string ini = read(name);
            for (const Host h : hosts_of(tree))
                for (const int node : kNodes) {
                    EXPECT_EQ(runs(ini, h, node, event_now()), lister_of(h))
                        << host_name(h) << " node " << node << "\n" << ini << "\n" << r.out;
                    if (h == Host::v51) {
                        EXPECT_TRUE(shown_to_caller(ini, node)) << node << "\n" << ini;
                    }
                }
            // A native 5.x host runs our script, which runs the lister through the emulator.
            if (tree != HostTree::v4) {
                const std::string script = native5().script;
                EXPECT_NE(read(script).find(kOnWindows ? "SET \"emulator=" + emulator_ + "\""
                                                       : "emulator='" + emulator_ + "'"),
                          std::string::npos);
                unlink(script.c_str());
            }
            // Only the event field of CONFIG.DAT may change, and never on a 5.1+ tree.
            std::string config = read(config_file());
            ASSERT_EQ(config.size(), config_before.size());
            if (tree == HostTree::v5_1_or_later) {
                EXPECT_TRUE(config == config_before);
            }
            config.replace(HostConfig::logon_event_offset, HostConfig::logon_event_width,
                           config_before.substr(HostConfig::logon_event_offset, HostConfig::logon_event_width));
            EXPECT_TRUE(config == config_before);
            unlink("config.json");
            unlink("wwiv.ini");
            unlink("WWIV.INI");
        }
}

// Where some node could not be made to run the lister, nothing at all is written, not even
// the settings section a run without /INSTALL would create.
TEST_P(HostInstall, RefusedWithExitOneAndNothingWritten) {
    const struct {
        const char* name;
        HostTree tree;
        std::string ini;
        std::string file;  // "" for the tree's own name
        const char* says;
        std::function<void()> prepare;
    } cases[] = {
        {"5.0-or-later without [WWIV]", HostTree::v5_0_or_later, "[CTYPES]\nA=1\n", "",
         "wwiv.ini has no [WWIV] section to set LOGON_CMD in: Nothing was installed.", {}},
        {"5.1+ with [wwiv] only", HostTree::v5_1_or_later, "[wwiv]\nLOGON_CMD = OLD.EXE\n", "",
         "wwiv.ini has no [WWIV] section to set LOGON_CMD in: Nothing was installed.", {}},
        {"5.1+ with WWIV.INI only", HostTree::v5_1_or_later, "[WWIV]\nLOGON_CMD = OLD.EXE\n", "WWIV.INI",
         "this directory has WWIV.INI: rename it wwiv.ini. Nothing was installed.", {}},
        {"no lister", HostTree::v4, "[WWIV]\nLOGON_CMD = OLD.EXE\n", "",
         "CANDLYTE.EXE was found neither beside this program", [] { ASSERT_EQ(unlink("BBS/CANDLYTE.EXE"), 0); }},
        {"no DOS form", HostTree::v4, "[WWIV]\nLOGON_CMD = OLD.EXE\n", "", "has no DOS path for the BBS",
         [this] {
             drive_.reset();
             ASSERT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
         }},
        {"CONFIG.DAT too short for the event", HostTree::v4, "[WWIV]\nLOGON_CMD = OLD.EXE\n", "",
         "CONFIG.DAT is 5000 bytes long, too short to hold the logon event (bytes 5263 to 5313): Nothing was "
         "installed.",
         [this] {
             std::string config = read(config_file());
             config.resize(5000);
             ASSERT_TRUE(write_file(config_file(), config));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name in other letters is the BBS's own file on Windows, and every directory there
        // has a DOS path: nothing to refuse.
        if (kOnWindows && (!c.file.empty() || std::string(c.name) == "no DOS form")) continue;
        std::string name = make_tree(c.tree, "OLD.EXE", c.ini);
        if (!c.file.empty()) {
            ASSERT_EQ(rename(name.c_str(), c.file.c_str()), 0);
            name = c.file;
        }
        if (c.prepare) c.prepare();
        const std::string ini_before = read(name), config_before = read(config_file());
        const StageRun r = install();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Finished!"), std::string::npos) << r.out;
        EXPECT_EQ(read(name), ini_before);
        EXPECT_TRUE(read(config_file()) == config_before);
        unlink("config.json");
        unlink(name.c_str());
        unlink("CANDLYTE.EXE");
        ASSERT_TRUE(write_file("BBS/CANDLYTE.EXE", "MZ"));
        drive_.reset();  // the old value goes back first
        drive_ = std::make_unique<EnvVar>("CANDLYTE_DRIVE_C", dir_.path().c_str());
    }
}

// Only commands some node runs are asked about; "already installed" only when every node
// runs the lister; a settings file that cannot be written leaves everything as it was.
TEST_P(HostInstall, WhatIsAskedAndWhatIsSaid) {
    const std::string heading = "\nCandlyte v1.22 Logon Event Installation\n\n";
    auto overrides = [this](const std::string& cmd, const std::string& where) {
        return "\n" + shown_ini_file() + " sets LOGON_CMD to " + cmd + where +
               ", which the BBS runs at logon instead of CONFIG.DAT's logon event.\n\n";
    };
    const struct {
        const char* name;
        std::string event, ini, keys;
        std::string out;
        int code;
        bool editor;
        std::string node2;  // what node 2 runs afterwards
    } cases[] = {
        {"an empty active line is set unasked; no node runs CONFIG.DAT's event", "C:\\DOORS\\EV.EXE",
         "[WWIV]\nLOGON_CMD =\n", "", heading + "Finished!\n", 0, false, kLister},
        {"LOGON_CMD and another event: only the command run is asked about", "C:\\DOORS\\EV.EXE",
         "[WWIV]\nLOGON_CMD = OLD.EXE\n", "y\n", heading + overrides("OLD.EXE", "") + "Change it? Yes\n\nFinished!\n",
         0, false, kLister},
        {"declined: no Finished!, the editor starts", "", "[WWIV]\nLOGON_CMD = OLD.EXE\n", "n\n",
         heading + overrides("OLD.EXE", "") +
             "Change it? No\n\nThe lister is not the logon event of every node: they run OLD.EXE.\n",
         0, true, "OLD.EXE"},
        {"the event is the lister but LOGON_CMD overrides it", kLister, "[WWIV]\nLOGON_CMD = OLD.EXE\n", "y\n",
         heading + overrides("OLD.EXE", "") + "Change it? Yes\n\nFinished!\n", 0, false, kLister},
        {"the event is the lister but a node's section overrides it", kLister,
         "[WWIV]\nX = 1\n[WWIV-2]\nLOGON_CMD = N2.EXE\n", "n\n",
         heading + overrides("N2.EXE", " in [WWIV-2]") +
             "Change it? No\n\nThe lister is not the logon event of node 2: it runs N2.EXE.\n",
         0, true, "N2.EXE"},
        {"both asked, one declined: which nodes run what, exit code 1", "C:\\DOORS\\EV.EXE",
         "[WWIV]\nX = 1\n[WWIV-1]\nLOGON_CMD = OLD.EXE\n", "n\ny\n",
         heading + "Current logon event: C:\\DOORS\\EV.EXE\n\nChange it? No\n" + overrides("OLD.EXE", " in [WWIV-1]") +
             "Change it? Yes\n\n\nThe lister is not the logon event of the nodes without a [WWIV-<n>] section: they "
             "run C:\\DOORS\\EV.EXE.\n",
         1, false, "C:\\DOORS\\EV.EXE"},
        // A node's section without the key reads it from [WWIV]: no node runs CONFIG.DAT's event.
        {"a node's section without the key: already installed", "OLDEV.EXE",
         "[WWIV]\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L\n[WWIV-2]\nSYSTEMNAME = Test\n", "",
         "\nCandlyte v1.22 has already been installed.\n", 0, false, kLister},
        {"a node's section without the key, declined: every node named", "OLDEV.EXE",
         "[WWIV]\nLOGON_CMD = OLD.EXE\n[WWIV-2]\nSYSTEMNAME = Test\n", "n\n",
         heading + overrides("OLD.EXE", "") +
             "Change it? No\n\nThe lister is not the logon event of every node: they run OLD.EXE.\n",
         0, true, "OLD.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_tree(HostTree::v4, c.event, c.ini);
        const StageRun r = install(c.keys, false);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.editor_called, c.editor);
        EXPECT_EQ(runs(read(ini_file()), Host::v424, 2, event_now()), c.node2);
    }

    // The settings file cannot be written: CONFIG.DAT, which node 2 runs, stays as it was too.
    make_tree(HostTree::v4, "C:\\DOORS\\EV.EXE", "[WWIV]\nLOGON_CMD = OLD.EXE\n[WWIV-2]\nX = 1\n");
    ASSERT_EQ(run_program().code, 0);  // the settings section is there
    const std::string ini_before = read(ini_file()), config_before = read(config_file());
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    const StageRun r = install();
    platform::reset_os();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("Finished!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nCould not write " + shown_ini_file() + ": permission denied; LOGON_CMD was not changed. Nothing was installed.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read(ini_file()), ini_before);
    EXPECT_TRUE(read(config_file()) == config_before);

    // On a native 5.x host our logon script is written before LOGON_CMD: when that cannot be
    // written after all, the script goes again, and one of ours that was there gets its text
    // back.
    const std::string script = kOnWindows ? kLogonBatchName : kLogonScriptName;
    for (const std::string& there : {std::string(), std::string("#!/bin/sh\n# candlyte-config logon script\n")}) {
        SCOPED_TRACE(there.empty() ? "no script before" : "an older script of ours");
        const std::string ini = make_tree(HostTree::v5_1_or_later, "", "[WWIV]\nLOGON_CMD = OLD.EXE\n");
        ASSERT_EQ(run_program().code, 0);
        unlink(script.c_str());
        if (!there.empty()) {
            ASSERT_TRUE(write_file(script, there));
        }
        const std::string before = read(ini);
        platform::os().open = [](const char* path, int flags, mode_t mode) {
            if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
                errno = ENOSPC;
                return -1;
            }
            return platform::real_os().open(path, flags, mode);
        };
        const StageRun n = install();
        platform::reset_os();
        EXPECT_EQ(n.code, 1);
        EXPECT_NE(n.out.find(": no space left on device; LOGON_CMD was not changed. Nothing was installed.\n"),
                  std::string::npos)
            << n.out;
        EXPECT_EQ(read(ini), before);
        struct stat st;
        if (there.empty()) {
            EXPECT_NE(stat(script.c_str(), &st), 0) << "the script is gone again";
        } else {
            EXPECT_EQ(read(script), there);
        }
        unlink(script.c_str());
        unlink("config.json");
    }
}

// The lines written: the key as both versions read it, a blank before a comment that
// followed the old value, everything else of the line and file as it was.
TEST_P(HostInstall, TheLinesAsWritten) {
    const struct {
        HostTree tree;
        std::string before, after;
    } cases[] = {
        {HostTree::v4, "[WWIV]\nlogon_cmd = OLD.EXE\n", "[WWIV]\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L\n"},
        {HostTree::v5_1_or_later, "[WWIV]\nlogon_cmd = OLD.EXE\nX=1\n", "[WWIV]\nLOGON_CMD = @CMD@\n@SPAWN@X=1\n"},
        // The sysop's spawn options give way to STDIO where the lister needs it, with their comment.
        {HostTree::v5_1_or_later, "[WWIV]\nLOGON_CMD = OLD.EXE\nSPAWNOPT[LOGON] = NOHUP ; hang up\n",
         "[WWIV]\nLOGON_CMD = @CMD@\nSPAWNOPT[LOGON] = @STDIO@ ; hang up\n"},
        {HostTree::v4, "[WWIV]\nLOGON_CMD=C:\\DOORS\\OLD.EXE;old door\n",
         "[WWIV]\nLOGON_CMD=C:\\BBS\\CANDLYTE.EXE L ;old door\n"},
        {HostTree::v4, "[WWIV]\nLOGON_CMD =\n[WWIV-1]\nLOGON_CMD = N1.EXE   ; node 1\n",
         "[WWIV]\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L\n[WWIV-1]\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L   ; node 1\n"},
        {HostTree::v5_0_or_later, "[WWIV]\nX=1\n[WWIV]\nY=2\n",
         "[WWIV]\nX=1\nLOGON_CMD              = @CMD@\n@SPAWN@[WWIV]\nY=2\n"},
        // A comment that runs on over indented lines is not split; a comment block after it stays.
        {HostTree::v5_1_or_later, "[WWIV]\nX = 1   ; a comment\n        ; that goes on\n;Y = 2\n\n[CTYPES]\n",
         "[WWIV]\nX = 1   ; a comment\n        ; that goes on\nLOGON_CMD              = @CMD@\n@SPAWN@"
         ";Y = 2\n\n[CTYPES]\n"},
    };
    // On a native 5.x host the command is our script's, and the caller sees it with STDIO.
    auto expected = [this](std::string t) {
        auto put = [&t](const std::string& mark, const std::string& with) {
            for (size_t at; (at = t.find(mark)) != std::string::npos;) t.replace(at, mark.size(), with);
        };
        put("@CMD@", lister_of(Host::v51));
        put("@SPAWN@", "SPAWNOPT[LOGON]        = STDIO\n");
        put("@STDIO@", "NOHUP,STDIO");
        return t;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string name = make_tree(c.tree, "", c.before);
        const StageRun r = install();
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string after = read(name);
        const std::string want = text(expected(c.after));
        EXPECT_EQ(after.substr(0, want.size()), want);
        unlink("config.json");
        unlink(name.c_str());
    }
}

// One question for each command shown; each answer is kept to the nodes that run it, and a
// node left running another command is named, with exit code 1 and no "Finished!".
TEST_P(HostInstall, EachCommandShownIsAskedOnce) {
    make_tree(HostTree::v4, "",
              "[WWIV]\nLOGON_CMD = A.EXE\n[WWIV-1]\nLOGON_CMD = N1.EXE\n[WWIV-2]\nLOGON_CMD = A.EXE\n");
    // Answers from a pipe, each on its own line.
    const StageRun r = install("y\nn\n", false);
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.editor_called);
    const std::string f = shown_ini_file();
    EXPECT_EQ(r.out,
              "\nCandlyte v1.22 Logon Event Installation\n\n"
              "\n" + f + " sets LOGON_CMD to A.EXE in [WWIV], [WWIV-2], which the BBS runs at logon instead of "
              "CONFIG.DAT's logon event.\n\nChange it? Yes\n\n"
              "\n" + f + " sets LOGON_CMD to N1.EXE in [WWIV-1], which the BBS runs at logon instead of CONFIG.DAT's "
              "logon event.\n\nChange it? No\n\nThe lister is not the logon event of node 1: it runs N1.EXE.\n");
    const std::string ini = read(ini_file());
    EXPECT_EQ(runs(ini, Host::v424, 1, event_now()), "N1.EXE");
    for (const int node : {2, 3}) EXPECT_EQ(runs(ini, Host::v424, node, event_now()), kLister);
}

// "echo Y |": the line end after an answer is not the next answer.
TEST_P(HostInstall, PipedAnswersAreLines) {
    // Node 1 runs its own command, the others CONFIG.DAT's event: two questions.
    const std::string ini = "[WWIV]\nX=1\n[WWIV-1]\nLOGON_CMD = DOOR.BAT\n";
    for (const std::string keys : {"Y\nY\n", "Y\r\nY\r\n", "yes\nyes\n"}) {
        SCOPED_TRACE(keys);
        make_tree(HostTree::v4, "OLD.EXE", ini);
        const StageRun r = install(keys, false);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Change it? Yes\n\n\n" + shown_ini_file() + " sets LOGON_CMD to DOOR.BAT"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Change it? Yes\n\nFinished!\n"), std::string::npos) << r.out;
        for (const int node : kNodes) EXPECT_EQ(runs(read(ini_file()), Host::v424, node, event_now()), kLister) << r.out;
    }
}

// A 5.0-or-later tree: the event's 51 bytes are written in place, the rest of the longer
// record is not touched, and LOGON_CMD is set for the later versions.
TEST_P(HostInstall, AFiveZeroTreeGetsBoth) {
    make_tree(HostTree::v5_0_or_later, std::string(50, 'Z'), "[WWIV]\nBBSNAME = Test\n");
    const std::string before = read(config_file());
    const StageRun r = install("Y\n", false);
    EXPECT_EQ(r.code, 0) << r.out;
    const Native5 n = native5();
    // Which BBS runs LOGON_CMD, said where 5.0 may run the tree as well.
    const std::string intro = "From 5.1 on, the BBS" + n.intro.substr(2);
    EXPECT_EQ(r.out, "\nCandlyte v1.22 Logon Event Installation\n\n" + intro + "Current logon event: " +
                         std::string(50, 'Z') +
                         "\n\nChange it? Yes\n\nFinished!\n\nLOGON_CMD of wwiv.ini set as well, since the BBS reads "
                         "it.\n" + n.pause);
    std::string expected = before;
    expected.replace(HostConfig::logon_event_offset, 22, std::string(kLister) + '\0');
    EXPECT_TRUE(read(config_file()) == expected);
    EXPECT_EQ(runs(read("wwiv.ini"), Host::v51, 1, ""), n.command);
}

// A line the settings stage takes for our header ("[candlyte]x") that the host reads as a key
// of [WWIV]: our section is saved first, so the host's key is planned on the file as it
// stays and lands in [WWIV], not under our header.
TEST_P(HostInstall, OurHeaderAndTheHostsKeysAgreeWhereWwivEnds) {
    const std::string name = make_tree(HostTree::v5_1_or_later, "", "[WWIV]\nA=1\n[candlyte]x\x1a" "B=2");
    const StageRun r = install();
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string ini = read(name);
    for (const int node : kNodes) EXPECT_EQ(runs(ini, Host::v51, node, ""), lister_of(Host::v51)) << ini;
    const size_t header = ini.find(text("\n[Candlyte]\n"));
    ASSERT_NE(header, std::string::npos) << ini;
    EXPECT_LT(ini.find("LOGON_CMD"), header) << ini;
    unlink(native5().script.c_str());
}

// A CONFIG.DAT that is there but cannot be written: looked at freely, refused for /INSTALL
// with what is wrong; "not found" is only for a missing one.
TEST_P(HostInstall, AConfigDatThatCannotBeWritten) {
    make_tree(HostTree::v4, "", "[WWIV]\nBBSNAME = Test\n");
    const std::string before = read(config_file());
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "config.dat") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    StageRun r = run_program();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.editor_called);
    r = install();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nCONFIG.DAT cannot be opened for writing: permission denied.\n");
    platform::reset_os();
    EXPECT_TRUE(read(config_file()) == before);
    ASSERT_EQ(unlink(config_file().c_str()), 0);
    r = install();
    EXPECT_EQ(r.out, "\nCONFIG.DAT not found.\n");
}

// A directory DOS cannot name is refused, naming it; a name DOS can is taken as it is.
TEST_P(HostInstall, OnlyDosNamesAreWritten) {
    make_tree(HostTree::v4, "", "[WWIV]\nBBSNAME = Test\n");
    const std::string before = read(config_file());
    for (const char* dir : {"candlytebbs", "My BBS", "wwiv.board", "a.b.c"}) {
        SCOPED_TRACE(dir);
        ASSERT_EQ(mkdir(dir, 0777), 0);
        ASSERT_TRUE(write_file(std::string(dir) + "/CANDLYTE.EXE", "MZ"));
        RunOptions o;
        o.install = true;
        o.program_path = std::string("C:\\") + dir + "\\CANDLYTE-CONFIG";
        const StageRun r = run_program(o);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(std::string("DOS cannot name ") + dir + " "), std::string::npos) << r.out;
        EXPECT_TRUE(read(config_file()) == before);
    }
    ASSERT_EQ(mkdir("bbs.2", 0777), 0);
    ASSERT_TRUE(write_file("bbs.2/CANDLYTE.EXE", "MZ"));
    RunOptions o;
    o.install = true;
    o.program_path = "C:\\bbs.2\\CANDLYTE-CONFIG";
    StageRun r = run_program(o);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(event_now(), "C:\\bbs.2\\CANDLYTE.EXE L");

    // With a lister in the BBS directory too, that one is used, and the one passed over is said.
    ASSERT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
    o.program_path = "C:\\My BBS\\CANDLYTE-CONFIG";
    o.assume_yes = true;  // over the event just installed
    r = run_program(o);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(event_now(), "C:\\CANDLYTE.EXE L");
    EXPECT_NE(r.out.find("The CANDLYTE.EXE beside this program (in C:\\My BBS) cannot be given to the BBS, since DOS "
                         "cannot name My BBS; the one in this directory is used.\n"),
              std::string::npos)
        << r.out;
}

// The host's own files, as they come, with a node's section added, and with the key made
// active: every node runs the lister, and no line but LOGON_CMD lines changes.
TEST_P(HostInstall, TheRealHostFiles) {
    if (extra_host_ini_dir().empty()) GTEST_SKIP() << kNoExtraFixtures;
    for (const char* file : {"wwiv-500.ini", "wwiv-5x.ini"}) {
        std::string real;
        ASSERT_TRUE(read_file(extra_host_ini(file), real)) << file;
        std::string active = real;
        if (const size_t at = active.find(";LOGON_CMD"); at != std::string::npos) active.erase(at, 1);
        const std::string variants[] = {real, real + "\n[WWIV-1]\nLOGON_CMD = C:\\DOORS\\NODE1.EXE %1\n", active};
        for (const HostTree tree : {HostTree::v4, HostTree::v5_0_or_later, HostTree::v5_1_or_later})
            for (const std::string& before : variants) {
                SCOPED_TRACE(std::string(file) + ", " + tree_name(tree) + ", variant " +
                             std::to_string(&before - variants));
                const std::string name = make_tree(tree, "OLD.EXE", before);
                const std::string text_before = read(name);
                const StageRun r = install();
                EXPECT_EQ(r.code, 0) << r.out;
                const std::string after = read(name);
                for (const Host h : hosts_of(tree))
                    for (const int node : kNodes)
                        EXPECT_EQ(runs(after, h, node, event_now()), lister_of(h)) << host_name(h) << " node " << node;
                // Line by line: the same lines but the logon keys' (LOGON_CMD, and on a native host
                // SPAWNOPT[LOGON]), and at most one of each added.
                auto logon_key = [](const std::string& l) {
                    return l.rfind("LOGON_CMD", 0) == 0 || l.rfind("SPAWNOPT[LOGON]", 0) == 0;
                };
                auto names_logon_key = [](const std::string& l) {
                    return strcasestr(l.c_str(), "LOGON_CMD") != nullptr || strcasestr(l.c_str(), "SPAWNOPT") != nullptr;
                };
                std::istringstream a(text_before), b(after.substr(0, after.find("[Candlyte]")));
                std::string la, lb;
                int added = 0;
                while (std::getline(a, la)) {
                    ASSERT_TRUE(static_cast<bool>(std::getline(b, lb)));
                    while (la != lb && logon_key(lb) && !names_logon_key(la) && added < 2) {
                        ++added;
                        // An added line never comes between a comment and its indented continuation.
                        const size_t first = la.find_first_not_of(" \t\r");
                        EXPECT_FALSE(first != 0 && first != std::string::npos && la[first] == ';')
                            << "added before the comment line " << la;
                        ASSERT_TRUE(static_cast<bool>(std::getline(b, lb)));
                    }
                    if (la == lb) continue;
                    EXPECT_TRUE(names_logon_key(la)) << la << " became " << lb;
                    EXPECT_TRUE(logon_key(lb)) << lb;
                }
                unlink("candlyte-logon.sh");
                unlink("config.json");
                unlink(name.c_str());
            }
    }
}

// --check's logon-event row follows the same rules: what a node runs instead is named, and
// two settings files are said so.
TEST_P(HostInstall, CheckNamesWhatANodeRunsInstead) {
    auto check = [this] {
        std::string out;
        platform::set_result_capture(&out);
        // Windows looks for no emulator: the stand-in given, as a sysop gives --emulator.
        const int code = run_check("C:\\BBS\\CANDLYTE.EXE", kOnWindows ? emulator_ : std::string());
        platform::set_result_capture(nullptr);
        return std::make_pair(code, out);
    };
    make_tree(HostTree::v4, kLister, "[WWIV]\nX=1\n[WWIV-1]\nLOGON_CMD = N1.EXE\n");
    ASSERT_EQ(run_program().code, 0);  // the section is created
    auto [code, out] = check();
    EXPECT_EQ(code, 1);
    // One row per node: 4.x's nodes without a section of their own, and each [WWIV-<n>].
    EXPECT_NE(out.find("ok   logon event of the nodes without a [WWIV-<n>] section: C:\\BBS\\CANDLYTE.EXE L, from "
                       "CONFIG.DAT's logon event\n"
                       "FAIL logon event of node 1: runs 'N1.EXE', from LOGON_CMD of [WWIV-1] in " + shown_ini_file() +
                       "; run candlyte-config /INSTALL to make it C:\\BBS\\CANDLYTE.EXE L\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(install().code, 0);
    std::tie(code, out) = check();
    EXPECT_NE(out.find("ok   logon event of node 1: C:\\BBS\\CANDLYTE.EXE L, from LOGON_CMD of [WWIV-1] in " +
                       shown_ini_file() + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("FAIL logon"), std::string::npos) << out;

    // 4.x reads a key a node's section lacks from [WWIV]: the event CONFIG.DAT still holds
    // runs nowhere.
    make_tree(HostTree::v4, "OLDEV.EXE", "[WWIV]\nLOGON_CMD = C:\\BBS\\CANDLYTE.EXE L\n[WWIV-2]\nSYSTEMNAME = Test\n");
    ASSERT_EQ(run_program().code, 0);
    std::tie(code, out) = check();
    EXPECT_EQ(out.find("FAIL logon"), std::string::npos) << out;
    EXPECT_NE(out.find("ok   logon event of node 2: C:\\BBS\\CANDLYTE.EXE L, from LOGON_CMD of [WWIV] in "),
              std::string::npos)
        << out;

    // A 5.x tree names config.json's nodes; a native host's script is checked too.
    make_tree(HostTree::v5_1_or_later, "", "[WWIV]\nX=1\n[WWIV-2]\nLOGON_CMD = N2.EXE\n");
    ASSERT_TRUE(write_file("config.json", "{\"config\": {\"num_instances\": 3}}"));
    std::tie(code, out) = check();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("FAIL logon event of node 1: runs nothing, from no LOGON_CMD in wwiv.ini for it;"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL logon event of node 2: runs 'N2.EXE', from LOGON_CMD of [WWIV-2] in wwiv.ini;"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL logon event of node 3: "), std::string::npos) << out;
    EXPECT_EQ(out.find("logon event of node 4"), std::string::npos) << out;
    ASSERT_EQ(install().code, 0);
    std::tie(code, out) = check();
    const Native5 n = native5();
    for (const char* node : {"1", "2", "3"})
        EXPECT_NE(out.find("ok   logon event of node " + std::string(node) + ": " + n.command), std::string::npos)
            << out;
    {
        EXPECT_NE(out.find("ok   logon script " + n.command.substr(0, n.command.size() - 3) +
                           ": runs the lister through DOSBox ("),
                  std::string::npos)
            << out;
        // With PAUSE_SCREEN=Yes, the default, DOSBox's lister would wait for a key it never gets.
        EXPECT_NE(out.find("FAIL lister at logon: The lister waits for a key"), std::string::npos) << out;
        // SPAWNOPT[LOGON] taken away: the lister runs, but the caller sees nothing.
        std::string ini = read("wwiv.ini");
        const size_t at = ini.find("SPAWNOPT[LOGON]");
        ASSERT_NE(at, std::string::npos) << ini;
        ini.replace(ini.find("STDIO", at), 5, "NOHUP");
        ASSERT_TRUE(write_file("wwiv.ini", ini));
        std::tie(code, out) = check();
        EXPECT_NE(out.find("FAIL logon event of node 1: runs the lister, but SPAWNOPT[LOGON] is NOHUP, without STDIO"),
                  std::string::npos)
            << out;
    }
    unlink(n.script.c_str());
    // (Windows names are one file in any letter case: there the two cannot both be there.)
    if (!dos() && !kOnWindows) {
        ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\n"));
        std::tie(code, out) = check();
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("FAIL WWIV.INI and wwiv.ini: both are here; the BBS reads wwiv.ini"), std::string::npos)
            << out;
        unlink("WWIV.INI");
    }
    // A tree /INSTALL refuses gets the refusal's reason, not the advice to run /INSTALL.
    make_tree(HostTree::v5_1_or_later, "", "[wwiv]\nLOGON_CMD = OLD.EXE\n");
    std::tie(code, out) = check();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("FAIL logon event: wwiv.ini has no [WWIV] section to set LOGON_CMD in\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("run candlyte-config /INSTALL"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, HostInstall, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

TEST(DosNames, WhatDosCanName) {
    for (const char* ok : {"BBS", "bbs", "CANDLYTE", "WWIV.BRD", "A.B", "DOORS~1", "A-B_C!", "12345678.123"})
        EXPECT_TRUE(platform::valid_dos_name(ok)) << ok;
    for (const char* bad : {"", "candlytebbs", "My BBS", "wwiv.board", "a.b.c", ".", "..", "A.", ".EXT", "A+B",
                            "A;B", "A,B", "A[1]", "123456789"})
        EXPECT_FALSE(platform::valid_dos_name(bad)) << bad;
}

// Which file is the settings file: the name the host opens.
TEST(SettingsFileName, TheNameTheHostOpens) {
    const struct {
        const char* name;
        const char* config;  // CONFIG.DAT's name on the tree
        bool json;           // a config.json: 5.x
        std::vector<const char*> present;
        const char* chosen;
        bool both;
    } cases[] = {
        {"DOS tree, its own file", "CONFIG.DAT", false, {"WWIV.INI"}, "WWIV.INI", false},
        {"DOS tree, both", "CONFIG.DAT", false, {"WWIV.INI", "wwiv.ini"}, "WWIV.INI", true},
        {"DOS tree, neither", "CONFIG.DAT", false, {}, "WWIV.INI", false},
        {"native tree, its own file", "config.dat", false, {"wwiv.ini"}, "wwiv.ini", false},
        {"native tree, both", "config.dat", false, {"WWIV.INI", "wwiv.ini"}, "wwiv.ini", true},
        {"native tree, neither: created in small letters", "config.dat", false, {}, "wwiv.ini", false},
        {"native tree, an upper-case file only", "config.dat", false, {"WWIV.INI"}, "WWIV.INI", false},
        {"5.x DOS-named tree, both", "CONFIG.DAT", true, {"WWIV.INI", "wwiv.ini"}, "wwiv.ini", true},
        {"5.x tree, neither", "CONFIG.DAT", true, {}, "wwiv.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Windows names are one file in any letter case: the two names cannot both be there,
        // and either opens the file.
        if (kOnWindows && c.present.size() > 1) continue;
        TempDir dir;
        ASSERT_TRUE(write_file(c.config, std::string(kHostConfigSize, '\0')));
        if (c.json) {
            ASSERT_TRUE(write_file("config.json", "{}"));
        }
        for (const char* p : c.present) ASSERT_TRUE(write_file(p, "[WWIV]\n"));
        if (kOnWindows) {
            EXPECT_EQ(strcasecmp(settings_file_name().c_str(), c.chosen), 0) << settings_file_name();
        } else {
            EXPECT_EQ(settings_file_name(), c.chosen);
        }
        EXPECT_EQ(both_settings_names(), c.both);
    }
}

// Both names on a native tree: the program's section and LOGON_CMD go into wwiv.ini, the
// other file is not touched.
TEST_P(HostInstall, BothNamesOnANativeTreeUseTheOneTheHostReads) {
    if (dos()) GTEST_SKIP() << "a DOS tree's own file is WWIV.INI";
    SKIP_ON_WINDOWS("its names are one file in any letter case");
    make_tree(HostTree::v4, "", "[WWIV]\nLOGON_CMD = OLD.EXE\n");
    ASSERT_TRUE(write_file("WWIV.INI", "[WWIV]\nLOGON_CMD = OTHER.EXE\n"));
    const StageRun r = install();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read("WWIV.INI"), "[WWIV]\nLOGON_CMD = OTHER.EXE\n");
    EXPECT_EQ(runs(read("wwiv.ini"), Host::v424, 1, event_now()), kLister);
    EXPECT_NE(read("wwiv.ini").find("[Candlyte]"), std::string::npos);

    // A save from the editor goes to the same file.
    HostConfig config;
    ASSERT_TRUE(open_host_config(O_RDONLY, config));
    SettingsSession session;
    ASSERT_TRUE(run_settings_stage(session, config));
    session.working().header_style = 7;
    ASSERT_TRUE(session.save());
    EXPECT_EQ(session.section().path().substr(session.section().path().size() - 8), "wwiv.ini");
    EXPECT_TRUE(session.finish());
    EXPECT_NE(read("wwiv.ini").find("HEADER_STYLE        =7"), std::string::npos);
    EXPECT_EQ(read("WWIV.INI"), "[WWIV]\nLOGON_CMD = OTHER.EXE\n");
}

// A BBS directory reached through a symbolic link: the directory as the sysop reached it
// ($PWD) gives the DOS form when it names the same directory.
TEST(SymlinkedBbsDirectory, TheDirectoryAsReached) {
    SKIP_ON_WINDOWS("it needs a symbolic link to a directory");
    TempDir tmp;
    ASSERT_EQ(mkdir("C", 0777), 0);
    ASSERT_EQ(mkdir("storage", 0777), 0);
    ASSERT_EQ(mkdir("storage/wwivdata", 0777), 0);
    ASSERT_EQ(symlink("../storage/wwivdata", "C/WWIV"), 0);
    const std::string root = platform::current_dir_host();
    EnvVar drive("CANDLYTE_DRIVE_C", (root + "/C").c_str());
    ASSERT_EQ(chdir("C/WWIV"), 0);
    {
        EnvVar pwd("PWD", (root + "/C/WWIV").c_str());
        EXPECT_EQ(platform::current_dir_dos(), "C:\\WWIV");
        ASSERT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
        HostConfig config;
        EXPECT_EQ(find_logon_command("/usr/bin/candlyte-config", config).command, "C:\\WWIV\\CANDLYTE.EXE L");
    }
    {
        // A $PWD that names another directory is not taken.
        EnvVar pwd("PWD", root.c_str());
        EXPECT_EQ(platform::current_dir_dos(), root + "/storage/wwivdata");
    }
    ASSERT_EQ(chdir(root.c_str()), 0);
}

}  // namespace
