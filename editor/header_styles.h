// SPDX-License-Identifier: Apache-2.0
// The 25-character header line that the listing draws under its day labels: ten built-in
// patterns, and style 11 taken from the operator's HEADER.TXT.
#pragma once

#include <cstdint>

constexpr int kHeaderLength = 25;

// The line for `style`, in a buffer that the next call overwrites. Styles 1 to 11 give 25
// characters; any other number leaves the buffer as the previous call left it.
const char* header_line(int16_t style);
