// SPDX-License-Identifier: Apache-2.0
#include "editor/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "editor/palette.h"
#include "platform/find_file.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

namespace {

// Carries out the action of one editor item on the working copy. run_item_action picks the
// function by the kind in the item's settings row, and that function reaches its field through the
// row's member pointer, so one dialog serves every setting of its kind. Typed entries pass through
// the shared buffer ctx.line and are checked before the field changes, while the checklist and the
// toggle change it at once. The dialog boxes lie over the item window, so each is gone before the
// item's line is redrawn.
constexpr int kEntryRow = 11;
constexpr int kLongestPath = 40;

// A path dialog's window: the prompt and the entry field, centred on the screen.
int path_window_x(int prompt_width) { return (80 - (prompt_width + kLongestPath + 5)) / 2; }

constexpr int kFirstOptionRow = 8;
constexpr int kOptionColumn = 33;
constexpr int kMarkColumn = 34;
// The highlight bar covers columns 33 to 45: four characters of "( ) " and up to nine of the
// option's name.
constexpr int kOptionWidth = 13;
constexpr uint8_t kMark = 0xF9;

}  // namespace

int is_directory(const char* path) { return platform::can_enter_directory(path) ? 1 : 0; }

void path_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    const int prompt_width = static_cast<int>(std::strlen(row.prompt));
    // A 20-character prompt gives a box 65 wide at column 7. The prompt starts at 9, the entry at
    // 30, and its 40 characters end at 69, leaving a blank before the border at 71.
    const int window_x = path_window_x(prompt_width);
    std::string& field = working.*row.text;
    // Only noted inside the block, so that the entry box is gone before the message window opens.
    bool invalid = false;
    {
        const Window window(screen, {window_x, 10, prompt_width + kLongestPath + 5, 3}, palette::kDialogFrame,
                            palette::kDialogBox);
        put_text_at(screen, window_x + 2, kEntryRow, palette::kDialogText, row.prompt);
        screen_flush(screen);
        input_line(screen, ctx.line, kLongestPath, window_x + 2 + prompt_width + 1, kEntryRow, palette::kDialogText,
                   true);

        // An empty entry is a valid answer that clears the path. A name that is not a directory
        // leaves the old path as it was.
        if (ctx.line[0] == '\0')
            field.clear();
        else if (is_directory(ctx.line))
            field = ctx.line;
        else
            invalid = true;
    }
    if (invalid) show_message_window(screen, "Invalid directory!");
    draw_item_line(screen, item, working, ctx.highlight_attr);
}

// The setting is a string with one letter for each ticked option. Every toggle changes the working
// copy immediately, so Esc, the only way out, closes the list without undoing anything.
void today_options_checklist(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    const std::span<const SettingChoice> choices = row.choices;
    const int count = static_cast<int>(choices.size());
    Window window(screen, {31, 7, 17, count + 2}, palette::kDialogFrame, palette::kDialogBox);
    for (int i = 0; i < count; ++i)
        put_text_at(screen, kOptionColumn, kFirstOptionRow + i, palette::kDialogText,
                    (std::string("( ) ") + choices[static_cast<size_t>(i)].name).c_str());
    std::string& opts = working.*row.text;
    const size_t capacity = row.max_length;
    // A letter that matches no option gets no mark, but it stays in the value and counts towards
    // its capacity.
    for (char c : opts)
        for (int i = 0; i < count; ++i)
            if (c == choices[static_cast<size_t>(i)].letter)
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
                // The old row must lose its bar before current changes, as the row is worked out
                // from current. The move wraps: with four options, Up from 0 goes to 3 and Down
                // from 3 goes to 0.
                fill_attr_at(screen, kOptionColumn, kFirstOptionRow + current, kOptionWidth, palette::kDialogText);
                const int last = count - 1;
                current = scan == platform::scan::kUp ? (current == 0 ? last : current - 1) : (current == last ? 0 : current + 1);
                fill_attr_at(screen, kOptionColumn, kFirstOptionRow + current, kOptionWidth, palette::kListText);
            }
        } else if (pressed == key::kEnter || pressed == key::kSpace) {
            const char letter = choices[static_cast<size_t>(current)].letter;
            if (opts.find(letter) != std::string::npos) {
                // Removes every copy of the letter, so a loaded "AAB" becomes "B" in one press and
                // the cleared mark is true. Ticking appends instead, so the letters stand in the
                // order they were ticked.
                std::erase(opts, letter);
                put_char_at(screen, kMarkColumn, kFirstOptionRow + current, palette::kListText, ' ');
            } else if (opts.size() < capacity) {
                opts += letter;
                put_char_at(screen, kMarkColumn, kFirstOptionRow + current, palette::kListText, kMark);
            } else {
                // Only a loaded value that repeats letters can be full; it is left as it is.
                speaker_beep(screen);
            }
        }
        screen_flush(screen);
    }
    window.close();
    draw_item_line(screen, item, working, ctx.highlight_attr);
}

void header_style_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    Window window(screen, {30, 10, 20, 3}, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, 32, kEntryRow, palette::kDialogText, row.prompt);
    screen_flush(screen);
    // The entry is as wide as the highest allowed number: a limit of 12 would allow two digits.
    const int digits = static_cast<int>(std::to_string(row.high).size());
    input_line(screen, ctx.line, digits, 46, kEntryRow, palette::kDialogText, true);
    // Unlike in the path dialog, an empty entry keeps the old value.
    if (ctx.line[0] != '\0') {
        const long n = std::strtol(ctx.line, nullptr, 10);
        // The field's width alone does not keep the range: with a limit of 12, "99" can be typed
        // but only beeps and changes nothing. The test is made on the long, before it is narrowed
        // to int16_t.
        if (n >= row.low && n <= row.high)
            working.*row.number = static_cast<int16_t>(n);
        else
            speaker_beep(screen);
    }
    window.close();
    draw_item_line(screen, item, working, ctx.highlight_attr);
}

void toggle_yes_no(int item, ListerSettings& working, EditorContext& ctx) {
    const SettingRow& row = item_setting(item);
    // The flag pointer is used only for a yes_no row. The check is needed here because this
    // function can also be called without going through run_item_action.
    if (row.kind != SettingKind::yes_no) return;
    working.*row.flag = !(working.*row.flag);
    draw_item_line(ctx.screen, item, working, ctx.highlight_attr);
}

void run_item_action(int item, ListerSettings& working, EditorContext& ctx) {
    // Must come before item_setting, so that only numbers from 1 to kItemCount are looked up.
    if (item < 1 || item > kItemCount) return;
    switch (item_setting(item).kind) {
    case SettingKind::path: path_dialog(item, working, ctx); break;
    case SettingKind::options: today_options_checklist(item, working, ctx); break;
    case SettingKind::yes_no: toggle_yes_no(item, working, ctx); break;
    case SettingKind::number: header_style_dialog(item, working, ctx); break;
    // The configurator also needs the item window and the host records, which are not passed to
    // this function.
    case SettingKind::colours: break;  // the key loop opens the colour configurator
    }
}
