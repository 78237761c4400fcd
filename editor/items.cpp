// SPDX-License-Identifier: Apache-2.0
#include "editor/items.h"

#include <cstring>
#include <string>

#include "editor/palette.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

void choose_editor_attributes(EditorContext& ctx, bool mono) {
    ctx.title_attr = mono ? palette::kMonoBar : palette::kDialogText;
    ctx.item_attr = mono ? palette::kMonoBar : palette::kListText;
    ctx.highlight_attr = mono ? palette::kMonoHighlight : palette::kHighlight;
}

// Items count from 1, the table from 0. The range is not checked here; draw_item_line and
// item_help_text test it first.
const SettingRow& item_setting(int item) { return kSettings[static_cast<size_t>(item - 1)]; }

void draw_item_line(VirtualScreen& screen, int item, const ListerSettings& s, uint8_t attr) {
    if (item < 1 || item > kItemCount) return;
    const SettingRow& row = item_setting(item);
    const int x = kItemColumn;
    const int y = item_row(item);
    // The colours row must leave before the switch, whose default branch would read row.text.
    if (row.kind == SettingKind::colours) {
        put_text_at(screen, x, y, attr, row.label);
        return;
    }
    std::string value;
    switch (row.kind) {
    case SettingKind::yes_no: value = s.*row.flag ? "Yes" : "No"; break;
    case SettingKind::number: value = std::to_string(s.*row.number); break;
    default: value = s.*row.text; break;
    }
    // The value fills the line after the label, cut to what is left of it.
    const int room = kItemWidth - static_cast<int>(std::strlen(row.label)) - 1;
    // Passing room as both width and precision right-aligns a short value and cuts a long one. A
    // 10-character label leaves 42 - 10 - 1 = 31 cells, so the line comes out 42 wide and covers
    // the old value.
    print_at(screen, x, y, attr, "%s %*.*s", row.label, room, room, value.c_str());
}

const char* item_help_text(int item) { return item >= 1 && item <= kItemCount ? item_setting(item).help : ""; }

uint8_t wait_for_key(VirtualScreen& screen) {
    const uint8_t k = get_key(screen, true);
    if (k == key::kExtended) get_key(screen, false);
    return k;
}

void show_message_window(VirtualScreen& screen, const char* text) {
    // A frame column and a blank on each side: 20 characters give width 24, and on 80 columns x =
    // 28 with the text from 30.
    const int width = static_cast<int>(std::strlen(text)) + 4;
    // Centred by halving the spare columns, not by centre_x, whose rounding differs by one.
    const int x = (screen.columns() - width) / 2;
    // The window lasts until the end of the scope, so it stays up while wait_for_key waits.
    const Window window(screen, {x, 10, width, 3}, palette::kDialogFrame, palette::kDialogBox);
    put_text_at(screen, x + 2, 11, palette::kDialogText, text);
    speaker_beep(screen);
    screen_flush(screen);
    wait_for_key(screen);
}
