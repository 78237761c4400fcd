// SPDX-License-Identifier: Apache-2.0
// Chains, the install record, the removal plan and the emulator's own drive map, as pure
// functions of their texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/host/emulator_drives.h"
#include "driver/host/install_record.h"
#include "driver/host/logon_chain.h"
#include "driver/host/logon_script.h"
#include "driver/host/removal.h"

namespace {

// Pins down, as exact text, how a logon command that was there before is carried through a
// numbered chain, recorded when it is replaced, and put back on removal, and which drives the
// DOSBox and dosemu2 configurations yield. Each test builds its inputs from literals in memory,
// calls the functions, and compares strings or list entries, so the tests share no state and can
// run in any order. Written text is mostly checked by parsing it back: batch, script and record
// must each return what went in. The removal test feeds its plan into the ini editor, so plan and
// edit are checked together.
TEST(LogonChain, TheCodesAKeptCommandUsesReachItThroughItsChainsCommand) {
    const struct {
        const char* command;
        // Codes are listed in order of first use, upper-cased and without repeats: "%n %U %N
        // 100%%" gives "NU", because %N repeats %n and a doubled percent is no code. A percent
        // before a space or at the end of the text gives none either.
        const char* codes;
        const char* batch;   // from C:\BBS
        // The script takes the codes in the order of the codes string, each in single quotes, so
        // "%3 %1" stays '%3' '%1' where the batch needs %1 %2 %3. U is expected to come out as
        // '%C'.
        const char* script;  // from /srv/bbs/candlyte-logon.sh, chain 2
    } cases[] = {
        {"DOOR.EXE", "", "C:\\BBS\\CANDLY2.BAT", "/srv/bbs/candlyte-logon.sh 2"},
        {"DOOR.EXE %1", "1", "C:\\BBS\\CANDLY2.BAT %1", "/srv/bbs/candlyte-logon.sh 2 '%1'"},
        // DOS hands a batch its arguments by place: every one up to the highest used.
        {"DOOR.EXE %3 %1", "31", "C:\\BBS\\CANDLY2.BAT %1 %2 %3", "/srv/bbs/candlyte-logon.sh 2 '%3' '%1'"},
        {"door.sh %n %U %N 100%%", "NU", "C:\\BBS\\CANDLY2.BAT", "/srv/bbs/candlyte-logon.sh 2 '%N' '%C'"},
        {"odd % end%", "", "C:\\BBS\\CANDLY2.BAT", "/srv/bbs/candlyte-logon.sh 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const KeptCommand k{2, c.command};
        EXPECT_EQ(logon_codes(c.command), c.codes);
        EXPECT_EQ(chain_batch_command("C:\\BBS", k), c.batch);
        EXPECT_EQ(chain_script_command("/srv/bbs/candlyte-logon.sh", k), c.script);
    }
}

TEST(LogonChain, EachChainReadsBackWhatWasWritten) {
    // The second and third commands hold quotes, &&, a redirection and a semicolon, which a shell
    // would act on if they were stored unescaped. The numbers skip from 2 to 9, so a reader that
    // merely counted chains would fail.
    const std::vector<KeptCommand> kept = {
        {1, "C:\\DOORS\\BULL.BAT %1"}, {2, "/srv/bbs/it's mine.sh %N \"%U\" && echo done > /tmp/x"}, {9, "a; b"}};
    // A batch of ours CALLs the command, then the lister in the BBS directory, in CR LF.
    const std::string batch = chain_batch_text(kept[0], "C:\\BBS", "C:\\BBS\\CANDLYTE.EXE L");
    // CALL matters because a batch that starts another batch without it never gets control back,
    // and the lister after it would not run. C: comes before CD because CD alone does not switch
    // the current drive in DOS.
    EXPECT_NE(batch.find("\r\nCALL C:\\DOORS\\BULL.BAT %1\r\nC:\r\nCD \\BBS\r\nC:\\BBS\\CANDLYTE.EXE L\r\n"),
              std::string::npos)
        << batch;
    const std::optional<KeptCommand> read = parse_chain_batch(batch, 1);
    // Stops the test here on an empty result, since the next line dereferences it.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->command, kept[0].command);
    EXPECT_FALSE(parse_chain_batch("@ECHO OFF\r\nCALL MINE.BAT\r\n", 1));  // not ours

    LogonScriptPlan p;
    p.emulator = {Emulator::Kind::dosemu, "/usr/bin/dosemu"};
    p.bbs_host = "/srv/bbs";
    p.bbs_dos = "C:\\BBS";
    p.lister_dos = "C:\\BBS\\CANDLYTE.EXE";
    p.chains = kept;
    const LogonScript script = logon_script(p);
    ASSERT_EQ(script.refusal, "");
    const std::vector<KeptCommand> back = parse_script_chains(script.text);
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(back.size(), kept.size()) << script.text;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(back[i].number, kept[i].number);
        EXPECT_EQ(back[i].command, kept[i].command);
    }
}

TEST(InstallRecord, WhatWasReplacedIsKeptOnceAndReadBack) {
    const HostIni before = parse_host_ini("[WWIV]\nLOGON_CMD = DOOR.BAT\t; the door\n[WWIV-2]\nLOGON_CMD = MINE\n");
    HostKeyEdit edit;
    // The leading numbers are zero-based lines of the ini above: 1 is the LOGON_CMD under [WWIV],
    // 3 the one under [WWIV-2].
    edit.sets = {{1, "LOGON_CMD", "/x/candlyte-logon.sh %1"}, {3, "LOGON_CMD", "/x/candlyte-logon.sh %1"}};
    edit.adds = {{1, "SPAWNOPT[LOGON]", "STDIO"}};
    InstallRecord r;
    // MINE is ours (written before): only what was written changes; there is nothing to keep.
    record_edit(r, before, edit, HostReader::v5, [](const std::string& v) { return v == "MINE"; });
    // The event's whole field, with what a longer event left after its terminator.
    const std::string field = std::string("OLD.EXE %1\0OOR.BAT\0", 19) + std::string(32, '\0');
    // The field is 51 bytes: 19 from the literal, whose length is given because construction would
    // otherwise stop at the first NUL, and 32 of padding. The false says that the command being
    // replaced is not ours, so it has to be kept.
    record_event(r, "OLD.EXE %1", "C:\\BBS\\CANDLYTE.EXE L", false, field);
    const InstallRecord back = parse_record(record_text(r));
    ASSERT_EQ(back.entries.size(), 3u) << record_text(r);
    EXPECT_EQ(back.entries[0].kind, RecordEntry::Kind::line_set);
    EXPECT_EQ(back.entries[0].section, "WWIV");
    EXPECT_EQ(back.entries[0].original, "LOGON_CMD = DOOR.BAT\t; the door");  // the whole line, tabs and all
    EXPECT_EQ(back.entries[1].kind, RecordEntry::Kind::line_added);
    EXPECT_EQ(back.entries[1].key, "SPAWNOPT[LOGON]");
    EXPECT_EQ(back.entries[2].kind, RecordEntry::Kind::event);
    EXPECT_EQ(back.entries[2].original, "OLD.EXE %1");
    EXPECT_EQ(back.entries[2].field, field) << "every byte, read back";
    // A second /INSTALL over ours keeps what the first replaced.
    InstallRecord again = back;
    // The true marks the replaced command as ours. The row of x's would show up in the entry if
    // this call overwrote the field saved first.
    record_event(again, "C:\\BBS\\CANDLYTE.EXE L", "C:\\BBS\\CANDLY1.BAT", true, std::string(51, 'x'));
    EXPECT_EQ(again.entries[2].original, "OLD.EXE %1");
    EXPECT_EQ(again.entries[2].field, field);
    // Only the written side moves on, so the entry pairs the first original with the latest
    // replacement.
    EXPECT_EQ(again.entries[2].written, "C:\\BBS\\CANDLY1.BAT");
}

TEST(Removal, WhatGoesBackAndWhatIsAskedAbout) {
    HostFiles f;
    f.tree = HostTree::v5_1_or_later;
    f.ini_read = f.ini_here = true;
    f.ini_name = "wwiv.ini";
    const std::string ours = "/x/candlyte-logon.sh %1";
    f.ini = parse_host_ini("[WWIV]\nLOGON_CMD = " + ours + " ; was the door\nSPAWNOPT[LOGON] = STDIO\n[WWIV-2]\n"
                           "LOGON_CMD = CHANGED.SH\n[WWIV-3]\nLOGON_CMD = " + ours + "\n");
    // Each entry gives kind, section, key, the value written, the original line and the event
    // field. The written value is what the ini's present value is held against.
    f.record.entries = {
        {RecordEntry::Kind::line_set, "WWIV", "LOGON_CMD", ours, "LOGON_CMD = DOOR.BAT ; was the door", {}},
        {RecordEntry::Kind::line_added, "WWIV", "SPAWNOPT[LOGON]", "STDIO", "", {}},
        {RecordEntry::Kind::line_set, "WWIV-2", "LOGON_CMD", ours, "LOGON_CMD = N2.SH", {}},
        {RecordEntry::Kind::line_added, "WWIV-4", "LOGON_CMD", ours, "", {}},  // gone since: nothing to do
        // The same line twice (a record edited by hand): the first stands for it.
        {RecordEntry::Kind::line_set, "WWIV", "LOGON_CMD", ours, "LOGON_CMD = JUNK", {}},
    };
    LogonPlan plan;
    plan.tree = f.tree;
    plan.native = true;
    plan.logon_cmd = ours;
    plan.dos_command = "C:\\BBS\\CANDLYTE.EXE L";
    const RemovalPlan r = plan_removal(f, plan);
    // Five entries give three steps, since the WWIV-4 line is gone and the repeated WWIV line is
    // dropped. The fourth step comes from the ini itself, where WWIV-3 holds our command without
    // an entry.
    ASSERT_EQ(r.steps.size(), 4u);
    // The trailing "; was the door" is not part of the value, so the line still counts as
    // unchanged.
    EXPECT_FALSE(r.steps[0].changed_since);
    EXPECT_TRUE(r.steps[1].remove);
    EXPECT_TRUE(r.steps[2].changed_since);  // the sysop changed node 2's since
    EXPECT_EQ(r.steps[2].now, "CHANGED.SH");
    EXPECT_TRUE(r.steps[3].unrecorded);  // node 3's is ours, and nothing says what it was
    EXPECT_EQ(r.steps[3].section, "WWIV-3");
    // Put back, the lines are as they were; the rest of the file stays.
    const std::vector<RemovalStep> doing = {r.steps[0], r.steps[1], r.steps[3]};
    // Step 2 was left out, so CHANGED.SH survives. With no original known, the WWIV-3 line is
    // deleted, but its section header stays.
    EXPECT_EQ(edited_host_ini(f.ini, removal_edit(f.ini, f.tree, doing)),
              "[WWIV]\nLOGON_CMD = DOOR.BAT ; was the door\n[WWIV-2]\nLOGON_CMD = CHANGED.SH\n[WWIV-3]\n");

    // Without a record, a chain of ours still says what it keeps: that goes back.
    plan.script_run = "/x/candlyte-logon.sh";
    plan.script_chains = {{2, "MINE.SH %N"}};
    f.record.entries.clear();
    // The ini value becomes the script path followed by 2 '%N', and that 2 is what leads back to
    // MINE.SH %N in the plan's chains.
    f.ini = parse_host_ini("[WWIV]\nLOGON_CMD = " + chain_script_command(plan.script_run, plan.script_chains[0]) +
                           " ; mine\n");
    const RemovalPlan bare = plan_removal(f, plan);
    ASSERT_EQ(bare.steps.size(), 1u);
    EXPECT_TRUE(bare.steps[0].unrecorded);
    // Unlike WWIV-3 above, the old command is known from the chain, so the line is rewritten and
    // not deleted.
    EXPECT_FALSE(bare.steps[0].remove);
    // No whole line was recorded here, so only the value is replaced and the "; mine" comment
    // stays in place.
    EXPECT_EQ(edited_host_ini(f.ini, removal_edit(f.ini, f.tree, bare.steps)), "[WWIV]\nLOGON_CMD = MINE.SH %N ; mine\n");
}

// Answers for the file system, so that no case depends on the disk of the machine running the
// tests. /srv/other is deliberately not among the directories it knows.
bool test_dir(const std::string& p) { return p == "/srv/dos" || p == "/home/sysop/dos games" || p == "/home/sysop/.dosemu/drive_c"; }

TEST(EmulatorDrives, WhatTheSysopsEmulatorMountsWhereItIsLiteral) {
    const struct {
        const char* name;
        // In order: the home directory, the BBS directory's DOSBox file if there is one, the
        // user's DOSBox files, dosemu2's settings files and its autoexec files. A BBS file that is
        // present but mounts nothing still keeps the user's files out, while nullopt lets them be
        // read.
        EmulatorConfigs configs;
        std::vector<std::pair<char, std::string>> drives;
        // How many messages are expected about drives that could not be settled. Two files that
        // disagree on C: give one message and no drive, and a third file naming C: adds no second
        // message.
        size_t no_guess;
    } cases[] = {
        {"a mount in the BBS directory's dosbox.conf",
         {"/home/sysop", ConfigFile{"./dosbox.conf", "[sdl]\nfullscreen=false\n[autoexec]\n@mount c /srv/dos\nc:\n"}, {}, {}, {}},
         {{'C', "/srv/dos"}}, 0},
        {"quotes, ~ and -t dir, options after",
         {"/home/sysop", std::nullopt, {{"u.conf", "[autoexec]\nMOUNT -t dir c \"~/dos games\" -freesize 100\n"}}, {}, {}},
         {{'C', "/home/sysop/dos games"}}, 0},
        {"the BBS directory's file instead of the user's",
         {"/h", ConfigFile{"./dosbox.conf", "[autoexec]\n"}, {{"u.conf", "[autoexec]\nmount c /srv/dos\n"}}, {}, {}}, {}, 0},
        {"a CD, an image, a variable, a relative path",
         {"/h", ConfigFile{"./dosbox.conf", "[autoexec]\nmount d /media/cd -t cdrom\nimgmount e disk.img\nmount c %BBS%\n"
                                            "mount f dos\n"},
          {}, {}, {}},
         {}, 3},
        {"dosemu2's $_hdimage, +0 its own drive C",
         {"/home/sysop", std::nullopt, {}, {{".dosemurc", "$_hdimage = \"+0 /srv/other\"\n"}}, {}},
         {{'C', "/home/sysop/.dosemu/drive_c"}}, 0},
        {"lredir in dosemu2's autoexec",
         {"/h", std::nullopt, {}, {}, {{"autoexec.bat", "lredir c: linux\\fs\\srv\\dos\r\n"}}}, {{'C', "/srv/dos"}}, 0},
        {"DOSBox and dosemu2 naming two directories for C: no guess",
         {"/home/sysop", ConfigFile{"./dosbox.conf", "[autoexec]\nmount c /srv/dos\n"}, {},
          {{".dosemurc", "$_hdimage = \"+0\"\n"}}, {}},
         {}, 1},
        {"a third file naming C: again: said once",
         {"/home/sysop", ConfigFile{"./dosbox.conf", "[autoexec]\nmount c /srv/dos\n"}, {},
          {{".dosemurc", "$_hdimage = \"+0\"\n"}}, {{"fdppauto.bat", "lredir2 c: linux\\fs/srv/dos\n"}}},
         {}, 1},
        // DOSBox refuses a second mount of a mounted drive: the first stands.
        {"two mounts of C: in one file",
         {"/h", ConfigFile{"./dosbox.conf", "[autoexec]\nmount c /srv/dos\nmount c /srv/other\n"}, {}, {}, {}},
         {{'C', "/srv/dos"}}, 0},
        {"a control character in the directory",
         {"/h", ConfigFile{"./dosbox.conf", "[autoexec]\nmount c /srv/d\x1b[2Jos\n"}, {}, {}, {}}, {}, 1},
        {"a file too long to be a configuration", {"/h", ConfigFile{"./dosbox.conf", "", true}, {}, {}, {}}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EmulatorDrives d = emulator_drives(c.configs, test_dir);
        // Catches surplus drives as well as missing ones, and keeps the indexing below in range.
        ASSERT_EQ(d.drives.size(), c.drives.size());
        for (size_t i = 0; i < c.drives.size(); ++i) {
            // Letters come back upper-case although the configurations write them in lower case.
            EXPECT_EQ(d.drives[i].letter, c.drives[i].first);
            EXPECT_EQ(d.drives[i].dir, c.drives[i].second);
        }
        EXPECT_EQ(d.no_guess.size(), c.no_guess);
        // Every message has to name the option that settles the matter by hand; the trailing space
        // leaves room for its value.
        for (const std::string& why : d.no_guess) EXPECT_NE(why.find("give --drive "), std::string::npos) << why;
    }
}

}  // namespace
