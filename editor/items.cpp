// SPDX-License-Identifier: Apache-2.0
#include "editor/items.h"

#include <cstring>

#include "editor/palette.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

void choose_editor_attributes(EditorContext& ctx, bool mono) {
    ctx.title_attr = mono ? palette::kMonoBar : palette::kDialogText;
    ctx.item_attr = mono ? palette::kMonoBar : palette::kListText;
    ctx.highlight_attr = mono ? palette::kMonoHighlight : palette::kHighlight;
}

const char* yes_no_text(char flag) { return flag == 'Y' ? "Yes" : "No"; }

void draw_item_line(VirtualScreen& screen, int item, const ListerSettings& s, uint8_t attr) {
    const int x = kItemColumn;
    const int y = item_row(item);
    switch (item) {
    case 1: print_at(screen, x, y, attr, "ASCII File Path %26.26s", s.ascii_path); break;
    case 2: print_at(screen, x, y, attr, "ANSI File Path %27.27s", s.ansi_path); break;
    case 3: print_at(screen, x, y, attr, "Today File Path %26.26s", s.today_path); break;
    case 4: print_at(screen, x, y, attr, "Today Options %28.28s", s.today_opts); break;
    case 5: print_at(screen, x, y, attr, "Clear Screen %29s", yes_no_text(s.clear_screen_flag)); break;
    case 6: print_at(screen, x, y, attr, "Pause Screen %29s", yes_no_text(s.pause_screen_flag)); break;
    case 7: print_at(screen, x, y, attr, "Allow Abort %30s", yes_no_text(s.allow_abort_flag)); break;
    case 8: print_at(screen, x, y, attr, "Show List Only Once %22s", yes_no_text(s.show_only_once_flag)); break;
    case 9: print_at(screen, x, y, attr, "Save Blank Lists %25s", yes_no_text(s.save_blank_lists_flag)); break;
    case 10: print_at(screen, x, y, attr, "Show Blank Lists %25s", yes_no_text(s.show_blank_lists_flag)); break;
    case 11: print_at(screen, x, y, attr, "Add User Numbers %25s", yes_no_text(s.add_user_numbers_flag)); break;
    case 12: print_at(screen, x, y, attr, "Header Style %29d", s.header_style); break;
    case 13: put_text_at(screen, x, y, attr, "Configure Candlyte List Colors"); break;
    default: break;
    }
}

const char* item_help_text(int item) {
    static const char* const texts[kItemCount] = {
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
    return item >= 1 && item <= kItemCount ? texts[item - 1] : "";
}

bool settings_changed(const ListerSettings& a, const ListerSettings& b) {
    if (std::strncmp(a.ascii_path, b.ascii_path, sizeof a.ascii_path) != 0) return true;
    if (std::strncmp(a.ansi_path, b.ansi_path, sizeof a.ansi_path) != 0) return true;
    if (std::strncmp(a.today_path, b.today_path, sizeof a.today_path) != 0) return true;
    if (std::strncmp(a.today_opts, b.today_opts, sizeof a.today_opts) != 0) return true;
    if (a.clear_screen_flag != b.clear_screen_flag) return true;
    if (a.pause_screen_flag != b.pause_screen_flag) return true;
    if (a.allow_abort_flag != b.allow_abort_flag) return true;
    if (a.show_only_once_flag != b.show_only_once_flag) return true;
    if (a.save_blank_lists_flag != b.save_blank_lists_flag) return true;
    if (a.show_blank_lists_flag != b.show_blank_lists_flag) return true;
    if (a.add_user_numbers_flag != b.add_user_numbers_flag) return true;
    if (a.header_style != b.header_style) return true;
    for (int i = 0; i < 7; ++i)
        if (a.list_colors[i] != b.list_colors[i]) return true;
    return false;
}

uint8_t wait_for_key(VirtualScreen& screen) {
    const uint8_t k = get_key(screen, true);
    if (k == key::kExtended) get_key(screen, false);
    return k;
}

void show_message_window(VirtualScreen& screen, const char* text) {
    const int width = static_cast<int>(std::strlen(text)) + 4;
    // Centred by halving the spare columns, not by centre_x, whose rounding differs by one.
    const int x = (screen.columns() - width) / 2;
    const Window window(screen, {x, 10, width, 3}, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, x + 2, 11, palette::kDialogText, text);
    speaker_beep(screen);
    screen_flush(screen);
    wait_for_key(screen);
}
