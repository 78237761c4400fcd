// SPDX-License-Identifier: Apache-2.0
// Whole-file helpers for the demo maker, the tests, fuzzers and benchmarks: plain stdio, no
// sharing modes, nothing of the program's own.
#pragma once

#include <string>

// Reads a whole file; false (and `out` empty or partial) when it cannot be read.
bool read_file(const std::string& path, std::string& out);
// Writes `bytes` as the whole file, creating or truncating it.
bool write_file(const std::string& path, const std::string& bytes);
// LF line ends to CR LF (lines already ending in CR LF are kept).
std::string to_crlf(const std::string& text);
