// SPDX-License-Identifier: Apache-2.0
// The editor's colours and box styles, by what they paint. A PC text attribute: background
// in the high nibble, foreground in the low one (0x1E is yellow on blue).
#pragma once

#include <cstdint>

#include "screen/window.h"

namespace palette {

constexpr uint8_t kPlain = 0x07;           // the backdrop and the blank screen at the end
constexpr uint8_t kDialogFrame = 0x1E;     // dialog and message boxes; menu hot keys
constexpr uint8_t kDialogText = 0x1F;      // their text, the help row and the menu row
constexpr uint8_t kMenuSeparator = 0x1C;   // the marks between the configurator's menu entries
constexpr uint8_t kListFrame = 0x3E;       // the item list's box and footer, the key names below it
constexpr uint8_t kListText = 0x3F;        // item lines and the rows below the list
constexpr uint8_t kPrompt = 0x4F;          // a question on the help row
constexpr uint8_t kHighlight = 0x5F;       // the current item

// On a monochrome screen: reverse video for bars, bright for the current item.
constexpr uint8_t kMonoBar = 0x70;
constexpr uint8_t kMonoHighlight = 0x0F;

constexpr BoxStyle kDialogBox{Frame::single, true};
constexpr BoxStyle kListBox{Frame::double_line, true};

}  // namespace palette
