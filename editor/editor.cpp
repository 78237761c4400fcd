// SPDX-License-Identifier: Apache-2.0
#include "editor/editor.h"

#include <cstdio>
#include <cstring>

#include "candlyte_version.h"
#include "dosenv/multitasker.h"
#include "editor/colour_configurator.h"
#include "editor/dialogs.h"
#include "editor/items.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

namespace {

constexpr const char* kVersion = CANDLYTE_VERSION;
constexpr const char* kCredits = "(c) Candlyte Software";
constexpr const char* kSaveFailed = "Could not write WWIV.INI!";
constexpr const char* kChangedMeanwhile = "WWIV.INI had been changed since it was read!";
constexpr const char* kChangesPrompt = "Changes not saved.  Save changes to disk (Y/N)?";
constexpr const char* kExitPrompt = "Exit to DOS (Y/N)?";

constexpr uint8_t kEnter = 13, kSpace = 32, kEsc = 27;

uint8_t upper(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key; }

void fill_row(int y, int attr) {
    for (int x = 0; x <= virtual_screen.last_col; ++x) put_char_at(x, y, attr, ' ');
}

void draw_title(EditorContext& ctx) {
    std::snprintf(ctx.line, sizeof ctx.line, "Candlyte Config v%s %s", kVersion, kCredits);
    fill_row(0, ctx.title_attr);
    put_text_at(centre_x(static_cast<int>(std::strlen(ctx.line))), 0, ctx.title_attr, ctx.line);
}

void draw_bottom_rows(const std::string& ini_display_path) {
    fill_row(22, 0x3F);
    fill_row(23, 0x1F);
    fill_row(24, 0x3F);
    put_text_at(0, 22, 0x3E, "Filename:");
    // A long host path would run on into the rows below and past the end of the screen.
    const int room = virtual_screen.last_col + 1 - 10;
    const std::string shown = ini_display_path.substr(0, room > 0 ? static_cast<size_t>(room) : 0);
    put_text_at(10, 22, 0x3F, shown.c_str());
    put_text_at(0, 24, 0x3E, "F1");
    put_text_at(3, 24, 0x3F, "Save");
    put_text_at(10, 24, 0x3E, "F5");
    put_text_at(13, 24, 0x3F, "Reset defaults");
    put_text_at(44, 24, 0x3E, "F10");
    put_text_at(48, 24, 0x3F, "Exit");
}

SavedWindow* open_item_window(const ListerSettings& working, const EditorContext& ctx, int current) {
    SavedWindow* window = open_window(17, 4, 46, 15, 0x3E, 6);
    for (int item = 1; item <= kItemCount; ++item) draw_item_line(item, working, 0x3F);
    put_text_at(27, 18, 0x3E, " Use \x11\xC4\xD9 to change values ");
    fill_attr_at(kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
    return window;
}

void move_highlight(int& current, int to, const EditorContext& ctx) {
    fill_attr_at(kItemColumn, item_row(current), kItemWidth, ctx.item_attr);
    current = to;
    fill_attr_at(kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
}

// Puts the working copy back to the defaults, redrawing only the lines that change.
void reset_defaults(ListerSettings& w, const EditorContext& ctx, int current) {
    const ListerSettings d = default_settings("GFILES");
    for (int item = 1; item <= kItemCount; ++item) {
        const SettingSpec& spec = item_setting(item);
        ListerSettings before = w;
        copy_setting(w, d, spec);
        // The colours item shows no value.
        if (spec.kind != SettingKind::colours && !(before == w)) draw_item_line(item, w, 0x3F);
    }
    fill_attr_at(kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
}

// Values the file held invalid are written as the editor shows them, changed or not, so a
// save corrects them.
void store_corrected(SettingsSession& session) {
    for (const SettingFault& f : session.faults)
        session.ini.set(key_line(f.setting, setting_text(session.working, f.setting)));
}

// The changes and the corrected values, for the write when the session finishes.
void store_all(SettingsSession& session) {
    store_corrected(session);
    session.store();
}

// What there is to save: the changes, and any invalid value the file still holds.
bool unsaved(const SettingsSession& session) { return session.saved != session.working || !session.faults.empty(); }

// The item of the first invalid value.
int first_fault_item(const SettingsSession& session) {
    for (int i = 1; i <= kItemCount; ++i)
        if (session.faults.front().setting == item_setting(i).key) return i;
    return 1;
}

// Its message without the console's line breaks, cut to what a window on the screen holds.
std::string first_fault_text(const SettingsSession& session) {
    std::string text = fault_line(session.faults.front());
    text = text.substr(1, text.size() - 2);
    const size_t room = static_cast<size_t>(virtual_screen.last_col + 1 - 4);
    if (text.size() > room) text.resize(room);
    return text;
}

// Shows the changes prompt or the exit prompt on row 23 and returns the answer, upper-cased.
uint8_t ask_on_prompt_row(const char* question) {
    fill_row(kHelpRow, 0x4F);
    put_text_at(0, kHelpRow, 0x4F, question);
    set_cursor(static_cast<int>(std::strlen(question)) + 1, kHelpRow);
    screen_flush();
    return upper(wait_for_key());
}

}  // namespace

bool run_editor(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
    ListerSettings& working = session.working;
    screen_init();
    screen_snapshot();
    virtual_screen.draw_to_buffer = 1;
    hide_cursor();
    draw_backdrop();

    EditorContext ctx{};
    choose_editor_attributes(ctx, virtual_screen.mono != 0);
    draw_title(ctx);
    bool done = false;
    // Opened on invalid values: the first of them is the current item, its message shown.
    int current = session.faults.empty() ? 1 : first_fault_item(session);
    bool fault_shown = session.faults.empty();
    bool redraw = true;
    detect_multitasker();

    SavedWindow* item_window = nullptr;
    while (!done) {
        if (redraw) {
            draw_bottom_rows(session.display_path);
            item_window = open_item_window(working, ctx, current);
            redraw = false;
        }
        print_at(0, kHelpRow, 0x1F, "%-80s", item_help_text(current));
        if (!fault_shown) {
            fault_shown = true;
            show_message_window(first_fault_text(session).c_str());
        }
        screen_flush();

        const uint8_t key = get_key(1);
        if (key == 0) {
            switch (get_key(0)) {
            case platform::scan::kUp: move_highlight(current, current == 1 ? kItemCount : current - 1, ctx); break;
            case platform::scan::kDown: move_highlight(current, current == kItemCount ? 1 : current + 1, ctx); break;
            case platform::scan::kF1:
                store_corrected(session);
                if (!session.save()) {
                    show_message_window(kSaveFailed);
                    break;
                }
                session.faults.clear();  // corrected in the file
                if (session.changed_elsewhere()) show_message_window(kChangedMeanwhile);
                break;
            case platform::scan::kF5: reset_defaults(working, ctx, current); break;
            case platform::scan::kF10:
                if (!unsaved(session)) {
                    done = true;
                } else {
                    // The section is written when the session finishes, like the save after Esc.
                    if (ask_on_prompt_row(kChangesPrompt) == 'Y') store_all(session);
                    done = true;
                }
                break;
            default: break;
            }
        } else if (key == kEnter || key == kSpace) {
            if (item_setting(current).kind == SettingKind::colours) {
                redraw = true;
                enter_colour_configurator(item_window, working, config, sysop);
            } else {
                run_item_action(current, working, ctx);
            }
        } else if (key == kEsc) {
            if (unsaved(session)) {
                if (ask_on_prompt_row(kChangesPrompt) == 'Y') store_all(session);
                done = true;
            } else if (ask_on_prompt_row(kExitPrompt) == 'Y') {
                done = true;
            } else {
                fill_row(kHelpRow, 0x3F);
                hide_cursor();
            }
        }
    }

    const bool written = session.finish();
    if (!written)
        show_message_window(kSaveFailed);
    else if (session.changed_elsewhere())
        show_message_window(kChangedMeanwhile);
    // The blank screen covers it anyway; closing it gives its block back.
    close_window(item_window);
    clear_screen(0x07);
    set_cursor(0, 0);
    screen_flush();
    return written;
}
