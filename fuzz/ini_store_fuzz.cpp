// The INI section store over arbitrary file bytes: open, a few sets, close, open again.
// Checked: no crash or sanitizer report; the text before the section is unchanged; a run of
// Ctrl-Z bytes that ended the file still ends it; the values set are read back whenever the
// section had room for them.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "inifile/ini_file.h"
#include "tests/support/files.h"

namespace {

const char* const kDefaults[] = {"ASCII_PATH          =$", "HEADER_STYLE        =1", nullptr};

int entry_count(const IniFile& ini) {
    int n = 0;
    while (n < IniFile::kMaxEntries && ini.entries[n] != nullptr) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch_dir();
    if (size == 0) return 0;
    const bool framed = (data[0] & 1) != 0;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file, prefix;
    bool header_like = true;  // the file holds text that begins like our header
    if (framed) {
        // A found section: bytes without brackets around one real header.
        for (char& c : body)
            if (c == '[') c = '(';
        const size_t cut = body.size() / 2;
        prefix = body.substr(0, cut) + "\n[Candlyte]\n";
        file = prefix + body.substr(cut);
    } else {
        file = body;
        // The section store never rewrites anything before the first header-like text.
        size_t first = std::string::npos;
        for (size_t i = 0; i + 10 <= file.size(); ++i)
            if (strncasecmp(file.data() + i, "[candlyte]", 10) == 0) {
                first = i;
                break;
            }
        header_like = first != std::string::npos;
        prefix = header_like ? file.substr(0, first) : file;
    }
    // A run of Ctrl-Z bytes that ends the file is rewritten after the new text, so it is no
    // part of the text that must stay where it was.
    size_t text_end = file.size();
    while (text_end > 0 && file[text_end - 1] == '\x1a') --text_end;
    const std::string eof_mark = file.substr(text_end);
    if (prefix.size() > text_end) prefix.resize(text_end);
    if (!write_file("WWIV.INI", file)) std::abort();
    unlink("WWIV.INI-journal");

    IniFile ini;
    const int opened = ini.open("WWIV.INI", "Candlyte", kDefaults, nullptr);
    const int loaded = entry_count(ini);
    const bool room = opened != 0 && loaded < IniFile::kMaxEntries - 2;
    ini.set("ASCII_PATH          =C:\\FUZZ");
    ini.set("FUZZ_KEY=42");
    const bool saved = ini.close();

    std::string after;
    if (!read_file("WWIV.INI", after)) std::abort();
    if (after.compare(0, prefix.size(), prefix) != 0) std::abort();
    // The same run, no longer and no shorter, still ends the file.
    size_t after_text_end = after.size();
    while (after_text_end > 0 && after[after_text_end - 1] == '\x1a') --after_text_end;
    if (after_text_end < prefix.size() || after.size() - after_text_end != eof_mark.size()) std::abort();

    const bool simple = framed || !header_like;  // exactly one header in play
    if (room && saved && simple) {
        IniFile again;
        if (again.open("WWIV.INI", "Candlyte", kDefaults, nullptr) != 1) std::abort();
        if (std::string(again.get("FUZZ_KEY", nullptr, nullptr)) != "42") std::abort();
        if (std::string(again.get("ASCII_PATH", nullptr, nullptr)) != "C:\\FUZZ") std::abort();
        again.close();
    }
    return 0;
}
