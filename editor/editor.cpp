// SPDX-License-Identifier: Apache-2.0
#include "editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "candlyte_version.h"
#include "dosenv/multitasker.h"
#include "editor/colour_configurator.h"
#include "editor/dialogs.h"
#include "editor/items.h"
#include "editor/palette.h"
#include "platform/display.h"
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

uint8_t upper(uint8_t k) { return k >= 'a' && k <= 'z' ? static_cast<uint8_t>(k - 'a' + 'A') : k; }

void fill_row(VirtualScreen& screen, int y, uint8_t attr) {
    for (int x = 0; x <= screen.last_col; ++x) put_char_at(screen, x, y, attr, ' ');
}

void draw_title(EditorContext& ctx) {
    std::snprintf(ctx.line, sizeof ctx.line, "Candlyte Config v%s %s", kVersion, kCredits);
    fill_row(ctx.screen, 0, ctx.title_attr);
    put_text_at(ctx.screen, centre_x(ctx.screen, static_cast<int>(std::strlen(ctx.line))), 0, ctx.title_attr, ctx.line);
}

void draw_bottom_rows(VirtualScreen& screen, const std::string& ini_display_path) {
    using namespace palette;
    fill_row(screen, kFilenameRow, kListText);
    fill_row(screen, kHelpRow, kDialogText);
    fill_row(screen, kKeysRow, kListText);
    put_text_at(screen, 0, kFilenameRow, kListFrame, "Filename:");
    // A long host path would run on into the rows below and past the end of the screen.
    const int room = screen.columns() - 10;
    const std::string shown = ini_display_path.substr(0, room > 0 ? static_cast<size_t>(room) : 0);
    put_text_at(screen, 10, kFilenameRow, kListText, shown.c_str());
    put_text_at(screen, 0, kKeysRow, kListFrame, "F1");
    put_text_at(screen, 3, kKeysRow, kListText, "Save");
    put_text_at(screen, 10, kKeysRow, kListFrame, "F5");
    put_text_at(screen, 13, kKeysRow, kListText, "Reset defaults");
    put_text_at(screen, 44, kKeysRow, kListFrame, "F10");
    put_text_at(screen, 48, kKeysRow, kListText, "Exit");
}

Window open_item_window(const ListerSettings& working, const EditorContext& ctx, int current) {
    VirtualScreen& screen = ctx.screen;
    Window window(screen, kItemBox, palette::kListFrame, palette::kListBox);
    for (int item = 1; item <= kItemCount; ++item) draw_item_line(screen, item, working, palette::kListText);
    // On the bottom frame, centred on the box.
    constexpr const char* kFooter = " Use \x11\xC4\xD9 to change values ";
    const int footer_x = kItemBox.x + (kItemBox.width - static_cast<int>(std::strlen(kFooter))) / 2;
    put_text_at(screen, footer_x, kItemBox.bottom(), palette::kListFrame, kFooter);
    fill_attr_at(screen, kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
    return window;
}

void move_highlight(int& current, int to, const EditorContext& ctx) {
    fill_attr_at(ctx.screen, kItemColumn, item_row(current), kItemWidth, ctx.item_attr);
    current = to;
    fill_attr_at(ctx.screen, kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
}

// Redraws the lines whose values differ between the two copies, the highlight kept.
void redraw_changed(const ListerSettings& before, const ListerSettings& now, const EditorContext& ctx, int current) {
    for (int item = 1; item <= kItemCount; ++item) {
        const SettingRow& row = item_setting(item);
        // The colours item shows no value.
        if (row.kind != SettingKind::colours && setting_text(before, row.key) != setting_text(now, row.key))
            draw_item_line(ctx.screen, item, now, palette::kListText);
    }
    fill_attr_at(ctx.screen, kItemColumn, item_row(current), kItemWidth, ctx.highlight_attr);
}

// Puts the working copy back to the defaults, redrawing only the lines that change. The list
// paths become what the default lines' "$" stands for, the BBS's GFILES directory, so that a
// reset is what a fresh section holds ("$" itself where that directory is no path the lister
// can use, as a fresh section keeps it).
void reset_defaults(ListerSettings& w, const EditorContext& ctx, int current, const std::string& gfiles) {
    const bool usable = writes_back_dollar(*find_setting("ASCII_PATH"), gfiles);
    const ListerSettings d = default_settings(usable ? gfiles : std::string("$"));
    const ListerSettings before = w;
    for (int item = 1; item <= kItemCount; ++item) copy_setting(w, d, item_setting(item));
    redraw_changed(before, w, ctx, current);
}

// The item of the first invalid value.
int first_fault_item(const SettingsSession& session) {
    for (int i = 1; i <= kItemCount; ++i)
        if (session.faults().front().setting == item_setting(i).key) return i;
    return 1;
}

// A message without the console's line breaks, cut to what a window on the screen holds.
std::string fault_text(const SettingFault& fault, const VirtualScreen& screen) {
    std::string text = fault_line(fault);
    text = text.substr(1, text.size() - 2);
    const size_t room = static_cast<size_t>(screen.columns() - 4);
    if (text.size() > room) text.resize(room);
    return text;
}

// Shows the changes prompt or the exit prompt on row 23 and returns the answer, upper-cased.
uint8_t ask_on_prompt_row(VirtualScreen& screen, const char* question) {
    fill_row(screen, kHelpRow, palette::kPrompt);
    put_text_at(screen, 0, kHelpRow, palette::kPrompt, question);
    set_cursor(screen, static_cast<int>(std::strlen(question)) + 1, kHelpRow);
    screen_flush(screen);
    return upper(wait_for_key(screen));
}

}  // namespace

void run_editor(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
    ListerSettings& working = session.working();
    VirtualScreen screen(*platform::display());
    screen_init(screen);
    screen_snapshot(screen);
    screen.draw_to_buffer = true;
    hide_cursor(screen);
    draw_backdrop(screen);

    EditorContext ctx{screen, {}, 0, 0, 0};
    choose_editor_attributes(ctx, screen.mono);
    draw_title(ctx);
    bool done = false;
    // Opened on invalid values: the first of them is the current item, its message shown;
    // each other invalid item's message is shown when the sysop reaches it, once.
    int current = session.faults().empty() ? 1 : first_fault_item(session);
    std::vector<std::string> faults_shown;
    bool redraw = true;
    detect_multitasker();

    Window item_window;
    while (!done) {
        if (redraw) {
            draw_bottom_rows(screen, session.display_path());
            item_window = open_item_window(working, ctx, current);
            redraw = false;
        }
        print_at(screen, 0, kHelpRow, palette::kDialogText, "%-80s", item_help_text(current));
        for (const SettingFault& f : session.faults()) {
            const SettingRow& row = item_setting(current);
            if (f.setting != row.key ||
                std::find(faults_shown.begin(), faults_shown.end(), f.setting) != faults_shown.end())
                continue;
            faults_shown.push_back(f.setting);
            show_message_window(screen, fault_text(f, screen).c_str());
            break;
        }
        screen_flush(screen);

        const uint8_t k = get_key(screen, true);
        if (k == key::kExtended) {
            switch (get_key(screen, false)) {
            case platform::scan::kUp: move_highlight(current, current == 1 ? kItemCount : current - 1, ctx); break;
            case platform::scan::kDown: move_highlight(current, current == kItemCount ? 1 : current + 1, ctx); break;
            case platform::scan::kF1: {
                const ListerSettings before = working;
                if (!session.save()) {
                    show_message_window(screen, kSaveFailed);
                    break;
                }
                // Values another program saved meanwhile are the section's now: shown.
                redraw_changed(before, working, ctx, current);
                if (session.changed_elsewhere()) show_message_window(screen, kChangedMeanwhile);
                break;
            }
            case platform::scan::kF5: reset_defaults(working, ctx, current, session.gfiles()); break;
            case platform::scan::kF10:
                // The section is written when the session finishes, like the save after Esc.
                if (session.unsaved() && ask_on_prompt_row(screen, kChangesPrompt) == 'Y') session.store();
                done = true;
                break;
            default: break;
            }
        } else if (k == key::kEnter || k == key::kSpace) {
            if (item_setting(current).kind == SettingKind::colours) {
                redraw = true;
                enter_colour_configurator(screen, item_window, working, config, sysop);
            } else {
                run_item_action(current, working, ctx);
            }
        } else if (k == key::kEsc) {
            if (session.unsaved()) {
                if (ask_on_prompt_row(screen, kChangesPrompt) == 'Y') session.store();
                done = true;
            } else if (ask_on_prompt_row(screen, kExitPrompt) == 'Y') {
                done = true;
            } else {
                fill_row(screen, kHelpRow, palette::kListText);
                hide_cursor(screen);
            }
        }
    }

    const bool written = session.finish();
    if (!written)
        show_message_window(screen, kSaveFailed);
    else if (session.changed_elsewhere())
        show_message_window(screen, kChangedMeanwhile);
    // The blank screen covers it anyway; closing it gives its block back.
    item_window.close();
    clear_screen(screen, palette::kPlain);
    set_cursor(screen, 0, 0);
    screen_flush(screen);
}
