// SPDX-License-Identifier: Apache-2.0
#include "editor/colour_configurator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "editor/palette.h"
#include "platform/clock.h"
#include "screen/keyboard.h"
#include "screen/virtual_screen.h"

// Shows a sample listing below the title row and lets keys change the colour digits behind it.
// enter_colour_configurator passes the characters of the working copy's LIST_COLORS to
// colour_configurator, which edits them in place, so nothing is copied back and quitting keeps the
// changes. Each digit indexes this table, and draw_preview_line uses the entry as the attribute of
// one element. Drawing normally goes to the buffer and appears at the next flush; flash_slot
// writes straight to the visible screen instead, and relies on the buffer already holding the
// element in its real colour.
const uint8_t colour_attribute_table[10] = {0x07, 0x0B, 0x0E, 0x05, 0x1F, 0x02, 0x0C, 0x09, 0x01, 0x03};

namespace {

constexpr const char* kPreviewTitle = "Candlyte v1.22 (c) Candlyte Software";
// Three rounds of ten colours at 20 ms each make a flash last about 0.6 seconds, during which no
// key is read.
constexpr int kFlashRounds = 3;
constexpr unsigned kFrameMs = 20;

uint8_t digit_attribute(char digit) {
    // The digits are validated at load; anything else still picks a colour in the table.
    const int d = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    return colour_attribute_table[d];
}

int current_year_since_1900() {
    const std::time_t t = platform::now();
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return tm.tm_year;
}

// The result has exactly 25 characters either way. With numbers the name is cut to 22 to leave
// room for the three of " #1"; a five-letter name then makes 8 characters and gets 17 blanks.
std::string name_field(const std::string& name, bool add_numbers) {
    std::string field = name.substr(0, add_numbers ? 22 : 25);
    if (add_numbers) field += " #1";
    field.resize(25, ' ');
    return field;
}

void put_menu_text(VirtualScreen& screen, int x, uint8_t attr, const char* text) {
    put_text_at(screen, x, 24, attr, text);
}

void draw_menu_row(VirtualScreen& screen) {
    for (int x = 0; x <= screen.last_col; ++x) put_char_at(screen, x, 24, palette::kDialogText, ' ');
    struct Entry {
        int x;
        const char* hot;
        const char* rest;
    };
    static const Entry entries[5] = {
        {20, "C", "olor"}, {28, "N", "ext"}, {35, "P", "revious"}, {46, "R", "eset"}, {54, "Q", "uit"},
    };
    for (int i = 0; i < 5; ++i) {
        put_menu_text(screen, entries[i].x, palette::kDialogFrame, entries[i].hot);
        put_menu_text(screen, entries[i].x + 1, palette::kDialogText, entries[i].rest);
    }
    // Each separator stands midway between two entries: "Next" ends at column 31 and "Previous"
    // starts at 35, so theirs is at 33. Moving an entry means moving these columns too.
    for (int x : {26, 33, 44, 52}) put_char_at(screen, x, 24, palette::kMenuSeparator, 0xF0);
}

void fill_rows(VirtualScreen& screen, int first, int last, uint8_t attr, uint8_t ch) {
    for (int y = first; y <= last; ++y)
        for (int x = 0; x <= screen.last_col; ++x) put_char_at(screen, x, y, attr, ch);
}

// Cycles the slot through all ten colours straight on the visible screen; the buffer
// keeps the element in its real colour for the next flush.
void flash_slot(VirtualScreen& screen, int slot, char* digits, bool add_numbers, bool has_today,
                const PreviewData& data) {
    // The flag is set to true at the end, not put back to what it was, so callers must be in
    // buffer mode when they flash a slot.
    screen.draw_to_buffer = false;
    const char noted = digits[slot];
    for (int round = 0; round < kFlashRounds; ++round) {
        for (char v = '0'; v <= '9'; ++v) {
            digits[slot] = v;
            draw_preview_line(screen, slot, digits, add_numbers, has_today, data);
            platform::delay_ms(kFrameMs);
        }
    }
    // The digits are the caller's live value, not a copy, so the trial digit must be replaced
    // before anything else reads them. A blank place comes back blank.
    digits[slot] = noted;
    screen.draw_to_buffer = true;
}

}  // namespace

PreviewData preview_data(const HostConfig& config, const HostUserRecord& sysop, int16_t header_style) {
    PreviewData d;
    d.sysop_name = config.sysop_name();
    d.birth_month = sysop.birth_month();
    d.birth_day = sysop.birth_day();
    d.birth_year = sysop.birth_year();
    d.header_text = header_line(header_style);
    return d;
}

void draw_preview_line(VirtualScreen& screen, int element, const char* digits, bool add_numbers, bool has_today,
                       const PreviewData& data) {
    if (element < 0 || element > 6 || (element >= 5 && !has_today)) return;
    // The sample takes rows 7 to 16 with the TODAY elements and only 9 to 14 without them, so the
    // shorter one starts two rows lower.
    const int base = has_today ? 7 : 9;
    const uint8_t attr = digit_attribute(digits[element]);
    char text[100];
    switch (element) {
    case 0:
        // The title has 36 characters, so it starts at column (80 - 36) / 2 = 22.
        put_text_at(screen, (80 - static_cast<int>(std::strlen(kPreviewTitle))) / 2, base, attr, kPreviewTitle);
        break;
    case 1:
        std::snprintf(text, sizeof text, "Candlyte Listing for %02d/%02d/%02d", data.birth_month, data.birth_day,
                      current_year_since_1900());
        put_text_at(screen, 25, base + 1, attr, text);
        break;
    case 2:
        put_text_at(screen, 4, base + 3, attr, "YESTERDAY");
        put_text_at(screen, 37, base + 3, attr, "TODAY");
        put_text_at(screen, 62, base + 3, attr, "TOMORROW");
        break;
    case 3:
        for (int x : {0, 27, 54}) put_text_at(screen, x, base + 4, attr, data.header_text.c_str());
        break;
    // The name stands under the middle header. At 25 characters from column 27 it ends at 51,
    // short of the third header at 54.
    case 4: put_text_at(screen, 27, base + 5, attr, name_field(data.sysop_name, add_numbers).c_str()); break;
    case 5: put_text_at(screen, 0, base + 8, attr, "Celebrities born on this date..."); break;
    case 6:
        print_at(screen, 1, base + 9, attr, "In 19%02d %s, great WWIV sysop", data.birth_year, data.sysop_name.c_str());
        break;
    default: break;
    }
}

void colour_configurator(VirtualScreen& screen, char* digits, bool add_numbers, bool has_today,
                         const PreviewData& data) {
    fill_rows(screen, 1, screen.last_row, palette::kPlain, ' ');
    draw_menu_row(screen);

    const int slots = has_today ? 7 : 5;
    int slot = 0;
    for (int e = 0; e < slots; ++e) {
        draw_preview_line(screen, e, digits, add_numbers, has_today, data);
        screen_flush(screen);
    }
    screen_flush(screen);
    flash_slot(screen, slot, digits, add_numbers, has_today, data);

    for (;;) {
        // This also ends a flash: the visible screen still shows the last trial colour, that of
        // '9', until the buffer is copied over it.
        screen_flush(screen);
        uint8_t k = get_key(screen, true);
        if (k == key::kExtended) {
            // An extended key arrives as two codes. The second is read and dropped here, or the
            // next pass could take it for a letter command.
            get_key(screen, false);
            continue;
        }
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
        if (k == 'Q') break;
        switch (k) {
        case 'C':
            // '3' becomes '4', and '9' wraps to '0'. A blank also becomes '0', the colour it was
            // already drawn in, so the first press on it shows no change.
            digits[slot] = digits[slot] >= '0' && digits[slot] < '9' ? static_cast<char>(digits[slot] + 1) : '0';
            draw_preview_line(screen, slot, digits, add_numbers, has_today, data);
            break;
        case 'N':
            slot = slot == slots - 1 ? 0 : slot + 1;
            flash_slot(screen, slot, digits, add_numbers, has_today, data);
            break;
        case 'P':
            slot = slot == 0 ? slots - 1 : slot - 1;
            flash_slot(screen, slot, digits, add_numbers, has_today, data);
            break;
        case 'R':
            // All seven places are reset even when only five are on show, so the caller must
            // supply at least seven characters.
            std::memcpy(digits, default_list_colors().data(), 7);
            for (int e = 0; e < slots; ++e) draw_preview_line(screen, e, digits, add_numbers, has_today, data);
            break;
        default: break;
        }
    }
    // The editor's backdrop above its rows 22 to 24, which it redraws itself.
    fill_rows(screen, 1, screen.last_row - 3, palette::kPlain, 0xB0);
}

void enter_colour_configurator(VirtualScreen& screen, Window& item_window, ListerSettings& working,
                               const HostConfig& config, const HostUserRecord& sysop) {
    item_window.close();
    const PreviewData data = preview_data(config, sysop, working.header_style);
    // The configurator steps through seven digit places; a short value gets blank ones.
    working.list_colors.resize(std::max<size_t>(working.list_colors.size(), 7), ' ');
    // The pointer stays good for the whole run because nothing resizes the string meanwhile. An
    // empty TODAY path leaves five elements to step through instead of seven.
    colour_configurator(screen, working.list_colors.data(), working.add_user_numbers, !working.today_path.empty(),
                        data);
}
