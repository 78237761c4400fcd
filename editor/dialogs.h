// SPDX-License-Identifier: Apache-2.0
// The actions of the items, chosen by their setting's kind: the path dialogs, the options
// checklist (TODAY_OPTS), the number entry (HEADER_STYLE) and the yes/no toggles, their
// windows laid out from the row (its prompt, its choices, its limits). Each changes only the
// working copy and ends by redrawing its own item line in the highlight attribute.
#pragma once

#include "driver/settings_table.h"
#include "editor/items.h"

// 1 when `path` names an existing directory, else 0. The current directory is put back.
int is_directory(const char* path);

// Runs the action of an item (the colours item has its own configurator).
void run_item_action(int item, ListerSettings& working, EditorContext& ctx);

void path_dialog(int item, ListerSettings& working, EditorContext& ctx);
void options_checklist(int item, ListerSettings& working, EditorContext& ctx);
void number_dialog(int item, ListerSettings& working, EditorContext& ctx);
void toggle_yes_no(int item, ListerSettings& working, EditorContext& ctx);
