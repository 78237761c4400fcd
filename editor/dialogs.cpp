// SPDX-License-Identifier: Apache-2.0
#include "editor/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/find_file.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

namespace {

constexpr int kDialogAttr = 0x1E;
constexpr int kDialogStyle = 5;
constexpr int kTextAttr = 0x1F;
constexpr int kEntryRow = 11;
constexpr int kLongestPath = 40;

// A path dialog's window: the prompt and the entry field, centred on the screen.
int path_window_x(int prompt_width) { return (80 - (prompt_width + kLongestPath + 5)) / 2; }

constexpr int kFirstOptionRow = 8;
constexpr int kOptionColumn = 33;
constexpr int kMarkColumn = 34;
constexpr int kOptionWidth = 13;
constexpr uint8_t kMark = 0xF9;

}  // namespace

int is_directory(const char* path) { return platform::can_enter_directory(path) ? 1 : 0; }

void path_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    const SettingSpec& spec = item_setting(item);
    const int prompt_width = static_cast<int>(std::strlen(spec.prompt));
    const int window_x = path_window_x(prompt_width);
    SavedWindow* window = open_window(window_x, 10, prompt_width + kLongestPath + 5, 3, kDialogAttr, kDialogStyle);
    put_text_at(window_x + 2, kEntryRow, kTextAttr, spec.prompt);
    screen_flush();
    input_line(ctx.line, kLongestPath, window_x + 2 + prompt_width + 1, kEntryRow, kTextAttr, 1);

    std::string& field = working.*spec.text;
    if (ctx.line[0] == '\0') {
        field.clear();
        close_window(window);
    } else if (is_directory(ctx.line)) {
        field = ctx.line;
        close_window(window);
    } else {
        close_window(window);
        show_message_window("Invalid directory!");
    }
    draw_item_line(item, working, ctx.highlight_attr);
}

void today_options_checklist(int item, ListerSettings& working, EditorContext& ctx) {
    const SettingSpec& spec = item_setting(item);
    const std::span<const SettingChoice> choices = spec.choices;
    const int count = static_cast<int>(choices.size());
    SavedWindow* window = open_window(31, 7, 17, count + 2, kDialogAttr, kDialogStyle);
    for (int i = 0; i < count; ++i)
        put_text_at(kOptionColumn, kFirstOptionRow + i, kTextAttr, (std::string("( ) ") + choices[i].name).c_str());
    std::string& opts = working.*spec.text;
    const size_t capacity = spec.max_length;
    for (char c : opts)
        for (int i = 0; i < count; ++i)
            if (c == choices[i].letter) put_char_at(kMarkColumn, kFirstOptionRow + i, kTextAttr, kMark);

    int current = 0;
    fill_attr_at(kOptionColumn, kFirstOptionRow, kOptionWidth, ctx.item_attr);
    screen_flush();
    for (;;) {
        const uint8_t key = get_key(1);
        if (key == 27) break;
        if (key == 0) {
            const uint8_t scan = get_key(0);
            if (scan == platform::scan::kUp || scan == platform::scan::kDown) {
                fill_attr_at(kOptionColumn, kFirstOptionRow + current, kOptionWidth, kTextAttr);
                const int last = count - 1;
                current = scan == platform::scan::kUp ? (current == 0 ? last : current - 1) : (current == last ? 0 : current + 1);
                fill_attr_at(kOptionColumn, kFirstOptionRow + current, kOptionWidth, 0x3F);
            }
        } else if (key == 13 || key == 32) {
            const char letter = choices[static_cast<size_t>(current)].letter;
            if (opts.find(letter) != std::string::npos) {
                std::erase(opts, letter);
                put_char_at(kMarkColumn, kFirstOptionRow + current, 0x3F, ' ');
            } else if (opts.size() < capacity) {
                opts += letter;
                put_char_at(kMarkColumn, kFirstOptionRow + current, 0x3F, kMark);
            } else {
                // Only a loaded value that repeats letters can be full; it is left as it is.
                speaker_beep();
            }
        }
        screen_flush();
    }
    close_window(window);
    draw_item_line(item, working, ctx.highlight_attr);
}

void header_style_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    const SettingSpec& spec = item_setting(item);
    SavedWindow* window = open_window(30, 10, 20, 3, kDialogAttr, kDialogStyle);
    put_text_at(32, kEntryRow, kTextAttr, spec.prompt);
    screen_flush();
    const int digits = static_cast<int>(std::to_string(spec.high).size());
    input_line(ctx.line, digits, 46, kEntryRow, kTextAttr, 1);
    if (ctx.line[0] != '\0') {
        const long n = std::strtol(ctx.line, nullptr, 10);
        if (n >= spec.low && n <= spec.high)
            working.*spec.number = static_cast<int16_t>(n);
        else
            speaker_beep();
    }
    close_window(window);
    draw_item_line(item, working, ctx.highlight_attr);
}

void toggle_yes_no(int item, ListerSettings& working, EditorContext& ctx) {
    const SettingSpec& spec = item_setting(item);
    if (spec.kind != SettingKind::yes_no) return;
    working.*spec.flag = !(working.*spec.flag);
    draw_item_line(item, working, ctx.highlight_attr);
}

void run_item_action(int item, ListerSettings& working, EditorContext& ctx) {
    if (item < 1 || item > kItemCount) return;
    switch (item_setting(item).kind) {
    case SettingKind::path: path_dialog(item, working, ctx); break;
    case SettingKind::options: today_options_checklist(item, working, ctx); break;
    case SettingKind::yes_no: toggle_yes_no(item, working, ctx); break;
    case SettingKind::number: header_style_dialog(item, working, ctx); break;
    case SettingKind::colours: break;  // the key loop opens the colour configurator
    }
}
