// SPDX-License-Identifier: Apache-2.0
// The plain console of the start-up phase: formatted messages on standard output and the
// one key that the installation question reads without echo. Behind a seam so tests
// capture the exact text and script the key.
#pragma once

#include <string>

namespace platform {

void console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A command's result for scripts (--show, --get, --check): always on standard output. When
// they run, the messages of console_printf go to standard error, so that what a script
// reads is the result alone.
void console_result(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void set_console_messages_to_stderr(bool on);

// Gives each of standard input, output and error that the program was started without a
// stand-in, before anything is opened: a closed output opened read-only from /dev/null,
// so that every result written to it fails (and is reported) and no file the program
// opens takes its number and receives the output.
void guard_standard_streams();
// Whether every result written so far reached standard output; otherwise `why` says what
// went wrong ("no space left on device", "it is closed").
bool console_results_written(std::string& why);

// Reads one key without echo. On a terminal the line discipline is switched off for the
// one read and put back exactly as it was; from a pipe or file the next byte is taken.
// Returns -1 at end of input.
int console_getch();
// Reads one answer to a question: on a terminal, one key as console_getch reads it; from a
// pipe, a file or scripted keys, the first character of the next line, the rest of that line
// and its line end read with it, so that each answer is a line of its own ("echo Y", "yes").
// Returns -1 at end of input.
int console_answer();

// Test hooks: capture console output into `sink` (nullptr puts standard output back) and
// take keys from `keys` instead of standard input.
void set_console_capture(std::string* sink);
void set_result_capture(std::string* sink);
void set_console_keys(const std::string* keys);

}  // namespace platform
