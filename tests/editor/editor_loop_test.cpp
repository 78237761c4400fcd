// SPDX-License-Identifier: Apache-2.0
// The editor screen, its key table, saving, resetting and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "driver/settings_stage.h"
#include "editor/items.h"
#include "platform/os.h"
#include "tests/editor/editor_harness.h"

namespace editor_test {
namespace {

// Runs the editor from queued key codes and checks the screens it showed and the INI file it left.
// A test builds a Harness, queues its keys, calls run() and then picks shots by code index: shot i
// is the screen just before code i was read. A plain key is one code and an extended key two,
// which is what the index arithmetic rests on. Expected files come from the section's lines before
// the run, with single lines replaced. The failing-write tests share the disk_full flag, which the
// replaced OS calls consult.
const char* const kHelp[13] = {
    "Path to the output ASCII Candlyte listing.",
    "Path to the output ANSI Candlyte listing.",
    "Path to the TODAY data files.",
    "Today file options (Birthday,Deaths,Holidays,Religious,Reminders,Spec. Events).",
    "Do you want to clear the screen before displaying Candlyte lists?",
    "Do you want to pause the screen after displaying Candlyte lists?",
    "Do you want users to be able to abort Candlyte listing?",
    "Do you want to display Candlyte listing to each user only once a day?",
    "Do you want Candlyte to say \"No Birthdays\" in empty Candlyte listings?",
    "Do you want Candlyte to display blank Candlyte listings?",
    "Do you want Candlyte to append user numbers to user names in listings?",
    "The header style you want to use.",
    "This lets you configure the Candlyte list colors.",
};

// 47 characters long; the tests expect the cursor at column 48, one blank after the text.
const std::string kChanges = "Changes not saved.  Save changes to disk (Y/N)?";

// `s` must not be longer than `n`: the unsigned subtraction would wrap round to a huge count.
std::string padded(const std::string& s, size_t n = 80) { return s + std::string(n - s.size(), ' '); }

// The item whose line carries the highlight attribute, or 0 when none or several do.
int highlighted_item(const Shot& s, uint8_t highlight) {
    int found = 0;
    for (int item = 1; item <= kItemCount; ++item) {
        // Item n stands on row n + 4, in columns 19 to 60. The whole bar must carry the attribute,
        // so a half-painted highlight does not count.
        if (s.attrs_are(19, item + 4, 42, highlight)) {
            if (found) return 0;
            found = item;
        }
    }
    return found;
}

void expect_blank_end(const Harness& h) {
    const Shot end = h.display.shot();
    // 0x0700 is character 0 with attribute 07. A screen cleared with blanks would hold 0x0720 and
    // fail here.
    EXPECT_TRUE(std::all_of(end.cells.begin(), end.cells.end(), [](uint16_t c) { return c == 0x0700; }))
        << "every cell character 0 in light grey on black";
    EXPECT_EQ(end.cursor_col, 0);
    EXPECT_EQ(end.cursor_row, 0);
    // back() on an empty list would be undefined, so the helper stops here when nothing was ever
    // presented.
    ASSERT_FALSE(h.display.frames.empty());
    const std::vector<uint16_t>& last = h.display.frames.back();
    EXPECT_TRUE(std::equal(end.cells.begin(), end.cells.end(), last.begin())) << "and it was presented";
}

// Writes fail as on a full disk while disk_full is set.
bool disk_full = false;
ssize_t full_write(int fd, const void* b, size_t n) {
    if (disk_full) {
        // write reports failure as -1 with the reason in errno; both have to be set for the caller
        // to see a full disk.
        errno = ENOSPC;
        return -1;
    }
    return platform::real_os().write(fd, b, n);
}
ssize_t full_pwrite(int fd, const void* b, size_t n, off_t at) {
    if (disk_full) {
        errno = ENOSPC;
        return -1;
    }
    return platform::real_os().pwrite(fd, b, n, at);
}
int full_fallocate(int fd, off_t off, off_t len) {
    // Unlike the two calls above, this one returns the error number itself and leaves errno alone.
    if (disk_full) return ENOSPC;
    return platform::real_os().fallocate(fd, off, len);
}
// The Harness destructor takes the replaced calls out again through reset_os(), but the flag is a
// global that outlives it. Clearing the flag lets writes through while the replacements stay in
// place, so a test can end the fault in the middle of a run.
void install_disk_full() {
    disk_full = true;
    platform::os().write = full_write;
    platform::os().pwrite = full_pwrite;
    platform::os().fallocate = full_fallocate;
}

TEST(EditorScreen, StartScreenColourAndMonochrome) {
    // Mode 3 is the colour text mode and mode 7 the monochrome one; each has its own golden file
    // and attributes.
    for (uint8_t mode : {3, 7}) {
        HarnessOptions o;
        o.video_mode = mode;
        Harness h(o);
        // F10 is the one key queued, so shot 0, taken before its first code is read, is the start
        // screen untouched by input.
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        const Shot& s = h.display.shots.at(0);
        const std::string name = mode == 3 ? "editor_colour" : "editor_mono";
        EXPECT_EQ(s.dump(), golden(name, s.dump())) << name;
        // The points of the layout that the golden file fixes, spelled out.
        EXPECT_EQ(s.text(18, 0, 43), "Candlyte Config v1.04 (c) Candlyte Software");
        // The title bar covers the full row, not just the 43 characters of its text.
        EXPECT_TRUE(s.attrs_are(0, 0, 80, mode == 3 ? 0x1F : 0x70));
        EXPECT_EQ(highlighted_item(s, mode == 3 ? 0x5F : 0x0F), 1);
        // The three bytes are the code page 437 arrow, line and corner that draw an Enter key
        // sign. The text is 26 wide from column 27, which leaves 27 columns on each side.
        EXPECT_EQ(s.text(27, 18, 26), " Use \x11\xC4\xD9 to change values ");
        EXPECT_EQ(s.row(23), padded(kHelp[0]));
        EXPECT_EQ(s.cursor_row, 25) << "the cursor is hidden below the last row";
    }
}

TEST(EditorScreen, LinesShowTheWorkingValuesCutToTheirFields) {
    Harness h;
    // The preset is saved, so these values count as unchanged and F10 leaves without a prompt.
    h.preset([](ListerSettings& s) {
        s.ascii_path = "C:\\BBS\\LISTINGS\\ASCII\\DAILY\\OUT";  // 31 characters
        s.ansi_path = "C:\\BBS\\LISTINGS\\ANSI\\DAILY\\OUT2";   // 31
        s.today_path = "C:\\TODAY";
        s.today_opts = "BDHIRS";
        s.clear_screen = false;
        s.show_only_once = true;
        s.add_user_numbers = true;
        s.header_style = 11;
    });
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    const Shot& s = h.display.shots.at(0);
    // A line is 42 wide: the label, one blank, then the value. "ASCII File Path" has 15 characters
    // and leaves 26 for its value, "ANSI File Path" has 14 and leaves 27, so each 31-character
    // path loses its end.
    const std::string expected[13] = {
        item_text("ASCII File Path", std::string("C:\\BBS\\LISTINGS\\ASCII\\DAILY\\OUT").substr(0, 26)),
        item_text("ANSI File Path", std::string("C:\\BBS\\LISTINGS\\ANSI\\DAILY\\OUT2").substr(0, 27)),
        item_text("Today File Path", "C:\\TODAY"),
        item_text("Today Options", "BDHIRS"),
        item_text("Clear Screen", "No"),
        item_text("Pause Screen", "Yes"),
        item_text("Allow Abort", "Yes"),
        item_text("Show List Only Once", "Yes"),
        item_text("Save Blank Lists", "No"),
        item_text("Show Blank Lists", "No"),
        item_text("Add User Numbers", "Yes"),
        item_text("Header Style", "11"),
        "Configure Candlyte List Colors            ",
    };
    // Characters of 0 read as blanks in text(), so this compares what is visible and not how the
    // unused cells were filled.
    for (int item = 1; item <= 13; ++item) EXPECT_EQ(s.text(19, item + 4, 42), expected[item - 1]) << item;
}

TEST(EditorKeys, UpAndDownMoveTheHighlightAndTheHelpLineAndWrap) {
    struct Case {
        std::vector<uint8_t> scans;
        int item;
    };
    // The start is item 1. One Up wraps to the last item; kItemCount - 1 Downs reach the last item
    // from the other side, and one more wraps back to 1.
    const Case cases[] = {
        {{kUp}, kItemCount},
        {{kDown}, 2},
        {{kUp, kDown}, 1},
        {{kUp, kUp}, kItemCount - 1},
        {std::vector<uint8_t>(kItemCount - 1, kDown), kItemCount},
        {std::vector<uint8_t>(kItemCount, kDown), 1},
    };
    for (const Case& c : cases) {
        // A new harness for each case puts the highlight back on item 1.
        Harness h;
        for (uint8_t scan : c.scans) h.display.ext(scan);
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        // F10 is two codes, so the second shot from the end is the screen after the last arrow key
        // and before F10.
        const Shot& s = h.display.shots.at(h.display.shots.size() - 2);
        EXPECT_EQ(highlighted_item(s, 0x5F), c.item);
        // The lines the highlight has left must be back in the normal colour, or a trail of old
        // bars would remain.
        for (int item = 1; item <= kItemCount; ++item)
            if (item != c.item) {
                // The colours item's line is its label alone; the rest of its bar is the
                // window's own colour until the highlight has been on it once.
                const bool colours = item_setting(item).kind == SettingKind::colours;
                EXPECT_TRUE(s.attrs_are(19, item + 4, colours ? 30 : 42, 0x3F)) << item;
            }
        EXPECT_EQ(s.row(23), padded(kSettings[c.item - 1].help));
        EXPECT_TRUE(s.attrs_are(0, 23, 80, 0x1F));
    }
}

TEST(EditorKeys, EveryItemHasItsHelpText) {
    Harness h;
    // Twelve Downs step through items 1 to 13 without wrapping.
    for (int i = 0; i < 12; ++i) h.display.ext(kDown);
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // Each Down is two codes, so item n is current at shot 2(n - 1): item 1 at shot 0 and item 13
    // at shot 24, just before F10. The texts are spelled out in kHelp, so a change in the settings
    // table shows up here.
    for (int item = 1; item <= 13; ++item)
        EXPECT_EQ(h.display.shots.at(static_cast<size_t>(item - 1) * 2).row(23), padded(kHelp[item - 1])) << item;
}

TEST(EditorKeys, UnlistedKeysDoNothing) {
    Harness h;
    h.display.key('x');
    // 9 is Tab, which has no action in the item list.
    h.display.key(9);
    h.display.ext(kLeft);
    h.display.ext(0x3C);  // F2
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    const auto& shots = h.display.shots;
    // This includes the shots between the two codes of an extended key, so a half-read key must
    // not change the screen either.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i].cells, shots[0].cells) << i;
    EXPECT_EQ(h.ini_bytes(), h.ini_before());
}

TEST(EditorLeave, F10WithoutChangesLeavesAtOnceAndBlanksTheScreen) {
    Harness h;
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // Every code read adds one shot, so equal counts mean that all queued codes were read and none
    // beyond them. Other tests use the same comparison to show that no further question was asked.
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no key read after F10";
    expect_blank_end(h);
    EXPECT_EQ(h.ini_bytes(), h.ini_before()) << "nothing to write";
}

TEST(EditorLeave, EscWithoutChangesAsksAndAnyOtherKeyReturnsToEditing) {
    Harness h;
    // Shot 0 is before the first Esc, 1 at the prompt, 2 after 'n' and before the second Esc, 3 at
    // the second prompt.
    h.display.key(27);
    h.display.key('n');
    h.display.key(27);
    h.display.key('y');
    EXPECT_TRUE(h.run());
    const Shot& prompt = h.display.shots.at(1);
    EXPECT_EQ(prompt.row(23), padded("Exit to DOS (Y/N)?"));
    EXPECT_TRUE(prompt.attrs_are(0, 23, 80, 0x4F));
    // The question is 18 characters long and the cursor waits one blank after it, at column 19.
    EXPECT_EQ(prompt.cursor_col, 19);
    EXPECT_EQ(prompt.cursor_row, 23);
    const Shot& back = h.display.shots.at(2);
    // Comparing whole screens shows that the prompt left nothing behind in text or colour.
    EXPECT_EQ(back.cells, h.display.shots.at(0).cells) << "help line restored";
    EXPECT_EQ(back.cursor_row, 25) << "cursor hidden again";
    EXPECT_EQ(h.display.shots.size(), 4u);
    expect_blank_end(h);
    EXPECT_EQ(h.ini_bytes(), h.ini_before());
}

TEST(EditorLeave, ChangesPromptSavesOnlyOnY) {
    struct Case {
        bool esc;
        uint8_t answer;
        bool saved;
    };
    // Both ways out get the same answers. Enter and Esc count as No here, and unlike the prompt
    // without changes, No also ends the editor.
    const Case cases[] = {
        {false, 'y', true}, {false, 'Y', true}, {false, 'n', false}, {false, 13, false},
        {true, 'y', true},  {true, 'Y', true},  {true, 'n', false},  {true, 27, false},
    };
    for (const Case& c : cases) {
        Harness h;
        // Four Downs lead from item 1 to item 5, Clear Screen.
        for (int i = 0; i < 4; ++i) h.display.ext(kDown);
        h.display.key(' ');  // Clear Screen: Yes -> No
        if (c.esc)
            h.display.key(27);
        else
            h.display.ext(kF10);
        h.display.key(c.answer);
        EXPECT_TRUE(h.run());
        // The answer is the last code read, so the last shot shows the prompt waiting for it.
        const Shot& prompt = h.display.shots.back();
        EXPECT_EQ(prompt.row(23), padded(kChanges));
        EXPECT_TRUE(prompt.attrs_are(0, 23, 80, 0x4F));
        EXPECT_EQ(prompt.cursor_col, 48);
        EXPECT_EQ(prompt.cursor_row, 23);
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "the answer ends the editor";
        // Without a save the file must match byte for byte; with one, a single line differs and
        // the line ends stay as they were.
        const std::string expected =
            c.saved ? h.ini_with_section(with_line(h.section_before(), "CLEAR_SCREEN        =No")) : h.ini_before();
        EXPECT_EQ(h.ini_bytes(), expected) << "esc " << c.esc << " answer " << int(c.answer);
        expect_blank_end(h);
    }
}

// Every way out closes the section, and so writes the directory a "$" list path stands for in
// its place, as the start-up read it; the sysop's unsaved changes are written only on Y.
TEST(EditorLeave, EveryWayOutWritesTheDirectoryOfADollarPathBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> keys;  // {code} or {0, scan}
        bool changed;  // Clear Screen toggled and saved
    };
    // Two elements stand for an extended key and one for a plain key; the loop below tells them
    // apart by size.
    const std::vector<uint8_t> down{0, kDown}, space{' '}, esc{27}, f10{0, kF10}, f1{0, kF1}, yes{'y'}, no{'n'};
    const Case cases[] = {
        {"F10 without changes", {f10}, false},
        {"Esc and Y without changes", {esc, yes}, false},
        {"a change not saved", {down, down, down, down, space, f10, no}, false},
        {"a change saved with F1", {down, down, down, down, space, f1, f10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The harness has settled the file, so these lines already hold the directory in place of
        // "$".
        const std::vector<std::string> written = h.section_before();  // GFILES in both paths
        std::vector<std::string> dollar = with_line(written, "ASCII_PATH          =$");
        dollar = with_line(dollar, "ANSI_PATH           =$");
        // This changes the file but not ini_before(), so ini_with_section() still builds on the
        // original text around the section.
        ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(dollar)));
        // The open session must be closed before the stage can load the rewritten section. The
        // file is not settled again after that, so the "$" is still in it when the editor starts.
        h.session.finish();
        ASSERT_TRUE(run_settings_stage(h.session, h.config));
        for (const auto& k : c.keys) {
            if (k.size() == 2)
                h.display.ext(k[1]);
            else
                h.display.key(k[0]);
        }
        EXPECT_TRUE(h.run());
        // The directory is expected even where the change was refused: answering No drops the
        // toggle but not the write-back of the paths.
        EXPECT_EQ(h.ini_bytes(),
                  h.ini_with_section(c.changed ? with_line(written, "CLEAR_SCREEN        =No") : written));
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "every key was read, no other question";
    }
}

TEST(EditorLeave, AnExtendedKeyAtThePromptIsReadWhole) {
    Harness h;
    h.display.key(27);
    // Queued as codes 1 and 2, so the second Esc is code 3. If the prompt took the first code
    // alone, the scan code would be left over as a key for the item list.
    h.display.ext(0x20);  // Alt-D: its scan code is a blank, which must not act as Space
    h.display.key(27);
    h.display.key('y');
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.display.shots.size(), h.display.queued);
    // Shot 3 is back in the item list, and equality with shot 0 shows that the leftover scan code
    // did not act on item 1.
    EXPECT_EQ(h.display.shots.at(3).cells, h.display.shots.at(0).cells);
}

TEST(EditorLeave, ToggledBackIsNoChange) {
    Harness h;
    // Five Downs lead to item 6, Pause Screen.
    for (int i = 0; i < 5; ++i) h.display.ext(kDown);
    // Enter and Space both toggle, so the value goes from Yes to No and back. Whether there are
    // changes depends on the values and not on keys having been pressed.
    h.display.key(13);
    h.display.key(' ');
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no prompt";
    EXPECT_EQ(h.ini_bytes(), h.ini_before());
}

TEST(EditorSave, F1WritesTheSectionAndReloadsSoF10AsksNothing) {
    for (DemoFlavour flavour : {DemoFlavour::dos, DemoFlavour::native}) {
        HarnessOptions o;
        o.flavour = flavour;
        Harness h(o);
        // Six Downs lead to item 7.
        for (int i = 0; i < 6; ++i) h.display.ext(kDown);
        h.display.key(' ');  // Allow Abort: Yes -> No
        h.display.ext(kF1);
        std::string after_f1;
        // `queued` is now the index of the first code of F10, so the hook reads the file after F1
        // has been handled in full and before F10 can write anything.
        h.display.before_key[h.display.queued] = [&] { after_f1 = h.ini_bytes(); };
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        const std::string expected = h.ini_with_section(with_line(h.section_before(), "ALLOW_ABORT         =No"));
        EXPECT_EQ(after_f1, expected) << "written by F1";
        EXPECT_EQ(h.ini_bytes(), expected) << "and left so";
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no prompt after F1";
        // The last four shots belong to F1 and F10, two codes each: size - 4 is the screen before
        // F1 and size - 2 the one after it.
        const Shot& s = h.display.shots.at(h.display.shots.size() - 2);
        EXPECT_EQ(s.cells, h.display.shots.at(h.display.shots.size() - 4).cells) << "F1 draws nothing";
        EXPECT_TRUE(h.display.beeps.empty());
    }
}

// Opened on a section holding invalid values: the first of them is the current item and its
// message is shown; F1 writes the values as shown, an unreadable yes/no as the No it shows.
TEST(EditorInvalid, OpensOnTheFirstInvalidItemAndF1CorrectsIt) {
    Harness h;
    std::vector<std::string> invalid = h.section_before();
    // The order of these two replacements does not matter, since each goes to its own line. Clear
    // Screen is item 5 and comes before Show List Only Once, item 8, so it is the one opened on.
    invalid = with_line(invalid, "SHOW_ONLY_ONCE      =Maybe");
    invalid = with_line(invalid, "CLEAR_SCREEN        =?");
    ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(invalid)));
    h.session.finish();
    SettingFaults faults;
    // The load has to fail here: its faults are what the editor needs to know which items to
    // explain. The call after it keeps the section open for editing despite them.
    ASSERT_FALSE(run_settings_stage(h.session, h.config, SettingsAccess::edit, faults));
    ASSERT_TRUE(keep_invalid_section_for_editing(h.session, faults));
    h.display.key(' ');  // dismisses the message
    h.display.ext(kF1);
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // The message is up before any key is read, so it is already in shot 0.
    const Shot& first = h.display.shots.at(0);
    EXPECT_EQ(first.text(11, 11, 57), "WWIV.INI entry for CLEAR_SCREEN must contain a Yes or No.");
    const Shot& after = h.display.shots.at(1);
    EXPECT_TRUE(after.attrs_are(kItemColumn, item_row(5), kItemWidth, 0x5F)) << "Clear Screen is the current item";
    // "Clear Screen" has 12 characters and "No" 2, so 28 blanks fill the 42 columns.
    EXPECT_EQ(after.text(19, item_row(5), 42), "Clear Screen" + std::string(28, ' ') + "No");
    EXPECT_EQ(after.row(23).substr(0, 65), kHelp[4]);
    std::vector<std::string> corrected = with_line(invalid, "CLEAR_SCREEN        =No");
    // This item was never visited, but its unreadable text is shown as No and so is written as No
    // along with the rest.
    corrected = with_line(corrected, "SHOW_ONLY_ONCE      =No");
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(corrected));
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "nothing left to ask after F1";
}

// Each other invalid item's message is shown when the sysop reaches it, once; going back to
// one already seen shows nothing again, and an item never reached shows nothing.
TEST(EditorInvalid, EachInvalidItemSaysWhyWhenReached) {
    Harness h;
    std::vector<std::string> invalid = h.section_before();
    invalid = with_line(invalid, "CLEAR_SCREEN        =?");
    invalid = with_line(invalid, "SHOW_ONLY_ONCE      =Maybe");
    // A well-formed number outside the range, where the two above are unreadable words.
    invalid = with_line(invalid, "HEADER_STYLE        =99");
    ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(invalid)));
    h.session.finish();
    SettingFaults faults;
    ASSERT_FALSE(run_settings_stage(h.session, h.config, SettingsAccess::edit, faults));
    ASSERT_TRUE(keep_invalid_section_for_editing(h.session, faults));
    h.display.key(' ');  // dismisses the first message
    // From item 5 to item 8.
    for (int i = 0; i < 3; ++i) h.display.ext(kDown);  // to Show Only Once
    h.display.key(' ');                                // dismisses its message
    // If the message came up again on Clear Screen, it would swallow a code of F10, and the count
    // of shots at the end would no longer match.
    for (int i = 0; i < 3; ++i) h.display.ext(kUp);    // back to Clear Screen
    h.display.ext(kF10);
    h.display.key('n');
    h.run();
    auto times = [&](const std::string& message) {
        int n = 0;
        for (size_t i = 0; i < h.display.shots.size(); ++i)
            if (h.display.shots[i].row(11).find(message) != std::string::npos &&
                (i == 0 || h.display.shots[i - 1].row(11).find(message) == std::string::npos))
                ++n;
        return n;
    };
    EXPECT_EQ(times("WWIV.INI entry for CLEAR_SCREEN must contain a Yes or No."), 1);
    EXPECT_EQ(times("WWIV.INI entry for SHOW_ONLY_ONCE must contain a Yes or No."), 1);
    // The text stops before the permitted values, so any wording of the rest would be found.
    EXPECT_EQ(times("WWIV.INI entry for HEADER_STYLE must contain"), 0) << "Header Style was never reached";
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "every key was read";
}

// A save writes an invalid value once the sysop has corrected it, and leaves one still invalid,
// edited or not, as the file holds it, so no save writes a value the checks refuse and the
// next run names it again. Both ways of saving: F1, and F10 with Y.
TEST(EditorInvalid, OnlyCorrectedValuesAreWrittenTheOthersKeepTheirText) {
    for (const bool f1 : {true, false}) {
        SCOPED_TRACE(f1 ? "F1, then F10 and Y" : "F10 and Y");
        Harness h;
        std::vector<std::string> invalid = h.section_before();
        // X and Z are not among the option letters, so adding Deaths below gives BXZD, which is
        // still refused. The file must then keep BXZ and not the edited text.
        invalid = with_line(invalid, "TODAY_OPTS          =BXZ");     // edited, still invalid
        invalid = with_line(invalid, "CLEAR_SCREEN        =?");       // unreadable: No
        invalid = with_line(invalid, "HEADER_STYLE        =x9");     // left as it is
        invalid = with_line(invalid, "LIST_COLORS         =x,2,5,7,1,2,1");  // corrected
        ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(invalid)));
        h.session.finish();
        SettingFaults faults;
        ASSERT_FALSE(run_settings_stage(h.session, h.config, SettingsAccess::edit, faults));
        ASSERT_TRUE(keep_invalid_section_for_editing(h.session, faults));
        h.display.key(' ');   // dismisses the List Colors message
        // Enter opens the configurator, 'c' changes the colour it starts on, and 'q' returns to
        // the items.
        h.display.key('\r');  // the configurator: the first digit "x" changed to 0
        h.display.key('c');
        h.display.key('q');
        // The editor opened on item 13, so the first Down wraps to item 1 and the other three
        // reach item 4.
        for (int i = 0; i < 4; ++i) h.display.ext(kDown);  // to Today Options
        h.display.key(' ');                                // dismisses its message
        h.display.key('\r');                               // Deaths added: BXZD
        h.display.ext(kDown);
        h.display.key('\r');
        // Esc closes the options list; the next Down then moves in the item list again.
        h.display.key(0x1B);
        h.display.ext(kDown);  // to Clear Screen
        h.display.key(' ');    // dismisses its message
        std::string after_f1;
        if (f1) {
            h.display.ext(kF1);
            // Set at the first code of F10, so it sees what F1 wrote before the second save.
            h.display.before_key[h.display.queued] = [&] { after_f1 = h.ini_bytes(); };
        }
        h.display.ext(kF10);
        // The index of the answer, whose shot therefore shows the prompt. It is taken after F10 is
        // queued so that it holds for both runs of the loop.
        const size_t prompt = h.display.queued;
        h.display.key('y');
        EXPECT_TRUE(h.run());
        // Built from the invalid lines, so Today Options and Header Style are expected with their
        // old text, and just the two corrected lines differ.
        const std::string expected = h.ini_with_section(
            with_line(with_line(invalid, "CLEAR_SCREEN        =No"), "LIST_COLORS         =0,2,5,7,1,2,1"));
        if (f1) {
            EXPECT_EQ(after_f1, expected) << "written by F1";
        }
        EXPECT_EQ(h.ini_bytes(), expected);
        EXPECT_EQ(h.display.shots.at(prompt).row(23).substr(0, kChanges.size()), kChanges)
            << "the values still invalid leave something to save";
        EXPECT_EQ(h.display.shots.size(), h.display.queued) << "every key was read";
    }
}

// Two editors on one file: another one saves while this one is open. Keys this run did not
// change keep what the other wrote; a key both changed gets this run's value, and the editor
// says that the file had been changed since it was read.
TEST(EditorSave, AnotherSaveMeanwhileIsKeptAndAClashIsShown) {
    for (DemoFlavour flavour : {DemoFlavour::dos, DemoFlavour::native}) {
        HarnessOptions o;
        o.flavour = flavour;
        Harness h(o);
        const std::vector<std::string> lines = h.section_before();
        // The other editor's save: Clear Screen off, header style 5.
        const std::vector<std::string> theirs =
            with_line(with_line(lines, "CLEAR_SCREEN        =No"), "HEADER_STYLE        =5");
        // Five Downs lead to item 6, Pause Screen.
        for (int i = 0; i < 5; ++i) h.display.ext(kDown);
        // Runs just before the Space is read: the other save lands after this editor loaded the
        // file and before its own first save.
        h.display.before_key[h.display.queued] = [&] {
            ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(theirs)));
        };
        h.display.key(' ');  // Pause Screen: Yes -> No
        h.display.ext(kF1);
        // The index of the first code after F1, so its shot shows the screen once the first save
        // is complete.
        const size_t after_first = h.display.queued;
        std::string after_f1;
        h.display.before_key[after_first] = [&] { after_f1 = h.ini_bytes(); };
        // Six Downs, from item 6 to item 12. Using item_of() keeps the count right if items are
        // added between the two.
        for (int i = item_of("PAUSE_SCREEN"); i < item_of("HEADER_STYLE"); ++i) h.display.ext(kDown);  // to Header Style
        h.display.key('\r');
        h.display.type("3\r");
        // The second outside save makes the clash. After the first save this run holds header
        // style 5; it has since typed 3, while the file now says 6. Pause Screen stays at No in
        // it, so Header Style is the one key in conflict.
        h.display.before_key[h.display.queued] = [&] {
            ASSERT_TRUE(write_file(h.ini_name(), h.ini_with_section(with_line(with_line(theirs,
                "PAUSE_SCREEN        =No"), "HEADER_STYLE        =6"))));
        };
        h.display.ext(kF1);
        // F1 is handled by now, so the shot at this index shows the message it raised, and 'x'
        // dismisses it.
        const size_t message = h.display.queued;
        h.display.key('x');
        h.display.ext(kF10);
        EXPECT_TRUE(h.run());
        EXPECT_EQ(after_f1, h.ini_with_section(with_line(theirs, "PAUSE_SCREEN        =No")))
            << "the other editor's values stay beside this one's";
        EXPECT_EQ(h.display.shots.at(after_first).row(11).find("changed since"), std::string::npos)
            << "no clash in the first save";
        // What the other saved is shown once this save has met it.
        const Shot& shown = h.display.shots.at(after_first);
        // The values of the other save were taken over into the working copy. Otherwise the next
        // save would see 5 and No as changes and could put the old values back.
        EXPECT_EQ(shown.text(19, item_row(item_of("HEADER_STYLE")), 42), item_text("Header Style", "5"));
        EXPECT_EQ(shown.text(19, item_row(item_of("CLEAR_SCREEN")), 42), item_text("Clear Screen", "No"));
        EXPECT_EQ(shown.text(19, item_row(item_of("PAUSE_SCREEN")), 42), item_text("Pause Screen", "No"));
        const std::string expected = h.ini_with_section(
            with_line(with_line(theirs, "PAUSE_SCREEN        =No"), "HEADER_STYLE        =3"));
        EXPECT_EQ(h.ini_bytes(), expected) << "the later save wins the key both changed";
        EXPECT_EQ(h.display.shots.at(message).text(18, 11, 44), "WWIV.INI had been changed since it was read!");
    }
}

TEST(EditorSave, AFailedF1IsShownAndTheChangesStayUnsaved) {
    Harness h;
    for (int i = 0; i < 4; ++i) h.display.ext(kDown);
    h.display.key(' ');
    // The disk fills up right before F1 is read, after the harness has done its own writes.
    h.display.before_key[h.display.queued] = [] { install_disk_full(); };
    h.display.ext(kF1);
    const size_t message = h.display.queued;
    h.display.key('x');  // dismisses the message
    // Space is back before F10, so the save after the prompt can succeed.
    h.display.before_key[h.display.queued] = [] { disk_full = false; };
    h.display.ext(kF10);
    h.display.key('y');
    EXPECT_TRUE(h.run());
    const Shot& m = h.display.shots.at(message);
    EXPECT_EQ(m.text(27, 11, 25), "Could not write WWIV.INI!");
    EXPECT_TRUE(m.attrs_are(27, 11, 25, 0x1F));
    // The message has 25 characters; with a blank on each side the line is 27 long, and with both
    // corners the frame is 29 wide, from column 25.
    EXPECT_EQ(m.text(25, 10, 29), "\xDA" + std::string(27, '\xC4') + "\xBF");
    EXPECT_EQ(m.attr(25, 10), 0x1E);
    ASSERT_EQ(h.display.beeps.size(), 1u);
    EXPECT_EQ(h.display.beeps[0].hz, 2000u);
    EXPECT_EQ(h.display.beeps[0].ms, 30u);
    // message - 2 is the first code of F1, the screen before the failed save; message + 1 is the
    // one after the key that closed the window.
    EXPECT_EQ(h.display.shots.at(message + 1).cells, h.display.shots.at(message - 2).cells)
        << "the message window closes again";
    EXPECT_EQ(h.display.shots.back().row(23), padded(kChanges)) << "still unsaved";
    // The failed save kept the toggle as a pending change, so the Y at the end writes it.
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(with_line(h.section_before(), "CLEAR_SCREEN        =No")));
}

TEST(EditorSave, AFailedSaveOnTheWayOutIsShownAndReported) {
    Harness h;
    // In force before the editor starts, so the one save in this run meets the full disk.
    install_disk_full();
    for (int i = 0; i < 4; ++i) h.display.ext(kDown);
    h.display.key(' ');
    h.display.key(27);
    h.display.key('y');
    const size_t message = h.display.queued;
    // Both codes must be taken by the message: a scan code left in the queue would show up in the
    // key_waiting() check below.
    h.display.ext(kF1);  // an extended key dismisses it, scan code included
    EXPECT_FALSE(h.run());
    // The flag is global, so it is cleared here for whatever runs next.
    disk_full = false;
    EXPECT_EQ(h.display.shots.at(message).text(27, 11, 25), "Could not write WWIV.INI!");
    EXPECT_EQ(h.display.beeps.size(), 1u);
    EXPECT_FALSE(h.display.key_waiting());
    EXPECT_EQ(h.ini_bytes(), h.ini_before()) << "the file keeps its old text";
    expect_blank_end(h);
}

TEST(EditorReset, F5OnDefaultsRedrawsNothing) {
    Harness h;  // the DOS tree loads GFILES for both list paths: all defaults
    h.display.ext(kDown);
    h.display.ext(kF5);
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // Down is codes 0 and 1, F5 codes 2 and 3, so shot 2 is the screen before F5 and shot 4 the
    // one after it.
    EXPECT_EQ(h.display.shots.at(4).cells, h.display.shots.at(2).cells);
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no changes";
}

TEST(EditorReset, F5AfterEditsOfDefaultsLeavesNoChanges) {
    Harness h;
    for (int i = 0; i < 4; ++i) h.display.ext(kDown);
    h.display.key(' ');       // Clear Screen
    h.display.ext(kDown);
    h.display.ext(kDown);
    h.display.key(' ');       // Allow Abort
    // Seven steps up from item 7: six reach item 1 and the seventh wraps to item 13.
    h.display.ext(kUp);
    h.display.ext(kUp);
    h.display.ext(kUp);
    h.display.ext(kUp);
    h.display.ext(kUp);
    h.display.ext(kUp);
    h.display.ext(kUp);       // item 13
    h.display.key(13);
    h.display.type("cq");     // a colour changed in the configurator
    h.display.ext(kF5);
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // Each edited value is back at its default, which is also what was loaded, so nothing counts
    // as changed although three items were edited.
    EXPECT_EQ(h.display.shots.size(), h.display.queued) << "no prompt";
    EXPECT_EQ(h.ini_bytes(), h.ini_before());
}

TEST(EditorReset, F5SetsEveryFieldRedrawsChangedLinesAndKeepsTheHighlight) {
    Harness h;
    h.preset([](ListerSettings& s) {
        // Each value set here differs from its default, so F5 has to restore all of them. The ANSI
        // path is left alone and is at its default already.
        s.ascii_path = "C:\\OUT";
        s.today_path = "C:\\TODAY";
        s.today_opts = "BD";
        s.clear_screen = false;
        s.pause_screen = false;
        s.allow_abort = false;
        s.show_only_once = true;
        s.save_blank_lists = true;
        s.show_blank_lists = true;
        s.add_user_numbers = true;
        s.header_style = 7;
        s.list_colors = "9999999";
    });
    h.display.ext(kUp);
    h.display.ext(kUp);  // the item before the colours: Header Style
    h.display.ext(kF5);
    h.display.ext(kF1);
    h.display.ext(kF10);
    EXPECT_TRUE(h.run());
    // Two Ups and F5 are codes 0 to 5, so shot 6 is the screen after the reset, before F1 saves
    // it.
    const Shot& s = h.display.shots.at(6);
    const std::vector<std::string> lines = default_lines("GFILES");
    EXPECT_EQ(s.text(19, 5, 42), item_text("ASCII File Path", "GFILES"));
    EXPECT_EQ(s.text(19, 7, 42), item_text("Today File Path", ""));
    EXPECT_EQ(s.text(19, 8, 42), item_text("Today Options", ""));
    EXPECT_EQ(s.text(19, 9, 42), item_text("Clear Screen", "Yes"));
    const int style = item_of("HEADER_STYLE");
    ASSERT_EQ(style, kItemCount - 1);
    EXPECT_EQ(s.text(19, item_row(style), 42), item_text("Header Style", "1"));
    EXPECT_EQ(highlighted_item(s, 0x5F), style);
    // Redrawing a changed line must use the normal colour, not the highlight of the current item.
    for (int item = 1; item < style; ++item) EXPECT_TRUE(s.attrs_are(19, item_row(item), 42, 0x3F)) << item;
    EXPECT_EQ(h.ini_bytes(), h.ini_with_section(lines)) << "colours reset too";
}

// The list paths are reset to what a fresh section's "$" is: the BBS's GFILES directory,
// compared with its case, or "$" itself where that directory is no path the lister can use
// (never a directory the BBS does not have).
TEST(EditorReset, F5GivesTheListPathsWhatAFreshSectionsDollarIs) {
    const struct {
        const char* name;
        DemoFlavour flavour;
        const char* gfiles_dir_text;  // CONFIG.DAT's; "" the flavour's own
        const char* path;
    } cases[] = {
        {"a native tree's gfiles", DemoFlavour::native, "", "gfiles"},
        {"a GFILES directory with a long name", DemoFlavour::dos, "GFILESDIRECTORY\\", "$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessOptions o;
        o.flavour = c.flavour;
        o.demo.gfiles_dir_text = c.gfiles_dir_text;
        Harness h(o);
        // On the native tree this differs from the default "gfiles" in case alone, so the reset
        // has to count as a change.
        h.preset([](ListerSettings& s) { s.ascii_path = "GFILES"; });
        h.display.ext(kF5);
        h.display.ext(kF10);
        h.display.key('n');
        EXPECT_TRUE(h.run());
        // F5 is codes 0 and 1, so shot 2 is the screen after it.
        const Shot& s = h.display.shots.at(2);
        EXPECT_EQ(s.text(19, 5, 42), item_text("ASCII File Path", c.path));
        EXPECT_EQ(s.text(19, 6, 42), item_text("ANSI File Path", c.path));
        if (c.flavour == DemoFlavour::native) {
            // The prompt proves that the comparison minds the case: if GFILES and gfiles were
            // taken as equal, F10 would have left at once.
            EXPECT_EQ(h.display.shots.back().row(23), padded(kChanges));
        }
    }
}

TEST(EditorScreen, ALongFilenameStopsAtTheEndOfItsRow) {
    Harness h;
    // 162 characters, more than twice the 70 columns between column 10 and the end of the row.
    const std::string path = "C:\\" + std::string(150, 'P') + "\\WWIV.INI";
    h.display.ext(kF10);
    EXPECT_TRUE(h.run(path));
    const Shot& s = h.display.shots.at(0);
    EXPECT_EQ(s.text(10, 22, 70), path.substr(0, 70));
    // Text running on past column 79 would land at the start of this row, since the cells of the
    // screen follow one another.
    EXPECT_EQ(s.row(23), padded(kHelp[0]));
    EXPECT_EQ(s.text(0, 24, 16), "F1 Save   F5 Res");
}

TEST(EditorScreen, MonochromeTogglesAndMovesUseTheMonochromeAttributes) {
    HarnessOptions o;
    o.video_mode = 7;
    Harness h(o);
    for (int i = 0; i < 4; ++i) h.display.ext(kDown);
    h.display.key(' ');
    h.display.ext(kF10);
    h.display.key('n');
    EXPECT_TRUE(h.run());
    // Four Downs are codes 0 to 7 and the Space is code 8, so shot 9 shows the toggled line before
    // F10 is read.
    const Shot& s = h.display.shots.at(9);
    EXPECT_EQ(highlighted_item(s, 0x0F), 5);
    EXPECT_EQ(s.text(19, 9, 42), item_text("Clear Screen", "No"));
    for (int item = 1; item <= kItemCount; ++item)
        if (item != 5) {
            // The full 42 columns hold for the colours item as well, unlike in the colour mode,
            // where its bar beyond the label has another attribute.
            EXPECT_TRUE(s.attrs_are(19, item + 4, 42, 0x70)) << item;
        }
    EXPECT_TRUE(s.attrs_are(0, 23, 80, 0x0F)) << "help line";
    EXPECT_TRUE(h.display.shots.back().attrs_are(0, 23, 80, 0x70)) << "prompt row";
}

}  // namespace
}  // namespace editor_test
