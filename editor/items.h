// SPDX-License-Identifier: Apache-2.0
// The editor's item list: the state the key loop shares with the dialogs, the thirteen
// item lines, their help texts, and the small waits and message windows they all use.
#pragma once

#include <cstdint>

#include "driver/settings.h"
#include "screen/virtual_screen.h"

constexpr int kItemCount = 13;
constexpr int kItemColumn = 19;  // first column of every item line and of the highlight bar
constexpr int kItemWidth = 42;   // cells of an item line and of the highlight bar
constexpr int kHelpRow = 23;

inline int item_row(int item) { return item + 4; }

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

// "Yes" when the flag holds Y, "No" for anything else.
const char* yes_no_text(char flag);

// Draws item 1 to 13 on its row in `attr`, showing the value held in `s`.
void draw_item_line(VirtualScreen& screen, int item, const ListerSettings& s, uint8_t attr);

// The help text shown on row 23 for item 1 to 13.
const char* item_help_text(int item);

// True at the first field in which the two copies differ.
bool settings_changed(const ListerSettings& a, const ListerSettings& b);

// Waits for one key; an extended key is read whole, so its scan code is not taken for
// a key of its own afterwards. Returns the first code (0 for an extended key).
uint8_t wait_for_key(VirtualScreen& screen);

// A message in the dialog style, centred on the screen at rows 10 to 12, with the speaker
// beep; waits for a key, then closes the window again.
void show_message_window(VirtualScreen& screen, const char* text);
