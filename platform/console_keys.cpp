// SPDX-License-Identifier: Apache-2.0
#include "platform/console_keys.h"

#include "platform/cp437.h"
#include "platform/key_decoder.h"

namespace platform {
namespace {

// The virtual-key codes of the keys that have no character.
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkF1 = 0x70;  // F1..F12 are 0x70..0x7B

struct NamedKey {
    uint16_t virtual_key;
    PcKey key;
};
constexpr NamedKey kCursorKeys[] = {
    {0x21, PcKey::PgUp}, {0x22, PcKey::PgDn}, {0x23, PcKey::End},  {0x24, PcKey::Home}, {0x25, PcKey::Left},
    {0x26, PcKey::Up},   {0x27, PcKey::Right}, {0x28, PcKey::Down}, {0x2D, PcKey::Ins},  {0x2E, PcKey::Del},
};

}  // namespace

void console_key_codes(const ConsoleKeyPress& k, std::deque<uint8_t>& out) {
    using namespace console_state;
    const bool shift = (k.control_state & kShift) != 0;
    const bool ctrl = (k.control_state & (kLeftCtrl | kRightCtrl)) != 0;
    // AltGr is Ctrl and right Alt together: it types characters, it is no Alt key.
    const bool alt = (k.control_state & kLeftAlt) != 0 || ((k.control_state & kRightAlt) != 0 && !ctrl);
    auto extended = [&out](uint8_t code) {
        out.push_back(0);
        out.push_back(code);
    };

    if (k.virtual_key >= kVkF1 && k.virtual_key < kVkF1 + 12) {
        // F1..F12 are the first twelve extended keys, in order.
        extended(extended_scan(static_cast<PcKey>(k.virtual_key - kVkF1), shift, ctrl, alt));
        return;
    }
    for (const NamedKey& named : kCursorKeys) {
        if (named.virtual_key != k.virtual_key) continue;
        extended(extended_scan(named.key, shift, ctrl, alt));
        return;
    }
    if (k.virtual_key == kVkTab && shift) {
        extended(scan::kShiftTab);
        return;
    }
    if (k.virtual_key == kVkEscape) {
        // Some consoles (wine's) report Esc with no character.
        if (alt)
            extended(0x01);
        else
            out.push_back(27);
        return;
    }
    if (alt) {
        // As a terminal's Esc-prefixed Alt keys: Alt+1..Alt+0 are F1..F10.
        if (k.ch > 0x20 && k.ch < 0x7F) {
            if (const uint8_t code = alt_character_scan(static_cast<uint8_t>(k.ch)); code != 0) extended(code);
        }
        return;
    }
    if (k.ch == 0) return;  // Shift, Ctrl, Alt on their own, and keys DOS had no code for
    // Ctrl-J and Ctrl+Enter give LF, which is Enter in a terminal too.
    if (k.ch == u'\n') {
        out.push_back(13);
        return;
    }
    const int code = unicode_to_cp437(static_cast<char32_t>(k.ch));
    if (code >= 0) out.push_back(static_cast<uint8_t>(code));
}

}  // namespace platform
