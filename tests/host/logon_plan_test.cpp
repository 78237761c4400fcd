// SPDX-License-Identifier: Apache-2.0
// The host's side as pure functions of its files: the tree's directories joined as each host
// joins them, config.json read, and the logon plan made from files held in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/host/logon_plan.h"
#include "driver/host/emulator.h"
#include "driver/host/logon_chain.h"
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
    // A host on Windows: CreateProcess and a batch file, the BBS directory as named there.
    bool windows = false;
    std::string bbs_dir = "C:\\BBS DATA\\WWIV", bbs_short = "C:\\BBSDAT~1\\WWIV";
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
    if (t.windows) {
        f.shell = LogonShell::cmd;
        f.bbs_dir = t.bbs_dir;
        f.bbs_short = t.bbs_short;
    }
    return f;
}

// `script`: the text of a logon script of ours already there.
LogonPlan plan_of(const Tree& t, const std::string& script = {}) {
    InstallSetting s;
    s.lister.command = kDos;
    s.native_host = t.native;
    if (t.emulator)
        s.emulator.found = Emulator{Emulator::Kind::dosbox, t.windows ? "C:\\DOSBox\\dosbox.exe" : "/usr/bin/dosbox"};
    else
        s.emulator.refusal = "No DOS emulator.";
    if (t.windows) {
        s.shell = LogonShell::cmd;
        s.view.roots = {{'C', "C:\\"}};  // the system's own drive, as Windows has it
    }
    HostFiles f = files_of(t);
    f.script_here = f.script_ours = !script.empty();
    f.script_text = script;
    return plan_logon(f, s);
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

// Nine chains taken, but only one still run by a line: a new command kept takes the number of
// the first that no line runs any more, and the one still run stays.
TEST(LogonPlan, AChainNoLineRunsMakesRoomForANewOne) {
    Tree t;
    t.ini = "[WWIV]\nLOGON_CMD = OLD\n";
    std::vector<std::string> refused;
    LogonAnswers nine;
    for (int i = 1; i <= kMaxChains; ++i) nine.chain.push_back("door" + std::to_string(i) + ".sh %N");
    const LogonPlan full = with_answers(plan_of(t), nine, refused);
    ASSERT_TRUE(refused.empty());
    ASSERT_EQ(full.script_chains.size(), 9u);
    // Our script as it was written then: what matters here is its chain cases.
    std::string script = std::string("#!/bin/bash\n") + kLogonScriptMarker + "\n";
    for (const KeptCommand& k : full.script_chains) script += script_chain_case(k);
    ASSERT_EQ(parse_script_chains(script).size(), 9u);
    t.ini = "[WWIV]\nLOGON_CMD = " + chain_script_command(full.script_run, full.script_chains[2]) +
            "\n[WWIV-2]\nLOGON_CMD = NEW.SH %N\n";
    const LogonPlan again = with_answers(plan_of(t, script), LogonAnswers{{}, {"NEW.SH %N"}, {}}, refused);
    EXPECT_TRUE(refused.empty()) << (refused.empty() ? "" : refused.front());
    int fresh = 0, kept_three = 0;
    for (const KeptCommand& k : again.script_chains) {
        if (k.command == "NEW.SH %N") fresh = k.number;
        if (k.command == "door3.sh %N") kept_three = k.number;
    }
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(kept_three, 3);
    EXPECT_EQ(again.script_chains.size(), 9u);

    // One of the BBS's own scripts can only be run by the BBS: it stays as it is, said.
    refused.clear();
    const LogonPlan basic = with_answers(plan_of(t), LogonAnswers{{}, {"@basic:hello.bas"}, {}}, refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("cannot keep @basic:hello.bas: the BBS runs a command starting with @ itself"),
              std::string::npos)
        << refused[0];
    EXPECT_TRUE(basic.script_chains.empty());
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

// ---- a 5.x host on Windows: CreateProcess starts a batch file of ours ------------------------

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at) + " <no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// What the batch file runs: DOSBox's command line with the drives mounted by Windows paths
// that both ways Windows programs split their arguments read alike, the lister's output
// caught in a file of the run's own directory and typed; and what it refuses.
TEST(LogonBatch, WhatTheBatchRunsAndWhatItRefuses) {
    LogonScriptPlan p;
    p.shell = LogonShell::cmd;
    p.emulator = {Emulator::Kind::dosbox, "C:/Program Files/DOSBox 100%/dosbox.exe"};
    p.bbs_host = "C:\\BBS DATA\\WWIV";
    p.bbs_dos = "C:\\BBSDAT~1\\WWIV";
    p.view.roots = {{'C', "C:\\"}, {'D', "D:\\dos games"}};
    const struct {
        const char* name;
        const char* lister;
        const char* emulator;  // "" as above
        std::vector<std::string> lines;
    } cases[] = {
        {"the lister in the BBS directory", "C:\\BBSDAT~1\\WWIV\\CANDLYTE.EXE", "",
         {"@ECHO OFF", "SET \"emulator=C:\\Program Files\\DOSBox 100%%\\dosbox.exe\"", "CD /D \"C:\\BBS DATA\\WWIV\"",
          ">\"%work%\\RUN.BAT\" ECHO @ECHO OFF", ">>\"%work%\\RUN.BAT\" ECHO C:", ">>\"%work%\\RUN.BAT\" ECHO CD \\BBSDAT~1\\WWIV",
          ">>\"%work%\\RUN.BAT\" ECHO C:\\BBSDAT~1\\WWIV\\CANDLYTE.EXE L ^>T:\\OUT.TXT",
          // A root's backslash is followed by a blank: it must not escape the closing quote.
          "\"%emulator%\" -conf \"%work%\\dosbox.conf\" -noconsole -c \"mount c C:\\ \" -c \"mount t \\\"%work%\\\"\" "
          "-c \"call T:\\RUN.BAT\" -c exit <NUL >NUL 2>&1",
          "IF EXIST \"%work%\\OUT.TXT\" TYPE \"%work%\\OUT.TXT\"", "RD /S /Q \"%work%\""}},
        // A directory with a blank goes in DOSBox's own quotes; a batch emulator is CALLed,
        // or control would not come back to type the output.
        {"the lister on another drive, a batch emulator", "D:\\CANDLYTE.EXE", "C:\\TOOLS\\EMU.BAT",
         {"CALL \"%emulator%\" -conf \"%work%\\dosbox.conf\" -noconsole -c \"mount c C:\\ \" -c \"mount d "
          "\\\"D:\\dos games\\\"\" -c \"mount t \\\"%work%\\\"\" -c \"call T:\\RUN.BAT\" -c exit <NUL >NUL 2>&1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogonScriptPlan q = p;
        q.lister_dos = c.lister;
        if (*c.emulator != '\0') q.emulator.path = c.emulator;
        const LogonScript s = logon_script(q);
        ASSERT_EQ(s.refusal, "");
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(s.text, l)) << l << "\n" << s.text;
        for (const std::string& l : lines_of(s.text)) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos) << l;
        EXPECT_TRUE(is_our_logon_script(s.text));
        const ScriptChoices choices = script_choices(s.text);
        EXPECT_EQ(choices.emulator, *c.emulator != '\0' ? c.emulator : "C:\\Program Files\\DOSBox 100%\\dosbox.exe");
        EXPECT_EQ(choices.time_limit, 0);
    }
    // DOSBox keeps Z: for itself; a drive that is nowhere cannot be mounted.
    for (const char* lister : {"Z:\\CANDLYTE.EXE", "Q:\\CANDLYTE.EXE"}) {
        LogonScriptPlan q = p;
        q.lister_dos = lister;
        const LogonScript s = logon_script(q);
        EXPECT_EQ(s.text, "");
        EXPECT_NE(s.refusal.find(lister[0] == 'Z' ? "DOSBox keeps drive Z:" : "Drive Q: is no drive of this system"),
                  std::string::npos)
            << s.refusal;
    }
    // What CreateProcess would split, or cmd read, in the batch file's path.
    for (const char* bad : {"C:\\My BBS\\x.bat", "C:\\R&D\\x.bat", "C:\\a,b\\x.bat", "C:\\a=b\\x.bat", "C:\\100%\\x.bat",
                            "C:\\a^b\\x.bat", "C:\\a;b\\x.bat"})
        EXPECT_NE(unsafe_in_logon_cmd(bad, LogonShell::cmd), "") << bad;
    for (const char* good : {"C:\\BBSDAT~1\\WWIV\\candlyte-logon.bat", "C:\\bbs(old)\\x.bat", "C:\\it's\\x.bat", "\\\\srv\\bbs\\x.bat"})
        EXPECT_EQ(unsafe_in_logon_cmd(good, LogonShell::cmd), "") << good;
}

// A kept command in the batch file: CALLed with each code the argument that brings its
// value, a literal % kept through CALL's second expansion, read back as it was written.
TEST(LogonBatch, AKeptCommandIsCalledWithTheValuesTheHostHandsOver) {
    const std::vector<KeptCommand> kept = {{1, "C:\\DOORS\\BULL.EXE %1 %n 100%% done"}, {3, "mine.bat \"%U\" > x.log"}};
    LogonScriptPlan p;
    p.shell = LogonShell::cmd;
    p.emulator = {Emulator::Kind::dosbox, "C:\\DOSBox\\dosbox.exe"};
    p.bbs_host = p.bbs_dos = "C:\\BBS";
    p.lister_dos = "C:\\BBS\\CANDLYTE.EXE";
    p.view.roots = {{'C', "C:\\"}};
    p.chains = kept;
    const LogonScript s = logon_script(p);
    ASSERT_EQ(s.refusal, "");
    for (const char* l : {"IF \"%~1\"==\"1\" GOTO kept1", "IF \"%~1\"==\"3\" GOTO kept3", "GOTO lister", ":kept1",
                          "REM kept 1 [C:\\DOORS\\BULL.EXE %%1 %%n 100%%%% done]", "CALL C:\\DOORS\\BULL.EXE %~2 %~3 100%%%% done",
                          "CALL mine.bat \"%~2\" > x.log", ":back", ":lister"})
        EXPECT_TRUE(has_line(s.text, l)) << l << "\n" << s.text;
    // The dispatch comes before the lister, the kept commands go back to the BBS directory.
    EXPECT_LT(s.text.find(":kept3"), s.text.find(":back\r\nCD /D \"C:\\BBS\"\r\n:lister"));
    const std::vector<KeptCommand> back = parse_script_chains(s.text);
    ASSERT_EQ(back.size(), kept.size()) << s.text;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(back[i].number, kept[i].number);
        EXPECT_EQ(back[i].command, kept[i].command);
    }
    // The host's codes reach it double-quoted: cmd splits at blanks, and a name has them.
    EXPECT_EQ(chain_script_command("C:\\BBS\\candlyte-logon.bat", kept[0], true), "C:\\BBS\\candlyte-logon.bat 1 \"%1\" \"%N\"");
    EXPECT_EQ(batch_keep_fault(kept[0].command), "");
    EXPECT_NE(batch_keep_fault("x %1 %2 %3 %4 %5 %6 %7 %8 %9"), "");
    EXPECT_NE(batch_keep_fault("echo a^"), "");
    EXPECT_EQ(batch_keep_fault("echo a^^"), "");
}

// The settings file of a 5.x host on Windows, what the host's command line can come to, and
// what is refused before anything is written.
TEST(LogonBatch, WhatAWindowsHostIsGivenAndRefused) {
    Tree t;
    t.windows = true;
    t.ini = "[WWIV]\nLOGON_CMD = C:\\DOORS\\BULL.EXE %1\n";
    LogonPlan p = plan_of(t);
    ASSERT_EQ(p.refusal, "");
    // The long path has a blank: the command names the batch by its short path.
    EXPECT_EQ(p.script_path, "C:\\BBS DATA\\WWIV\\candlyte-logon.bat");
    EXPECT_EQ(p.logon_cmd, "C:\\BBSDAT~1\\WWIV\\candlyte-logon.bat %1");
    EXPECT_EQ(p.time_limit, 0);
    EXPECT_TRUE(is_our_logon_script(p.script_text));
    EXPECT_EQ(edited(t), "[WWIV]\nLOGON_CMD = C:\\BBSDAT~1\\WWIV\\candlyte-logon.bat %1\nSPAWNOPT[LOGON]        = STDIO\n");
    // K: the chain's command on LOGON_CMD, its codes handed over in quotes.
    std::vector<std::string> refused;
    const LogonAnswers keep{{}, {"C:\\DOORS\\BULL.EXE %1"}, {}};
    const LogonPlan chained = with_answers(p, keep, refused);
    EXPECT_TRUE(refused.empty());
    const std::optional<HostKeyEdit> e = settings_edit(parse_host_ini(t.ini), chained, keep);
    ASSERT_TRUE(e);
    EXPECT_EQ(edited_host_ini(parse_host_ini(t.ini), *e),
              "[WWIV]\nLOGON_CMD = C:\\BBSDAT~1\\WWIV\\candlyte-logon.bat 1 \"%1\"\nSPAWNOPT[LOGON]        = STDIO\n");
    // A BBS at a drive's root: the batch's name follows the root's own backslash.
    Tree root = t;
    root.bbs_dir = root.bbs_short = "D:\\";
    EXPECT_EQ(plan_of(root).script_path, "D:\\candlyte-logon.bat");
    EXPECT_EQ(plan_of(root).logon_cmd, "D:\\candlyte-logon.bat %1");
    // Read back in other letters, it is ours: Windows's names are.
    t.ini = "[WWIV]\nLOGON_CMD = c:\\bbsdat~1\\wwiv\\CANDLYTE-LOGON.BAT %1\nSPAWNOPT[LOGON] = STDIO\n";
    EXPECT_TRUE(plan_of(t).now.front().lister);
    // A command with more codes than a batch takes stays as it is, said.
    refused.clear();
    with_answers(p, LogonAnswers{{}, {"X.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9"}, {}}, refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("more than 8 % codes"), std::string::npos) << refused[0];

    // The host's buffer: the command line with the chain file's path put in.
    EXPECT_EQ(expanded_length("C:\\BBS\\candlyte-logon.bat %1", "C:\\BBS", 4),
              std::string("C:\\BBS\\candlyte-logon.bat C:\\BBS\\e\\4\\temp\\chain.txt").size());
    const struct {
        const char* name;
        std::string dir, short_dir;
        const char* says;
    } refusals[] = {
        {"a blank and no short path", "C:\\BBS DATA", "C:\\BBS DATA", "at a blank in it, and it has no short (8.3) path"},
        {"cmd's operator in the short path", "C:\\R&D BBS", "C:\\R&DBBS~1", "at the \"&\" in it"},
        {"beyond the host's buffer", "C:\\" + std::string(120, 'b'), "C:\\" + std::string(120, 'b'),
         "characters once the BBS puts in the path of its chain file; it starts at most 260"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        Tree bad = t;
        bad.bbs_dir = r.dir;
        bad.bbs_short = r.short_dir;
        EXPECT_NE(plan_of(bad).refusal.find(r.says), std::string::npos) << plan_of(bad).refusal;
    }
    // DOSBox gives no key, and nothing ends it: said so, without a number of seconds.
    EXPECT_NE(waiting_lister_fault(p, true).find("however long that takes"), std::string::npos);
    EXPECT_EQ(waiting_lister_fault(p, false), "");
    // Windows has nowhere to look for an emulator: only the one given.
    const EmulatorChoice none = find_emulator("", LogonShell::cmd);
    EXPECT_FALSE(none.found);
    EXPECT_NE(none.refusal.find("--emulator C:\\path\\to\\dosbox.exe"), std::string::npos) << none.refusal;
}

}  // namespace
