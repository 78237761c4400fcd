// SPDX-License-Identifier: Apache-2.0
#include "editor/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "driver/settings.h"
#include "editor/palette.h"
#include "platform/find_file.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

namespace {

// Each dialog takes its prompt, choices or limits from the row that item_setting returns, opens a
// window, reads keys and writes an accepted value straight into the working copy through the row's
// member pointer. run_item_action picks the dialog by the row's kind. The path and number dialogs
// type into the shared ctx.line, so whatever it held before is lost. Each window is closed before
// the item's line is redrawn, because the dialogs open over the item list.
constexpr int kEntryRow = 11;
constexpr int kLongestPath = 40;
constexpr uint8_t kMark = 0xF9;

// A dialog's box: the prompt, a blank, the entry and the frame's margins, centred across
// the screen on the rows around the entry.
Rect entry_box(const VirtualScreen& screen, int prompt_width, int entry_width) {
    // The 5 is two frame columns, a margin inside each, and the blank between prompt and entry. A
    // 12-character prompt with a 40-cell entry gives width 57, so x is 11 on 80 columns and the
    // entry starts at column 26.
    const int width = prompt_width + entry_width + 5;
    return {(screen.columns() - width) / 2, kEntryRow - 1, width, 3};
}

// The rule's reason in a window just below the dialog, which stays open above it: the sysop
// sees what was typed and why it is refused, and types again.
void show_below(VirtualScreen& screen, const Rect& dialog, const std::string& text) {
    // Frame and margins take 4 columns, so an 80-column screen shows at most 76 characters and the
    // rest of the reason is cut.
    const int room = screen.columns() - 4;
    const std::string shown = text.substr(0, static_cast<size_t>(room));
    const int width = static_cast<int>(shown.size()) + 4;
    const int x = (screen.columns() - width) / 2;
    // The window lives until the function returns, so waiting for the key at the end is what keeps
    // it readable.
    const Window window(screen, {x, dialog.bottom() + 1, width, 3}, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, x + 2, dialog.bottom() + 2, palette::kDialogText, shown.c_str());
    speaker_beep(screen);
    screen_flush(screen);
    wait_for_key(screen);
}

}  // namespace

int is_directory(const char* path) { return platform::can_enter_directory(path) ? 1 : 0; }

void path_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    const int prompt_width = static_cast<int>(std::strlen(row.prompt));
    const Rect box = entry_box(screen, prompt_width, kLongestPath);
    const int entry_x = box.x + 2 + prompt_width + 1;
    // A reference into the working copy: assigning to it is the edit itself, with no later commit
    // step.
    std::string& field = working.*row.text;
    bool invalid = false;
    {
        // The inner block ends this window's life before the message window, which uses the same
        // rows, and before the item line is redrawn.
        const Window window(screen, box, palette::kDialogFrame, palette::kDialogBox);
        put_text_at(screen, box.x + 2, kEntryRow, palette::kDialogText, row.prompt);
        for (;;) {
            screen_flush(screen);
            input_line(screen, ctx.line, kLongestPath, entry_x, kEntryRow, palette::kDialogText, true);
            // An empty entry clears the setting and skips both path checks.
            if (ctx.line[0] == '\0') {
                field.clear();
            } else if (const std::optional<PathFault> why = path_fault(row, ctx.line)) {
                // A path the DOS lister cannot use: said in the dialog, which stays open with
                // the refused text (typed on the visible screen only) in its entry.
                put_text_at(screen, entry_x, kEntryRow, palette::kDialogText, ctx.line);
                show_below(screen, box, why->brief);
                // Pads an empty string to 40 blanks, wiping the refused text before the entry is
                // read again. Only this branch repeats the loop; the others reach the break.
                print_at(screen, entry_x, kEntryRow, palette::kDialogText, "%*s", kLongestPath, "");
                continue;
            } else if (is_directory(ctx.line)) {
                field = ctx.line;
            } else {
                // The setting keeps its old value; the message waits until the dialog has closed.
                invalid = true;
            }
            break;
        }
    }
    if (invalid) show_message_window(screen, "Invalid directory!");
    draw_item_line(screen, item, working, ctx.highlight_attr);
}

void options_checklist(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    const std::span<const SettingChoice> choices = row.choices;
    const int count = static_cast<int>(choices.size());
    // One line per choice, "( ) Name", as wide as the longest; the mark between the brackets.
    int option_width = 0;
    // The 4 counts the "( ) " before the name, so a longest name of 8 gives 12 cells and a box 16
    // wide.
    for (const SettingChoice& c : choices) option_width = std::max(option_width, 4 + static_cast<int>(std::strlen(c.name)));
    const int width = option_width + 4;
    Window window(screen, {(screen.columns() - width) / 2, 7, width, count + 2}, palette::kDialogFrame,
                  palette::kDialogBox);
    const int option_x = window.box().x + 2;
    const int mark_x = option_x + 1;
    const int first_row = window.box().y + 1;
    for (int i = 0; i < count; ++i)
        put_text_at(screen, option_x, first_row + i, palette::kDialogText,
                    (std::string("( ) ") + choices[static_cast<size_t>(i)].name).c_str());
    std::string& opts = working.*row.text;
    const size_t capacity = row.max_length;
    // Letters that match no choice get no mark but stay in the value. A repeated letter just marks
    // the same row again.
    for (char c : opts)
        for (int i = 0; i < count; ++i)
            if (c == choices[static_cast<size_t>(i)].letter)
                put_char_at(screen, mark_x, first_row + i, palette::kDialogText, kMark);

    int current = 0;
    fill_attr_at(screen, option_x, first_row, option_width, ctx.item_attr);
    screen_flush(screen);
    for (;;) {
        const uint8_t pressed = get_key(screen, true);
        // Esc ends the checklist but undoes nothing, since each toggle has already changed the
        // working copy.
        if (pressed == key::kEsc) break;
        if (pressed == key::kExtended) {
            // The scan code is read even for keys that are ignored, or it would be taken for a key
            // of its own on the next pass.
            const uint8_t scan = get_key(screen, false);
            if (scan == platform::scan::kUp || scan == platform::scan::kDown) {
                fill_attr_at(screen, option_x, first_row + current, option_width, palette::kDialogText);
                const int last = count - 1;
                // The highlight wraps: with 5 choices, up from 0 goes to 4 and down from 4 goes to
                // 0.
                current = scan == platform::scan::kUp ? (current == 0 ? last : current - 1) : (current == last ? 0 : current + 1);
                fill_attr_at(screen, option_x, first_row + current, option_width, palette::kListText);
            }
        } else if (pressed == key::kEnter || pressed == key::kSpace) {
            const char letter = choices[static_cast<size_t>(current)].letter;
            if (opts.find(letter) != std::string::npos) {
                // Removes every occurrence, so switching A off in "AAB" leaves "B" and the cleared
                // mark agrees with the value.
                std::erase(opts, letter);
                put_char_at(screen, mark_x, first_row + current, palette::kListText, ' ');
            } else if (opts.size() < capacity) {
                // Letters are kept in the order they were switched on, not in the order of the
                // choices.
                opts += letter;
                put_char_at(screen, mark_x, first_row + current, palette::kListText, kMark);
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

void number_dialog(int item, ListerSettings& working, EditorContext& ctx) {
    VirtualScreen& screen = ctx.screen;
    const SettingRow& row = item_setting(item);
    const int prompt_width = static_cast<int>(std::strlen(row.prompt));
    // The wider limit sets the entry's width, a minus sign included: limits 0 and 11 give 2 cells.
    const int digits = static_cast<int>(std::max(std::to_string(row.low).size(), std::to_string(row.high).size()));
    const Rect box = entry_box(screen, prompt_width, digits);
    Window window(screen, box, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, box.x + 2, kEntryRow, palette::kDialogText, row.prompt);
    screen_flush(screen);
    input_line(screen, ctx.line, digits, box.x + 2 + prompt_width + 1, kEntryRow, palette::kDialogText, true);
    // Unlike in the path dialog, an empty entry keeps the old value.
    if (ctx.line[0] != '\0') {
        // Parsing stops at the first character that is no digit, and text with no number gives 0,
        // which the range test then judges like a typed 0.
        const long n = std::strtol(ctx.line, nullptr, 10);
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
    // Callable directly for any item, so the kind is checked before row.flag is followed.
    if (row.kind != SettingKind::yes_no) return;
    working.*row.flag = !(working.*row.flag);
    draw_item_line(ctx.screen, item, working, ctx.highlight_attr);
}

void run_item_action(int item, ListerSettings& working, EditorContext& ctx) {
    // Checked first because item_setting is defined only for 1 to kItemCount.
    if (item < 1 || item > kItemCount) return;
    switch (item_setting(item).kind) {
    case SettingKind::path: path_dialog(item, working, ctx); break;
    case SettingKind::options: options_checklist(item, working, ctx); break;
    case SettingKind::yes_no: toggle_yes_no(item, working, ctx); break;
    case SettingKind::number: number_dialog(item, working, ctx); break;
    case SettingKind::colours: break;  // the key loop opens the colour configurator
    }
}
