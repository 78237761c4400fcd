// SPDX-License-Identifier: Apache-2.0
// Arbitrary HEADER.TXT bytes through header style 11. Checked: the line is always exactly 25
// characters, either the file's first 25 text characters or the style 1 pattern.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/header_styles.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFuzzScratch here;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!write_file("HEADER.TXT", bytes)) std::abort();
    // What DOS text mode delivers of the first 80 bytes: CR LF as LF, nothing after Ctrl-Z.
    std::string text;
    size_t raw = 0;
    for (size_t i = 0; i < bytes.size() && text.size() < 80; ++i, ++raw) {
        if (bytes[i] == '\x1A') break;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    text = text.substr(0, std::strlen(text.c_str()));  // ends at a NUL
    const std::string got = header_line(11);
    if (got.size() != 25) std::abort();
    const std::string expected = text.size() >= 25 ? text.substr(0, 25) : std::string(header_line(1));
    if (got != expected) std::abort();
    return 0;
}
