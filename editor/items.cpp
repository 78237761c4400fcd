// SPDX-License-Identifier: Apache-2.0
#include "editor/items.h"

#include <cstring>
#include <string>

#include "screen/keyboard.h"
#include "screen/virtual_screen.h"
#include "screen/window.h"

void choose_editor_attributes(EditorContext& ctx, bool mono) {
    ctx.title_attr = mono ? 0x70 : 0x1F;
    ctx.item_attr = mono ? 0x70 : 0x3F;
    ctx.highlight_attr = mono ? 0x0F : 0x5F;
}

const SettingSpec& item_setting(int item) { return kSettings[static_cast<size_t>(item - 1)]; }

void draw_item_line(int item, const ListerSettings& s, int attr) {
    if (item < 1 || item > kItemCount) return;
    const SettingSpec& spec = item_setting(item);
    const int x = kItemColumn;
    const int y = item_row(item);
    if (spec.kind == SettingKind::colours) {
        put_text_at(x, y, attr, spec.label);
        return;
    }
    std::string value;
    switch (spec.kind) {
    case SettingKind::yes_no: value = s.*spec.flag ? "Yes" : "No"; break;
    case SettingKind::number: value = std::to_string(s.*spec.number); break;
    default: value = s.*spec.text; break;
    }
    // The value fills the line after the label, cut to what is left of it.
    const int room = kItemWidth - static_cast<int>(std::strlen(spec.label)) - 1;
    print_at(x, y, attr, "%s %*.*s", spec.label, room, room, value.c_str());
}

const char* item_help_text(int item) { return item >= 1 && item <= kItemCount ? item_setting(item).help : ""; }

uint8_t wait_for_key() {
    const uint8_t key = get_key(1);
    if (key == 0) get_key(0);
    return key;
}

void show_message_window(const char* text) {
    const int width = static_cast<int>(std::strlen(text)) + 4;
    const int x = (virtual_screen.last_col + 1 - width) / 2;
    SavedWindow* window = open_window(x, 10, width, 3, 0x1E, 5);
    put_text_at(x + 2, 11, 0x1F, text);
    speaker_beep();
    screen_flush();
    wait_for_key();
    close_window(window);
}
