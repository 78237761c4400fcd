// SPDX-License-Identifier: Apache-2.0
// The 25-character header line that the listing draws under its day labels: ten built-in
// patterns, and style 11 taken from the operator's HEADER.TXT.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHeaderLength = 25;

// The line for `style`: 25 characters for styles 1 to 11, empty for any other number.
std::string header_line(int16_t style);
