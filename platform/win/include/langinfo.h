// SPDX-License-Identifier: Apache-2.0
// The locale's character set, as Windows has it: the console's output code page ("CP437",
// "CP65001" for UTF-8).
#pragma once

typedef int nl_item;
#define CODESET 14

const char* nl_langinfo(nl_item item);
