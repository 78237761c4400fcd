// SPDX-License-Identifier: Apache-2.0
// The list colour configurator: a sample listing built from the sysop's own data, each
// element drawn in the colour its digit of LIST_COLORS selects, and the keys that change
// the digits.
#pragma once

#include <cstdint>
#include <string>

#include "driver/host/host_records.h"
#include "driver/settings.h"
#include "editor/header_styles.h"
#include "screen/window.h"

// The text attribute each colour digit selects.
extern const uint8_t colour_attribute_table[10];

// What the sample listing shows besides the colours.
struct PreviewData {
    std::string sysop_name;
    uint8_t birth_month = 0, birth_day = 0, birth_year = 0;  // the year minus 1900
    std::string header_text;
};

PreviewData preview_data(const HostConfig& config, const HostUserRecord& sysop, int16_t header_style);

// Draws element 0 to 6 of the sample listing in its digit's colour into the current
// drawing target. Other numbers, and elements 5 and 6 without a TODAY path, draw nothing.
void draw_preview_line(VirtualScreen& screen, int element, const char* digits, bool add_numbers, bool has_today,
                       const PreviewData& data);

// Runs the configurator screen until Q, changing the seven digits in place.
void colour_configurator(VirtualScreen& screen, char* digits, bool add_numbers, bool has_today,
                         const PreviewData& data);

// Item 13 of the editor: closes the item window, then runs the configurator on the working
// copy.
void enter_colour_configurator(VirtualScreen& screen, Window& item_window, ListerSettings& working,
                               const HostConfig& config, const HostUserRecord& sysop);
