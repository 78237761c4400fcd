// The plain console of the start-up phase: formatted messages on standard output and the
// one key that the installation question reads without echo. Behind a seam so tests
// capture the exact text and script the key.
#pragma once

#include <string>

namespace platform {

void console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reads one key without echo. On a terminal the line discipline is switched off for the
// one read and put back exactly as it was; from a pipe or file the next byte is taken.
// Returns -1 at end of input.
int console_getch();

// Test hooks: capture console output into `sink` (nullptr puts standard output back) and
// take keys from `keys` instead of standard input.
void set_console_capture(std::string* sink);
void set_console_keys(const std::string* keys);

}  // namespace platform
