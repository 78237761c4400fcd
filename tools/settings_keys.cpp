// SPDX-License-Identifier: Apache-2.0
// Writes the settings' key lists into the files made at build time, so the manual page and
// the bash completion name exactly the keys of the settings table.
//
//   settings-keys man IN OUT         the line MARK in IN becomes the manual page's key rows
//   settings-keys completion IN OUT  every @SETTINGS_KEYS@ in IN becomes the keys
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "driver/settings.h"

namespace {

constexpr const char* kManMark = ".\\\" settings: the key rows are written here at build time";
constexpr const char* kKeysMark = "@SETTINGS_KEYS@";

std::string replace_all(std::string text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: settings-keys man|completion IN OUT\n";
        return 2;
    }
    const std::string what = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "settings-keys: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string out;
    if (what == "man") {
        std::string rows = manual_key_rows();
        rows.pop_back();  // the mark's own line end stays
        out = replace_all(text.str(), kManMark, rows);
    } else if (what == "completion") {
        std::string keys = key_list("", std::string::npos);
        keys.pop_back();
        out = replace_all(text.str(), kKeysMark, keys);
    } else {
        std::cerr << "settings-keys: unknown list '" << what << "'\n";
        return 2;
    }
    if (out == text.str()) {
        std::cerr << "settings-keys: no place for the keys in " << argv[2] << "\n";
        return 1;
    }
    std::ofstream o(argv[3], std::ios::binary);
    o << out;
    o.close();
    if (!o) {
        std::cerr << "settings-keys: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
