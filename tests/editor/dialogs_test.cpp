// SPDX-License-Identifier: Apache-2.0
// The item dialogs: paths tested as directories, the TODAY options checklist, the header
// style entry and the yes/no toggles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "editor/dialogs.h"
#include "platform/os.h"
#include "tests/editor/editor_harness.h"
#include "platform/host_names.h"
#include "tests/support/skip.h"

namespace editor_test {
namespace {

// Checks the dialogs behind the editor's items, from the directory test under the path entries to
// the TODAY options checklist, the header style entry and the yes/no flags. The editor tests queue
// a complete key script, call h.run(), and then compare shots of the screen, the beeps, and either
// the working settings or the bytes of WWIV.INI. An index saved from display.queued names the shot
// taken when the next key is read; one less is the screen just before the last key queued. This
// helper reads the process's real directory, to show that testing a path leaves it unmoved.
std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

// Moves from item 1 to `item` and presses Enter on it.
void open_item(Harness& h, int item) {
    // The editor starts on item 1, so item 4 takes three Down keys.
    for (int i = 1; i < item; ++i) h.display.ext(kDown);
    h.display.key(13);
}

// Esc and Y: leaves whether or not anything changed.
void leave(Harness& h) {
    h.display.key(27);
    h.display.key('y');
}

TEST(IsDirectory, AnswersAsChangingDirectoryWouldAndComesBack) {
    Harness h;
    ASSERT_TRUE(write_file(h.bbs + "/NOTADIR.TXT", "x"));
    ASSERT_EQ(mkdir((h.bbs + "/Mixed Case").c_str(), 0777), 0);
    const std::string here = cwd();
    struct Case {
        std::string path;
        int result;
    };
    // Relative names start in the BBS directory, which is the current one while a Harness exists.
    // Case does not matter, a trailing backslash is accepted, and drive C stands for the demo
    // tree. A file, a missing name and an unknown drive all give 0.
    const Case cases[] = {
        {"GFILES", 1},          {"gfiles", 1},          {"DATA\\", 1},        {"C:\\BBS\\GFILES", 1},
        {"c:\\bbs\\data", 1},   {"C:\\", 1},            {"..", 1},            {"MIXED CASE", 1},
        {h.bbs + "/GFILES", 1}, {"NOTADIR.TXT", 0},     {"MISSING", 0},       {"GFILES\\MISSING", 0},
        {"Q:\\BBS", 0},         {"C:\\BBS\\NOTADIR.TXT", 0},
    };
    for (const Case& c : cases) {
        // Drive C is mapped to the tree here, so a Windows path on the real drive C is not seen.
        if (kOnWindows && c.path == h.bbs + "/GFILES") continue;
        EXPECT_EQ(is_directory(c.path.c_str()), c.result) << c.path;
        // Checked after failures as well: a path that is refused must not leave the process in
        // another directory.
        EXPECT_EQ(cwd(), here) << "after " << c.path;
    }
}

// A global, because the replacements below are plain functions that cannot capture a test's
// variables.
int chdir_calls = 0;
// Fails as getcwd does when the current directory no longer exists.
char* lost_getcwd(char*, size_t) {
    errno = ENOENT;
    return nullptr;
}
// Counts the call and passes it on, so a move that does happen is a real one and would show in the
// final directory check too.
int counted_chdir(const char* path) {
    ++chdir_calls;
    return platform::real_os().chdir(path);
}

TEST(IsDirectory, WithoutKnowingWhereItIsItDoesNotMove) {
    Harness h;
    chdir_calls = 0;
    platform::os().getcwd = lost_getcwd;
    platform::os().chdir = counted_chdir;
    // GFILES exists, so 0 here comes from the failed getcwd alone. Without a known starting point
    // there would be no way back, and therefore no chdir may be made.
    EXPECT_EQ(is_directory("GFILES"), 0);
    EXPECT_EQ(chdir_calls, 0);
    // The replaced calls belong to the whole process and would otherwise stay in force for the
    // tests that follow.
    platform::reset_os();
    EXPECT_EQ(platform::generic_host_path(cwd()), platform::generic_host_path(h.bbs));
}

TEST(PathDialog, DialogsAsDrawnAndTheTypedPathStoredInUpperCase) {
    struct Case {
        int item;
        std::string golden;
        int prompt_x;
        std::string prompt;
        int entry_x;
        std::string label;
    };
    // The entry starts one blank after the prompt: "ASCII path:" has 11 characters from column 14,
    // which puts the cursor at 26.
    const Case cases[] = {
        {1, "path_dialog_ascii", 14, "ASCII path:", 26, "ASCII File Path"},
        {2, "path_dialog_ansi", 14, "ANSI path:", 25, "ANSI File Path"},
        {3, "path_dialog_today", 11, "Today files path:", 29, "Today File Path"},
    };
    for (const Case& c : cases) {
        Harness h;
        open_item(h, c.item);
        const size_t dialog = h.display.queued;
        // Typed in lower case so that the echo, the item line and the file can show the change to
        // upper case.
        h.display.type("c:\\bbs\\gfiles\r");
        const size_t after = h.display.queued;
        h.display.ext(kF1);
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());

        const Shot& d = h.display.shots.at(dialog);
        EXPECT_EQ(d.dump(), golden(c.golden, d.dump()));
        EXPECT_EQ(d.text(c.prompt_x, 11, static_cast<int>(c.prompt.size())), c.prompt);
        EXPECT_EQ(d.cursor_col, c.entry_x);
        EXPECT_EQ(d.cursor_row, 11);
        // The screen when Enter was read: the path is complete and the dialog still open.
        const Shot& typed = h.display.shots.at(after - 1);
        EXPECT_EQ(typed.text(c.entry_x, 11, 13), "C:\\BBS\\GFILES") << "echoed in upper case";
        EXPECT_TRUE(typed.attrs_are(c.entry_x, 11, 13, 0x1F));

        const Shot& s = h.display.shots.at(after);
        // Item n has its line on row n + 4, so items 1 to 3 are on rows 5 to 7.
        EXPECT_EQ(s.text(19, c.item + 4, 42), item_text(c.label, "C:\\BBS\\GFILES"));
        EXPECT_TRUE(s.attrs_are(19, c.item + 4, 42, 0x5F)) << "redrawn in the highlight";
        EXPECT_EQ(s.text(0, 10, 80), h.display.shots.at(0).text(0, 10, 80)) << "dialog closed";

        // The section's lines stand in the order of the items, so item n is lines[n - 1]. Only
        // that line is replaced before the whole file is compared, which also proves that the rest
        // was written back unchanged.
        std::vector<std::string> lines = h.section_before();
        const char* keys[3] = {"ASCII_PATH          =", "ANSI_PATH           =", "TODAY_PATH          ="};
        lines[static_cast<size_t>(c.item - 1)] = std::string(keys[c.item - 1]) + "C:\\BBS\\GFILES";
        EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
        EXPECT_TRUE(h.display.beeps.empty());
    }
}

TEST(PathDialog, RelativeNamesAreFoundOnEitherTree) {
    for (DemoFlavour flavour : {DemoFlavour::dos, DemoFlavour::native}) {
        HarnessOptions o;
        o.flavour = flavour;
        Harness h(o);
        open_item(h, 2);
        h.display.type("gfiles\r");
        h.display.ext(kF10);
        // Answers the question of F10 with yes, which saves; the other tests here use F1 for that.
        h.display.key('y');
        EXPECT_TRUE(h.run());
        std::vector<std::string> lines = h.section_before();
        // On the DOS tree the "$" there already stands for GFILES: nothing changed.
        if (flavour == DemoFlavour::native) lines[1] = "ANSI_PATH           =GFILES";
        EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
    }
}

// A drive-relative name starts at that drive's current directory, as under DOS: the BBS
// directory, which lies on drive C here.
TEST(PathDialog, DriveRelativeNamesStartInTheBbsDirectory) {
    for (DemoFlavour flavour : {DemoFlavour::dos, DemoFlavour::native}) {
        HarnessOptions o;
        o.flavour = flavour;
        Harness h(o);
        open_item(h, 1);
        h.display.type("c:gfiles\r");
        h.display.ext(kF10);
        h.display.key('y');
        EXPECT_TRUE(h.run());
        // A refused path beeps once, so silence means it was taken.
        EXPECT_TRUE(h.display.beeps.empty()) << "accepted";
        std::vector<std::string> lines = h.section_before();
        // Stored as typed apart from the case: the drive-relative form is not expanded to a full
        // path.
        lines[0] = "ASCII_PATH          =C:GFILES";
        EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
    }
}

TEST(PathDialog, EnterAtOnceEmptiesThePath) {
    Harness h;
    open_item(h, 1);
    // The entry opens empty and not with the old path in it, so Enter alone stores an empty value.
    // That is accepted without the directory test's message or beep.
    h.display.key(13);
    const size_t after = h.display.queued;
    h.display.ext(kF10);
    h.display.key('y');
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.display.shots.at(after).text(19, 5, 42), item_text("ASCII File Path", ""));
    std::vector<std::string> lines = h.section_before();
    lines[0] = "ASCII_PATH          =";
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
    EXPECT_TRUE(h.display.beeps.empty());
}

TEST(PathDialog, TheFortyFirstCharacterIsIgnored) {
    Harness h;
    // Four parts of eight letters and one of four: forty characters of DOS names.
    std::string forty, host = h.bbs;
    // The parts and their separators make 8+1+8+1+8+1+8+1+4 = 40 characters. The directories are
    // really made, one inside the other, because the dialog refuses a path that does not exist.
    for (const char* part : {"DDDDDDDD", "DDDDDDDD", "DDDDDDDD", "DDDDDDDD", "DDDD"}) {
        forty += (forty.empty() ? "" : "\\") + std::string(part);
        host += "/" + std::string(part);
        ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
    }
    ASSERT_EQ(forty.size(), 40u);
    open_item(h, 3);
    std::string typed = forty;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extra e is the 41st character. If it were taken, the last part would be DDDDE, which
    // does not exist, and the path would be refused.
    h.display.type(typed + "e\r");
    const size_t after = h.display.queued;
    h.display.ext(kF10);
    h.display.key('y');
    EXPECT_TRUE(h.run());
    // Reads 41 cells from the start of the entry: the forty letters and then a blank where the e
    // would be.
    EXPECT_EQ(h.display.shots.at(after - 1).text(29, 11, 41), forty + " ");
    EXPECT_EQ(h.display.shots.at(after).text(19, 7, 42), item_text("Today File Path", forty.substr(0, 26)))
        << "the line shows the first 26 characters";
    std::vector<std::string> lines = h.section_before();
    // The cut to 26 characters concerns the display only; the file gets all forty.
    lines[2] = "TODAY_PATH          =" + forty;
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
}

TEST(PathDialog, AnythingButADirectoryIsRefusedWithAMessage) {
    // A file, a name that does not exist, and a path that goes on below a file.
    for (const std::string typed : {"CONFIG.DAT", "NOWHERE", "C:\\BBS\\CONFIG.DAT\\X"}) {
        Harness h;
        // A known old value, so the test can see that a refusal keeps it.
        h.preset([](ListerSettings& s) { s.ascii_path = "C:\\OLD"; });
        const std::string here = cwd();
        open_item(h, 1);
        h.display.type(typed + "\r");
        const size_t message = h.display.queued;
        h.display.ext(kDown);  // dismisses it: an extended key, read whole
        const size_t after = h.display.queued;
        // Needs no answer: the refused path changed nothing, so F10 leaves at once.
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        const Shot& m = h.display.shots.at(message);
        EXPECT_EQ(m.dump(), golden("invalid_directory", m.dump())) << typed;
        EXPECT_EQ(m.text(31, 11, 18), "Invalid directory!");
        EXPECT_EQ(m.text(29, 10, 22), "\xDA" + std::string(20, '\xC4') + "\xBF");
        // The message window begins at column 29. Columns 12 to 28 belonged to the wider dialog
        // and must already show the editor again.
        EXPECT_EQ(m.text(12, 10, 17), h.display.shots.at(0).text(12, 10, 17)) << "the dialog is closed";
        ASSERT_EQ(h.display.beeps.size(), 1u);
        EXPECT_EQ(h.display.beeps[0].hz, 2000u);
        EXPECT_EQ(h.display.beeps[0].ms, 30u);
        const Shot& s = h.display.shots.at(after);
        EXPECT_EQ(s.text(19, 5, 42), item_text("ASCII File Path", "C:\\OLD"));
        EXPECT_EQ(s.text(0, 11, 80), h.display.shots.at(0).text(0, 11, 80)) << "message window closed";
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no prompt: nothing changed";
        EXPECT_EQ(cwd(), here);
    }
}

// A path the DOS lister cannot use, though it names a directory here, is refused in the
// dialog, which stays open above the reason; what is typed next is taken.
TEST(PathDialog, APathTheListerCannotUseIsRefusedInTheOpenDialog) {
    const struct {
        std::string typed;
        std::string dir;  // made first, so only the rule refuses it
        std::string message;
    } cases[] = {
        {"gfiles/sub", "GFILES/SUB", "Not a DOS path: its parts are separated by \\."},
        {"gfiles\\a b", "GFILES/A B", "Not a DOS path: no blank or ; in it."},
        {"gfiles\\a;b", "GFILES/A;B", "Not a DOS path: no blank or ; in it."},
        {"gfiles\\longdirectoryname", "GFILES/LONGDIRECTORYNAME",
         "LONGDIRECTORYNAME is longer than 8 characters, or 3 after its dot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Harness h;
        ASSERT_EQ(mkdir((h.bbs + "/" + c.dir).c_str(), 0777), 0);
        open_item(h, 1);
        h.display.type(c.typed + "\r");
        const size_t message = h.display.queued;
        // The reason waits for one key of its own, so this blank is used up there and does not
        // reach the entry.
        h.display.key(' ');  // any key dismisses the reason
        const size_t again = h.display.queued;
        // Typed into the dialog that is still open; the item is not opened a second time.
        h.display.type("data\r");
        const size_t after = h.display.queued;
        h.display.ext(kF10);
        h.display.key('y');
        EXPECT_TRUE(h.run());

        const Shot& m = h.display.shots.at(message);
        // The column depends on the length of the message, so the text is searched for on its row
        // and the colours are checked from where it was found.
        const size_t at = m.row(14).find(c.message);
        ASSERT_NE(at, std::string::npos) << m.row(14);
        EXPECT_TRUE(m.attrs_are(static_cast<int>(at), 14, static_cast<int>(c.message.size()), 0x1F));
        std::string shown = c.typed;
        for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(m.text(14, 11, 11), "ASCII path:") << "the dialog stays open";
        EXPECT_EQ(m.text(26, 11, static_cast<int>(shown.size())), shown);
        // One beep for the refused path and none for DATA, which is accepted.
        ASSERT_EQ(h.display.beeps.size(), 1u);

        const Shot& a = h.display.shots.at(again);
        // Forty blanks cover the whole width of the entry, so nothing of the refused path is left
        // behind.
        EXPECT_EQ(a.text(26, 11, 40), std::string(40, ' ')) << "the entry starts afresh";
        EXPECT_EQ(a.cursor_col, 26);
        EXPECT_EQ(a.cursor_row, 11);
        for (int y = 13; y <= 15; ++y) EXPECT_EQ(a.row(y), h.display.shots.at(0).row(y)) << "reason closed, row " << y;

        EXPECT_EQ(h.display.shots.at(after).text(19, 5, 42), item_text("ASCII File Path", "DATA"));
        std::vector<std::string> lines = h.section_before();
        lines[0] = "ASCII_PATH          =DATA";
        EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines));
    }
}

// The checklist as the operator sees it after each key, and the value it leaves.
struct ChecklistRun {
    Shot before;              // the editor screen before Enter opened the checklist
    // One more follows for the closing Esc. With n keys there are n + 2 shots: [0] is the
    // checklist as opened, [n] the state after the last key, and back() the editor again.
    std::vector<Shot> shots;  // when it opened, then after each key
    std::string value;
    size_t beeps = 0;
};

// Opens the checklist on item 4 with the given letters loaded, saves an index after every key,
// closes it and leaves the editor. The indexes are turned into shots only after h.run(), since
// none exist before that. The value comes from the working settings, so no save is needed.
ChecklistRun run_checklist(const char* loaded, const std::vector<std::vector<uint8_t>>& keys,
                           uint8_t mode = 3) {
    HarnessOptions o;
    o.video_mode = mode;
    Harness h(o);
    h.preset([&](ListerSettings& s) { s.today_opts = loaded; });
    for (int i = 1; i < 4; ++i) h.display.ext(kDown);
    const size_t enter = h.display.queued;
    h.display.key(13);
    std::vector<size_t> at{h.display.queued};
    for (const auto& k : keys) {
        if (k.size() == 2)
            h.display.ext(k[1]);
        else
            h.display.key(k[0]);
        at.push_back(h.display.queued);
    }
    // Closes only the checklist. Leaving the editor takes the second Esc, which leave() sends.
    h.display.key(27);
    at.push_back(h.display.queued);
    leave(h);
    EXPECT_TRUE(h.run());
    ChecklistRun r;
    r.before = h.display.shots.at(enter);
    for (size_t i : at) r.shots.push_back(h.display.shots.at(i));
    r.value = h.session.working().today_opts;
    r.beeps = h.display.beeps.size();
    return r;
}

// Two bytes starting with 0 make run_checklist send an extended key; a single byte is sent as an
// ordinary one.
const std::vector<uint8_t> kEnterKey{13}, kSpaceKey{32}, kUpKey{0, kUp}, kDownKey{0, kDown};
const char* const kOptionRows[6] = {"( ) Birthdays", "( ) Deaths",    "( ) Holidays",
                                    "( ) Religious", "( ) Reminders", "( ) Events"};

// The highlight covers 13 cells; a line that never had it shows its text in 0x1F.
bool line_is(const Shot& s, int line, bool highlighted) {
    // Lines are on rows 8 to 13 and start at column 33, so the mark between the brackets is in
    // column 34.
    if (highlighted) return s.attrs_are(33, 8 + line, 13, 0x3F);
    return s.attrs_are(33, 8 + line, static_cast<int>(std::strlen(kOptionRows[line])), 0x1F);
}

TEST(TodayChecklist, MarksTheLoadedLettersAndHighlightsTheFirstLine) {
    // S belongs to the last line and B to the first, whatever their order in the value. X has no
    // line, and the final check shows that it is kept.
    const ChecklistRun r = run_checklist("SBX", {});
    const Shot& s = r.shots.at(0);
    EXPECT_EQ(s.dump(), golden("today_checklist", s.dump()));
    for (int i = 0; i < 6; ++i) {
        std::string expected = kOptionRows[i];
        if (i == 0 || i == 5) expected[1] = '\xF9';
        expected.resize(13, ' ');
        EXPECT_EQ(s.text(33, 8 + i, 13), expected) << i;
        EXPECT_TRUE(line_is(s, i, i == 0)) << i;
    }
    EXPECT_EQ(r.value, "SBX") << "Esc alone changes nothing";
}

TEST(TodayChecklist, TogglingRemovesEveryOccurrenceOrAppends) {
    struct Case {
        const char* loaded;
        std::vector<std::vector<uint8_t>> keys;
        const char* value;
        int mark_row;     // row whose mark the last toggle changed
        bool marked;      // what that row shows afterwards
    };
    // A letter put back goes to the end and not to its old place: BDH becomes BH and then BHD.
    // Removal takes all copies, so BBD becomes D. Enter and Space both toggle, and Up from the
    // first line reaches the last.
    const Case cases[] = {
        {"BDH", {kDownKey, kEnterKey}, "BH", 9, false},
        {"BDH", {kDownKey, kEnterKey, kSpaceKey}, "BHD", 9, true},
        {"BBD", {kSpaceKey}, "D", 8, false},
        {"", {kUpKey, kEnterKey}, "S", 13, true},
        {"", {kDownKey, kDownKey, kDownKey, kEnterKey}, "I", 11, true},
        {"R", {kUpKey, kUpKey, kEnterKey}, "", 12, false},
    };
    for (const Case& c : cases) {
        const ChecklistRun r = run_checklist(c.loaded, c.keys);
        EXPECT_EQ(r.value, c.value) << c.loaded;
        // Shot 0 is the opening screen, so the index equal to the number of keys is the screen
        // after the last one.
        const Shot& s = r.shots.at(c.keys.size());
        EXPECT_EQ(s.ch(34, c.mark_row), c.marked ? 0xF9 : ' ') << c.loaded;
        EXPECT_EQ(s.attr(34, c.mark_row), 0x3F);
        EXPECT_EQ(r.beeps, 0u);
        const Shot& after = r.shots.back();
        EXPECT_EQ(after.text(19, 8, 42), item_text("Today Options", c.value));
        EXPECT_TRUE(after.attrs_are(19, 8, 42, 0x5F));
        // Row 8 is left out because it holds the Today Options line, which now shows the new value
        // and was checked above.
        for (int y : {7, 9, 10, 11, 12, 13, 14, 15})
            EXPECT_EQ(after.text(31, y, 19), r.before.text(31, y, 19)) << "checklist closed, row " << y;
    }
}

TEST(TodayChecklist, UpAndDownWrapAndMoveTheHighlight) {
    const ChecklistRun r = run_checklist("", {kUpKey, kDownKey, kDownKey});
    const int expected_line[] = {0, 5, 0, 1};
    for (size_t k = 0; k < 4; ++k) {
        for (int line = 0; line < 6; ++line)
            EXPECT_TRUE(line_is(r.shots[k], line, line == expected_line[k]))
                << "after " << k << " keys, line " << line;
    }
}

TEST(TodayChecklist, OtherKeysAreIgnored) {
    const ChecklistRun r = run_checklist("B", {{'x'}, {0, 0x3B}, {9}, {0, 0x1C}});
    // Stops before the last shot, in which Esc has already closed the checklist.
    for (size_t i = 1; i + 1 < r.shots.size(); ++i) EXPECT_EQ(r.shots[i].cells, r.shots[0].cells) << i;
    EXPECT_EQ(r.value, "B");
}

TEST(TodayChecklist, AFullValueTakesNoMoreLetters) {
    // Nine letters fill the value. Two Downs lead to the third line, whose letter is not in it, so
    // Enter tries to add a tenth and gets a beep instead.
    const ChecklistRun r = run_checklist("BBBBBBBBD", {kDownKey, kDownKey, kEnterKey});
    EXPECT_EQ(r.value, "BBBBBBBBD");
    EXPECT_EQ(r.beeps, 1u);
    EXPECT_EQ(r.shots.at(3).ch(34, 10), ' ') << "no mark for a letter that was not added";
}

TEST(TodayChecklist, MonochromeHighlightLooksTheSameAfterAMove) {
    const ChecklistRun r = run_checklist("", {kDownKey}, 7);
    EXPECT_TRUE(r.shots[0].attrs_are(33, 8, 13, 0x70));
    // All 13 cells are checked although the text of this line has only ten, so that a line looks
    // the same before the highlight reaches it and after it has left.
    EXPECT_TRUE(r.shots[0].attrs_are(33, 9, 13, 0x0F));
    EXPECT_TRUE(r.shots[1].attrs_are(33, 9, 13, 0x70));
    EXPECT_TRUE(r.shots[1].attrs_are(33, 8, 13, 0x0F));
}

TEST(HeaderStyleDialog, AcceptsOneToElevenAndBeepsOtherwise) {
    struct Case {
        std::string typed;
        int16_t style;  // what the field holds afterwards (loaded: 4)
        size_t beeps;
        std::string echoed;
    };
    // The entry holds two characters, so "abc" echoes as AB. The number is read from the front:
    // "5X" gives 5 and " 9" gives 9, while "X5" has no number there and is refused. An empty entry
    // keeps the old 4 without a beep; 0, -1 and 12 are out of range and beep.
    const Case cases[] = {
        {"7", 7, 0, "7 "},   {"11", 11, 0, "11"}, {"5X", 5, 0, "5X"}, {"1", 1, 0, "1 "},
        {"12", 4, 1, "12"},  {"0", 4, 1, "0 "},   {"-1", 4, 1, "-1"}, {"X5", 4, 1, "X5"},
        {"abc", 4, 1, "AB"}, {"", 4, 0, "  "},    {" 9", 9, 0, " 9"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.preset([](ListerSettings& s) { s.header_style = 4; });
        // Looked up by its key, so the test does not depend on the item's number.
        const int item = item_of("HEADER_STYLE");
        open_item(h, item);
        const size_t dialog = h.display.queued;
        h.display.type(c.typed + "\r");
        const size_t after = h.display.queued;
        leave(h);
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.session.working().header_style, c.style) << c.typed;
        EXPECT_EQ(h.display.beeps.size(), c.beeps) << c.typed;
        const Shot& d = h.display.shots.at(dialog);
        EXPECT_EQ(d.text(32, 11, 13), "Header style:");
        EXPECT_EQ(d.cursor_col, 46);
        // Read just before Enter, so it shows what the entry took, including input that is then
        // refused.
        EXPECT_EQ(h.display.shots.at(after - 1).text(46, 11, 2), c.echoed) << c.typed;
        const Shot& s = h.display.shots.at(after);
        EXPECT_EQ(s.text(19, item + 4, 42), item_text("Header Style", std::to_string(c.style)));
        EXPECT_TRUE(s.attrs_are(19, item + 4, 42, 0x5F));
        EXPECT_EQ(s.text(30, 10, 22), h.display.shots.at(0).text(30, 10, 22)) << "dialog closed";
    }
}

TEST(YesNoToggles, EachFlagFlipsOnItsOwnLine) {
    const char* labels[7] = {"Clear Screen",     "Pause Screen",     "Allow Abort",     "Show List Only Once",
                             "Save Blank Lists", "Show Blank Lists", "Add User Numbers"};
    const char* keys[7] = {"CLEAR_SCREEN        =", "PAUSE_SCREEN        =", "ALLOW_ABORT         =",
                           "SHOW_ONLY_ONCE      =", "SAVE_BLANK_LISTS    =", "SHOW_BLANK_LISTS    =",
                           "ADD_USER_NUMBERS    ="};
    // What the demo settings hold for the seven flags; each test round must end with the opposite.
    const bool loaded_yes[7] = {true, true, true, false, false, false, false};
    for (int k = 0; k < 7; ++k) {
        // The flags are items 5 to 11, so flag k is on row k + 9 and in lines[k + 4].
        const int item = k + 5;
        Harness h;
        open_item(h, item);
        const size_t after = h.display.queued;
        h.display.ext(kF1);
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        const Shot& s = h.display.shots.at(after);
        EXPECT_EQ(s.text(19, item + 4, 42), item_text(labels[k], loaded_yes[k] ? "No" : "Yes"));
        EXPECT_TRUE(s.attrs_are(19, item + 4, 42, 0x5F));
        // Only the toggled line changed on the screen.
        const Shot& before = h.display.shots.at(after - 1);
        for (int y = 0; y < 25; ++y)
            if (y != item + 4) {
                EXPECT_EQ(s.row(y), before.row(y)) << "row " << y;
            }
        std::vector<std::string> lines = h.section_before();
        lines[static_cast<size_t>(k + 4)] = std::string(keys[k]) + (loaded_yes[k] ? "No" : "Yes");
        EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines)) << labels[k];
    }
}

TEST(YesNoToggles, NoBecomesYes) {
    Harness h;
    // This flag is loaded as Yes in the demo settings, so the other direction has to be preset.
    h.preset([](ListerSettings& s) { s.pause_screen = false; });
    open_item(h, 6);
    leave(h);
    EXPECT_TRUE(h.run());
    // Read from the working settings: the script leaves without saving, so the file would not show
    // the change.
    EXPECT_TRUE(h.session.working().pause_screen);
    EXPECT_EQ(h.display.shots.at(0).text(19, 10, 42), item_text("Pause Screen", "No"));
}

}  // namespace
}  // namespace editor_test
