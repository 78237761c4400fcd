// SPDX-License-Identifier: Apache-2.0
// The editor's item list, one item per setting in the table's order: the state the key loop
// shares with the dialogs, the item lines, their help texts, and the small waits and
// message windows they all use.
#pragma once

#include <cstdint>

#include "driver/settings_table.h"
#include "screen/virtual_screen.h"

constexpr int kItemCount = static_cast<int>(kSettingCount);
constexpr int kItemColumn = 19;  // first column of every item line and of the highlight bar
constexpr int kItemWidth = 42;   // cells of an item line and of the highlight bar
constexpr int kFilenameRow = 22;  // the first of the rows below the item window
constexpr int kHelpRow = 23;
constexpr int kKeysRow = 24;      // the key legend

// The item window: one line per setting inside its frame, so its height follows the table.
constexpr Rect kItemBox{17, 4, kItemWidth + 4, kItemCount + 2};
// Its shadow, a row below the frame, must stay above the rows drawn under it.
static_assert(kItemBox.bottom() + 1 < kFilenameRow, "more settings than the item window has rows for");

constexpr int item_row(int item) { return kItemBox.y + item; }

// What the key loop hands to every item action.
struct EditorContext {
    VirtualScreen& screen;
    char line[100];           // the title, the help text and dialog input share it
    uint8_t title_attr;       // title bar
    uint8_t item_attr;        // item lines; also the checklist's highlight
    uint8_t highlight_attr;   // the current item
};

// Picks the three attributes for a colour or a monochrome screen.
void choose_editor_attributes(EditorContext& ctx, bool mono);

// The setting of item 1 to kItemCount.
const SettingRow& item_setting(int item);

// Draws an item on its row in `attr`: its label and, right-aligned, the value held in `s`
// (the colours item shows its label alone).
void draw_item_line(VirtualScreen& screen, int item, const ListerSettings& s, uint8_t attr);

// The help text shown on row 23 for an item ("" for none).
const char* item_help_text(int item);

// Waits for one key; an extended key is read whole, so its scan code is not taken for
// a key of its own afterwards. Returns the first code (0 for an extended key).
uint8_t wait_for_key(VirtualScreen& screen);

// A message in the dialog style, centred on the screen at rows 10 to 12, with the speaker
// beep; waits for a key, then closes the window again.
void show_message_window(VirtualScreen& screen, const char* text);
