// SPDX-License-Identifier: Apache-2.0
// Writes a realistic host BBS tree: CONFIG.DAT, DATA/USER.LST, an empty GFILES directory and
// a WWIV.INI of the project's own (see host_ini.h). Used by `make demo` and by the tests.
#pragma once

#include <cstdint>
#include <string>

enum class DemoFlavour {
    dos,     // upper-case names, CR LF text files, backslash directory texts
    native,  // lower-case names, LF text files, slash directory texts
    // A tree as the host's 5.x wwivconfig makes it: lower-case names, LF text files, the
    // 6228-byte config.dat with directory texts without a trailing separator ("gfiles",
    // "data"), config.json (with num_instances) and wwiv.ini beside it.
    host5,
};

// What goes into the tree as the host's WWIV.INI.
enum class DemoIni {
    own,   // the project's own host file (host_ini_text), CR LF in a DOS tree
    none,  // no WWIV.INI at all
    copy,  // a copy of DemoOptions::ini_source, its LF line ends made CR LF in a DOS tree
};

struct DemoOptions {
    DemoFlavour flavour = DemoFlavour::dos;
    std::string sysop_name = "MARLA QUENBY";
    std::string logon_event;           // CONFIG.DAT's logon event; empty: none
    uint8_t birth_month = 3, birth_day = 3, birth_year = 62;
    uint16_t user_record_length = 1024;
    // Directory texts as written into CONFIG.DAT; empty picks the flavour's relative form
    // ("GFILES\" and "DATA\", or "gfiles/" and "data/").
    std::string gfiles_dir_text;
    std::string data_dir_text;
    DemoIni ini = DemoIni::own;
    std::string ini_source;            // with DemoIni::copy
    // With the own WWIV.INI: an active LOGON_CMD line with this value in [WWIV], where the
    // file otherwise holds it commented out.
    std::string logon_cmd;
    // Also write a 5.x `config.json` beside CONFIG.DAT (sysop, directories, record length);
    // the host5 flavour always has one.
    bool config_json = false;
    int instances = 4;                 // config.json's num_instances (the host's default)
    // Also put a stand-in for the lister, CANDLYTE.EXE, into the BBS directory, for
    // /INSTALL to find (the lister is a separate program).
    bool lister = false;
};

// The stand-in lister's bytes: mov dx,010C; mov ah,09; int 21; mov ax,4C00; int 21; then
// "LISTER RAN" CR LF "$", the text the DOS print call writes.
inline constexpr char kListerStandIn[] =
    "\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21LISTER RAN\r\n$";

// Creates `dir` (and its parents) and writes the tree into it. Returns "" on success,
// otherwise what went wrong.
std::string make_demo_bbs(const std::string& dir, const DemoOptions& options);

// The config.json text make_demo_bbs writes for these options (LF line ends).
std::string demo_config_json(const DemoOptions& options);
