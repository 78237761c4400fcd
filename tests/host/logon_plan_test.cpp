// SPDX-License-Identifier: Apache-2.0
// The host's side as pure functions of its files: the tree's directories joined as each host
// joins them, config.json read, and the logon plan made from files held in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/host/logon_plan.h"
#include "driver/host/logon_script.h"

namespace {

TEST(HostPaths, EachHostJoinsItsDirectoriesItsOwnWay) {
    const struct {
        HostTree tree;
        const char* data;
        const char* gfiles;
        const char* user_lst;
        const char* dollar;  // what "$" stands for
    } cases[] = {
        {HostTree::v4, "DATA\\", "GFILES\\", "DATA\\USER.LST", "GFILES"},
        // 4.x glues whatever the text is and drops its last character: as that host does.
        {HostTree::v4, "data", "gfiles", "dataUSER.LST", "gfile"},
        {HostTree::v5_1_or_later, "data", "gfiles", "data\\USER.LST", "gfiles"},
        {HostTree::v5_1_or_later, "data/", "gfiles/", "data/USER.LST", "gfiles"},
        {HostTree::v5_1_or_later, "/srv/bbs/data", "/srv/bbs/gfiles", "/srv/bbs/data/USER.LST", "/srv/bbs/gfiles"},
        {HostTree::v5_0_or_later, "C:\\WWIV\\DATA", "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\USER.LST", "C:\\WWIV\\GFILES"},
        {HostTree::v5_1_or_later, "", "", "USER.LST", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        HostConfig config;
        config.tree = c.tree;
        config.set_text(HostConfig::data_dir_offset, kDataDirWidth, c.data);
        config.set_text(HostConfig::gfiles_dir_offset, HostConfig::gfiles_dir_width, c.gfiles);
        EXPECT_EQ(config.data_file("USER.LST"), c.user_lst);
        EXPECT_EQ(config.gfiles_path(), c.dollar);
    }
}

TEST(HostTreeFacts, TheNodesConfigJsonNames) {
    const struct {
        const char* text;
        int n;
    } cases[] = {
        {"{\"config\": {\"num_instances\": 4}}", 4},
        {"{\n  \"config\" : {\n    \"num_instances\"  :\t12,\n  }\n}", 12},
        {"{\"systemname\": \"num_instances\", \"num_instances\": 2}", 2},  // a value that is the key's text
        {"{\"num_instances\": -3}", 0},
        {"{\"num_instances\": \"4\"}", 0},
        {"{\"num_instances\": 99999999999999}", 0},
        {"{}", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(json_number(c.text, "num_instances"), c.n) << c.text;
}

// ---- the plan, from files in memory ---------------------------------------------------------

constexpr const char* kDos = "C:\\BBS\\CANDLYTE.EXE L";

struct Tree {
    HostTree tree = HostTree::v5_1_or_later;
    std::string event;
    std::string ini;
    int instances = 0;
    bool native = true;
    bool emulator = true;
};

HostFiles files_of(const Tree& t) {
    HostFiles f;
    f.tree = t.tree;
    f.facts.config_json = t.tree == HostTree::v5_1_or_later;
    f.facts.instances = t.instances;
    f.facts.config_size = t.tree == HostTree::v4 ? 5660 : 6228;
    f.event = t.event;
    f.ini_path = f.ini_name = t.tree == HostTree::v4 ? "WWIV.INI" : "wwiv.ini";
    f.ini_here = f.ini_read = true;
    f.ini = parse_host_ini(t.ini);
    f.bbs_dir = "/srv/bbs";
    f.bbs_dos = "C:\\BBS";
    return f;
}

LogonPlan plan_of(const Tree& t) {
    InstallSetting s;
    s.lister.command = kDos;
    s.native_host = t.native;
    if (t.emulator)
        s.emulator.found = Emulator{Emulator::Kind::dosbox, "/usr/bin/dosbox"};
    else
        s.emulator.refusal = "No DOS emulator.";
    return plan_logon(files_of(t), s);
}

std::string edited(const Tree& t, const LogonAnswers& a = {}) {
    const LogonPlan plan = plan_of(t);
    const HostIni ini = parse_host_ini(t.ini);
    const std::optional<HostKeyEdit> e = settings_edit(ini, plan, a);
    return e ? edited_host_ini(ini, *e) : std::string("(no edit)");
}

const std::string kScript = "/srv/bbs/candlyte-logon.sh %1";

// What a native 5.x host is given, line by line, and what the nodes that keep another
// command keep.
TEST(LogonPlan, WhatANativeHostsSettingsFileGets) {
    const struct {
        const char* name;
        std::string before;
        LogonAnswers answers;
        std::string after;
    } cases[] = {
        {"nothing there: both keys after [WWIV]'s last key", "[WWIV]\nA=1\n;LOGON_CMD=\n[X]\n", {},
         "[WWIV]\nA=1\nLOGON_CMD              = " + kScript + "\nSPAWNOPT[LOGON]        = STDIO\n;LOGON_CMD=\n[X]\n"},
        {"a command replaced, STDIO added to the spawn options", "[WWIV]\nLOGON_CMD = OLD\nSPAWNOPT[LOGON] = NOHUP\n", {},
         "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON] = NOHUP,STDIO\n"},
        // A line the sysop's comment carries on over keeps it: ours goes after.
        {"after the lines that carry on a comment", "[WWIV]\nLOGON_CMD = OLD ; the door\n    ; it needs %1\nX=1\n", {},
         "[WWIV]\nLOGON_CMD = " + kScript + " ; the door\n    ; it needs %1\nSPAWNOPT[LOGON]        = STDIO\nX=1\n"},
        {"spawn options that hold STDIO stay", "[WWIV]\nLOGON_CMD = OLD\nSPAWNOPT[LOGON] = STDIO,NOHUP\n", {},
         "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON] = STDIO,NOHUP\n"},
        {"spawn options answered No stay", "[WWIV]\nLOGON_CMD = OLD\nSPAWNOPT[LOGON] = NOHUP\n", {{}, {}, {"NOHUP"}},
         "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON] = NOHUP\n"},
        // Node 2 keeps its own command and the [WWIV] options it read: its section gets them.
        {"a node that keeps its command keeps its spawn options",
         "[WWIV]\nLOGON_CMD = OLD\n[WWIV-2]\nLOGON_CMD = MINE\n", {{"MINE"}, {}, {}},
         "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON]        = STDIO\n[WWIV-2]\nLOGON_CMD = MINE\n"
         "SPAWNOPT[LOGON]        = \n"},
        // [WWIV]'s options are read by node 2, which keeps its command: the lister's nodes get
        // lines of their own, and node 2 its old options in its own section.
        {"shared spawn options are not changed under a node that keeps its command",
         "[WWIV]\nSPAWNOPT[LOGON] = NOHUP\n[WWIV-1]\nLOGON_CMD = OLD\n[WWIV-2]\nLOGON_CMD = MINE\n", {{"MINE"}, {}, {}},
         "[WWIV]\nSPAWNOPT[LOGON] = NOHUP\nLOGON_CMD              = " + kScript +
             "\nSPAWNOPT[LOGON]        = STDIO\n[WWIV-1]\nLOGON_CMD = " + kScript +
             "\nSPAWNOPT[LOGON]        = STDIO\n[WWIV-2]\nLOGON_CMD = MINE\nSPAWNOPT[LOGON]        = NOHUP\n"},
        // The DOS command an earlier version wrote is ours, replaced unasked.
        {"our DOS command from before", "[WWIV]\nLOGON_CMD = c:\\bbs\\candlyte.exe l\n", {{"c:\\bbs\\candlyte.exe l"}, {}, {}},
         "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON]        = STDIO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.ini = c.before;
        EXPECT_EQ(edited(t, c.answers), c.after);
    }
}

TEST(LogonPlan, QuestionsRefusalsAndTheNodesShown) {
    // 4.x: CONFIG.DAT's event where a node falls back on it, then each LOGON_CMD value.
    Tree v4{HostTree::v4, "OLD.EXE", "[WWIV]\nX=1\n[WWIV-1]\nLOGON_CMD = N1.EXE\n[WWIV-2]\nLOGON_CMD = N1.EXE\n"};
    LogonPlan p = plan_of(v4);
    EXPECT_EQ(p.refusal, "");
    EXPECT_FALSE(p.native);
    ASSERT_EQ(p.questions.size(), 2u);
    EXPECT_EQ(p.questions[0].kind, LogonQuestion::Kind::config_event);
    EXPECT_EQ(p.questions[1].shown, "N1.EXE");
    EXPECT_EQ(p.questions[1].sections, (std::vector<std::string>{"WWIV-1", "WWIV-2"}));
    EXPECT_EQ(p.now.size(), 3u);  // the nodes without a section, 1 and 2

    // 5.x with config.json's nodes: one entry each, none running anything yet.
    Tree v5{HostTree::v5_1_or_later, "", "[WWIV]\nX=1\n", 3};
    p = plan_of(v5);
    ASSERT_EQ(p.now.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.now[i].node, static_cast<int>(i) + 1);
        EXPECT_EQ(p.now[i].runs, "");
        EXPECT_FALSE(p.now[i].lister);
    }
    EXPECT_EQ(p.logon_cmd, kScript);
    EXPECT_TRUE(p.needs_stdio);
    EXPECT_FALSE(p.installed());

    // Installed but for STDIO: the lister runs hidden, and the options are asked about.
    v5.ini = "[WWIV]\nLOGON_CMD = " + kScript + "\nSPAWNOPT[LOGON] = NOHUP\n";
    p = plan_of(v5);
    EXPECT_TRUE(p.now[0].hidden);
    const std::vector<LogonQuestion> spawn = spawn_questions(parse_host_ini(v5.ini), p, {});
    ASSERT_EQ(spawn.size(), 1u);
    EXPECT_EQ(spawn[0].shown, "NOHUP");
    EXPECT_EQ(shortfall_lines(p.now, p),
              "\nThe lister is not shown to the callers of every node: SPAWNOPT[LOGON] is NOHUP, without STDIO.\n");

    // No emulator: refused before anything; on Windows (not native) the DOS command instead.
    v5.emulator = false;
    EXPECT_EQ(plan_of(v5).refusal, "\nNo DOS emulator.");
    v5.native = false;
    p = plan_of(v5);
    EXPECT_EQ(p.refusal, "");
    EXPECT_EQ(p.logon_cmd, kDos);
    EXPECT_FALSE(p.needs_stdio);

    // A 5.x settings file without [WWIV] cannot be given LOGON_CMD.
    EXPECT_NE(plan_of(Tree{HostTree::v5_1_or_later, "", "[wwiv]\nX=1\n"}).refusal.find("no [WWIV] section"),
              std::string::npos);
}

TEST(LogonScript, WhatTheScriptRunsAndWhatItRefuses) {
    LogonScriptPlan p;
    p.emulator = {Emulator::Kind::dosbox, "/opt/dos box/dosbox"};
    p.bbs_host = "/srv/it's bbs";
    p.bbs_dos = "C:\\";
    p.lister_dos = "C:\\CANDLYTE.EXE";
    p.time_limit = 12;
    LogonScript s = logon_script(p);
    // Without a mapping C: stands for nothing: said, not guessed.
    EXPECT_EQ(s.text, "");
    EXPECT_NE(s.refusal.find("Drive C: has no directory"), std::string::npos) << s.refusal;

    // Our script is known by its marker, and what it was written with is read back.
    p.emulator.kind = Emulator::Kind::dosemu;
    p.bbs_dos = "C:\\BBS";
    p.lister_dos = "C:\\BBS\\TOOLS\\CANDLYTE.EXE";
    s = logon_script(p);
    ASSERT_EQ(s.refusal, "");
    EXPECT_TRUE(is_our_logon_script(s.text));
    EXPECT_FALSE(is_our_logon_script("#!/bin/sh\nexec dosbox\n"));
    EXPECT_NE(s.text.find("-dumb -K '/srv/it'\\''s bbs' -E 'TOOLS\\CANDLYTE.EXE L'"), std::string::npos) << s.text;
    const ScriptChoices c = script_choices(s.text);
    EXPECT_EQ(c.emulator, "/opt/dos box/dosbox");
    EXPECT_EQ(c.time_limit, 12);
    // dosemu2 starts in the BBS directory: a lister outside it cannot be named.
    p.lister_dos = "D:\\CANDLYTE.EXE";
    EXPECT_NE(logon_script(p).refusal.find("dosemu2 starts the lister in the BBS directory"), std::string::npos);

    // What the host's bash would take apart in LOGON_CMD.
    for (const char* bad : {"/srv/my bbs", "/srv/a;b", "/srv/100%", "/srv/$HOME", "/srv/a'b", "/srv/a\tb", "/srv/a*",
                            "/srv/a{b,c}"})
        EXPECT_NE(unsafe_in_logon_cmd(bad), "") << bad;
    // Inside a word that begins with "/", bash takes these as they are.
    for (const char* good : {"/srv/bbs-1/wwiv_5.x/candlyte-logon.sh", "/srv/x,y", "/srv/r#1", "/srv/a~b", "/srv/a!b"})
        EXPECT_EQ(unsafe_in_logon_cmd(good), "") << good;
}

}  // namespace
