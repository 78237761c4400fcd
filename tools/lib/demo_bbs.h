// Writes a realistic host BBS tree: CONFIG.DAT, DATA/USER.LST, an empty GFILES directory
// and a WWIV.INI copied from a real host file. Used by `make demo` and by the tests.
#pragma once

#include <cstdint>
#include <string>

enum class DemoFlavour {
    dos,     // upper-case names, CR LF text files, backslash directory texts
    native,  // lower-case names, LF text files, slash directory texts
};

struct DemoOptions {
    DemoFlavour flavour = DemoFlavour::dos;
    std::string sysop_name = "MARLA QUENBY";
    std::string logon_event;           // empty: no logon event
    uint8_t birth_month = 3, birth_day = 3, birth_year = 62;
    uint16_t user_record_length = 1024;
    // Directory texts as written into CONFIG.DAT; empty picks the flavour's relative form
    // ("GFILES\" and "DATA\", or "gfiles/" and "data/").
    std::string gfiles_dir_text;
    std::string data_dir_text;
    // The host INI file copied into the tree ("" writes none). Relative names are taken
    // from the shared fixtures folder.
    std::string ini_fixture = "wwiv-5x.ini";
};

// The folder holding the real host INI fixtures.
std::string fixtures_dir();

// Creates `dir` (and its parents) and writes the tree into it. Returns "" on success,
// otherwise what went wrong.
std::string make_demo_bbs(const std::string& dir, const DemoOptions& options);

// Reads a whole file; "" and false when it cannot be read.
bool read_file(const std::string& path, std::string& out);
bool write_file(const std::string& path, const std::string& bytes);
// LF line ends to CR LF (lines already ending in CR LF are kept).
std::string to_crlf(const std::string& text);
