// SPDX-License-Identifier: Apache-2.0
#include "editor/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/palette.h"
#include "platform/find_file.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

namespace {

constexpr int kEntryRow = 11;
constexpr int kLongestPath = 40;

struct PathDialog {
    int window_x, window_width;
    int prompt_x;
    const char* prompt;
    int entry_x;
};

const PathDialog kPathDialogs[3] = {
    {12, 56, 14, "ASCII path:", 26},
    {12, 55, 14, "ANSI path:", 25},
    {9, 62, 11, "Today files path:", 29},
};

char* path_field(int item, ListerSettings& s) {
    switch (item) {
    case 1: return s.ascii_path;
    case 2: return s.ansi_path;
    default: return s.today_path;
    }
}

char* flag_field(int item, ListerSettings& s) {
    switch (item) {
    case 5: return &s.clear_screen_flag;
    case 6: return &s.pause_screen_flag;
    case 7: return &s.allow_abort_flag;
    case 8: return &s.show_only_once_flag;
    case 9: return &s.save_blank_lists_flag;
    case 10: return &s.show_blank_lists_flag;
    case 11: return &s.add_user_numbers_flag;
    default: return nullptr;
    }
}

struct Option {
    const char* text;
    char letter;
};

const Option kOptions[6] = {
    {"( ) Birthdays", 'B'}, {"( ) Deaths", 'D'},    {"( ) Holidays", 'H'},
    {"( ) Religious", 'I'}, {"( ) Reminders", 'R'}, {"( ) Events", 'S'},
};
constexpr int kFirstOptionRow = 8;
constexpr int kOptionColumn = 33;
constexpr int kMarkColumn = 34;
constexpr int kOptionWidth = 13;
constexpr uint8_t kMark = 0xF9;

}  // namespace

int is_directory(const char* path) { return platform::can_enter_directory(path) ? 1 : 0; }

void path_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const PathDialog& d = kPathDialogs[item - 1];
    char* field = path_field(item, working);
    bool invalid = false;
    {
        const Window window(screen, {d.window_x, 10, d.window_width, 3}, palette::kDialogFrame, palette::kDialogBox);
        put_text_at(screen, d.prompt_x, kEntryRow, palette::kDialogText, d.prompt);
        screen_flush(screen);
        input_line(screen, ctx.line, kLongestPath, d.entry_x, kEntryRow, palette::kDialogText, true);

        if (ctx.line[0] == '\0')
            field[0] = '\0';
        else if (is_directory(ctx.line))
            std::snprintf(field, sizeof working.ascii_path, "%s", ctx.line);
        else
            invalid = true;
    }
    if (invalid) show_message_window(screen, "Invalid directory!");
    draw_item_line(screen, item, working, ctx.highlight_attr);
}

void today_options_checklist(ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    Window window(screen, {31, 7, 17, 8}, palette::kDialogFrame, palette::kDialogBox);
    for (int i = 0; i < 6; ++i)
        put_text_at(screen, kOptionColumn, kFirstOptionRow + i, palette::kDialogText, kOptions[i].text);
    char* opts = working.today_opts;
    const size_t capacity = sizeof working.today_opts - 1;
    for (size_t k = 0; k < capacity && opts[k] != '\0'; ++k)
        for (int i = 0; i < 6; ++i)
            if (opts[k] == kOptions[i].letter)
                put_char_at(screen, kMarkColumn, kFirstOptionRow + i, palette::kDialogText, kMark);

    int current = 0;
    fill_attr_at(screen, kOptionColumn, kFirstOptionRow, kOptionWidth, ctx.item_attr);
    screen_flush(screen);
    for (;;) {
        const uint8_t pressed = get_key(screen, true);
        if (pressed == key::kEsc) break;
        if (pressed == key::kExtended) {
            const uint8_t scan = get_key(screen, false);
            if (scan == platform::scan::kUp || scan == platform::scan::kDown) {
                fill_attr_at(screen, kOptionColumn, kFirstOptionRow + current, kOptionWidth, palette::kDialogText);
                current = scan == platform::scan::kUp ? (current == 0 ? 5 : current - 1) : (current == 5 ? 0 : current + 1);
                fill_attr_at(screen, kOptionColumn, kFirstOptionRow + current, kOptionWidth, palette::kListText);
            }
        } else if (pressed == key::kEnter || pressed == key::kSpace) {
            const char letter = kOptions[current].letter;
            const size_t len = strnlen(opts, capacity);
            if (std::memchr(opts, letter, len) != nullptr) {
                size_t kept = 0;
                for (size_t k = 0; k < len; ++k)
                    if (opts[k] != letter) opts[kept++] = opts[k];
                opts[kept] = '\0';
                put_char_at(screen, kMarkColumn, kFirstOptionRow + current, palette::kListText, ' ');
            } else if (len < capacity) {
                opts[len] = letter;
                opts[len + 1] = '\0';
                put_char_at(screen, kMarkColumn, kFirstOptionRow + current, palette::kListText, kMark);
            } else {
                // Only a loaded value that repeats letters can be full; it is left as it is.
                speaker_beep(screen);
            }
        }
        screen_flush(screen);
    }
    window.close();
    draw_item_line(screen, 4, working, ctx.highlight_attr);
}

void header_style_dialog(ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    Window window(screen, {30, 10, 20, 3}, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, 32, kEntryRow, palette::kDialogText, "Header style:");
    screen_flush(screen);
    input_line(screen, ctx.line, 2, 46, kEntryRow, palette::kDialogText, true);
    if (ctx.line[0] != '\0') {
        const long style = std::strtol(ctx.line, nullptr, 10);
        if (style >= 1 && style <= 11)
            working.header_style = static_cast<int16_t>(style);
        else
            speaker_beep(screen);
    }
    window.close();
    draw_item_line(screen, 12, working, ctx.highlight_attr);
}

void toggle_yes_no(int item, ListerSettings& working, EditorContext& ctx) {
    char* flag = flag_field(item, working);
    if (flag == nullptr) return;
    *flag = *flag == 'Y' ? 'N' : 'Y';
    draw_item_line(ctx.screen, item, working, ctx.highlight_attr);
}

void run_item_action(int item, ListerSettings& working, EditorContext& ctx) {
    if (item >= 1 && item <= 3)
        path_dialog(item, working, ctx);
    else if (item == 4)
        today_options_checklist(working, ctx);
    else if (item >= 5 && item <= 11)
        toggle_yes_no(item, working, ctx);
    else if (item == 12)
        header_style_dialog(working, ctx);
}
