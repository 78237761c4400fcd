// SPDX-License-Identifier: Apache-2.0
// The INI section store over arbitrary file bytes: open, a few sets, close, open again.
// Checked: no crash or sanitizer report; the text before the section is unchanged; a run of
// Ctrl-Z bytes that ended the file still ends it; the values set are read back whenever the
// section had room for them. In the framed forms also: lines of the section that are not
// ours come out whole however long they are, and a header followed by anything on its line
// (or ending the file) is the section both for loading and saving, written back exactly.
// Bit 3 puts a UTF-8 byte order mark first, which stays first, and with bit 5 a framed file's
// header follows it on the first line and is still the section; bit 4 turns every line feed
// into a carriage return, and a file whose lines all end in CR alone is refused untouched.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inifile/ini_file.h"
#include "tests/support/files.h"

namespace {

const char* const kDefaults[] = {"ASCII_PATH          =$", "HEADER_STYLE        =1", nullptr};

// The lines of `text` (line ends dropped).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
        at = end + 1;
    }
    return out;
}

// The lines that begin with our header, letters in either case.
size_t header_lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines_of(text))
        if (strncasecmp(l.c_str(), "[candlyte]", 10) == 0) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFuzzScratch here;
    if (size == 0) return 0;
    const bool shaped = (data[0] & 2) != 0;  // the header line followed by bytes of the input
    const bool framed = (data[0] & 1) != 0 || shaped;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file, prefix;
    std::string section;  // the section's old text, in the framed forms
    bool header_like = true;  // the file holds text that begins like our header
    if (shaped) {
        for (char& c : body)
            if (c == '[') c = '(';
        const size_t cut = body.size() / 3, cut2 = 2 * body.size() / 3;
        prefix = body.substr(0, cut) + "\n";
        std::string after_name = body.substr(cut, cut2 - cut);
        std::string::size_type lf;
        while ((lf = after_name.find('\n')) != std::string::npos) after_name.erase(lf, 1);
        // With bit 2 the header is the file's last line, without a line end.
        section = (data[0] & 4) != 0 ? "" : "\n" + body.substr(cut2);
        file = prefix + "[Candlyte]" + after_name + section;
    } else if (framed) {
        // A found section: bytes without brackets around one real header.
        for (char& c : body)
            if (c == '[') c = '(';
        const size_t cut = body.size() / 2;
        prefix = body.substr(0, cut) + "\n[Candlyte]\n";
        section = body.substr(cut);
        file = prefix + section;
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
    const bool bom = (data[0] & 8) != 0;
    const bool bom_header_first = bom && framed && !shaped && (data[0] & 32) != 0;
    if (bom_header_first) {
        file = "[Candlyte]\n" + section;
        prefix.clear();
    }
    if ((data[0] & 16) != 0) {
        for (char& c : file)
            if (c == '\n') c = '\r';
        for (char& c : prefix)
            if (c == '\n') c = '\r';
    }
    if (bom) {
        file = "\xEF\xBB\xBF" + file;
        prefix = "\xEF\xBB\xBF" + prefix;
    }
    const bool cr_only = file.find('\n') == std::string::npos && file.find('\r') != std::string::npos;
    // A run of Ctrl-Z bytes that ends the file is rewritten after the new text, so it is no
    // part of the text that must stay where it was.
    size_t text_end = file.size();
    while (text_end > 0 && file[text_end - 1] == '\x1a') --text_end;
    const std::string eof_mark = file.substr(text_end);
    if (prefix.size() > text_end) prefix.resize(text_end);
    if (!write_file("WWIV.INI", file)) std::abort();
    unlink("WWIV.INI-journal");

    IniFile ini;
    const IniOpened opened = ini.open("WWIV.INI", "Candlyte", kDefaults);
    const int loaded = ini.entry_count();
    const bool room = opened != IniOpen::failed && loaded < IniFile::kMaxEntries - 2;
    ini.set("ASCII_PATH          =C:\\FUZZ");
    ini.set("FUZZ_KEY=42");
    const bool saved = ini.close().ok;

    std::string after;
    if (!read_file("WWIV.INI", after)) std::abort();
    if (cr_only) {
        // One line for DOS and for the BBS: refused, and not a byte written.
        if (opened != IniOpen::failed || opened.problem.what != IniProblem::What::cr_only || after != file) std::abort();
        return 0;
    }
    if (bom && after.compare(0, 3, "\xEF\xBB\xBF") != 0) std::abort();
    if (bom_header_first && opened != IniOpen::found && opened != IniOpen::created) std::abort();
    if (bom_header_first && saved && header_lines(after.substr(3)) != 1) std::abort();
    if (after.compare(0, prefix.size(), prefix) != 0) std::abort();
    // The same run, no longer and no shorter, still ends the file.
    size_t after_text_end = after.size();
    while (after_text_end > 0 && after[after_text_end - 1] == '\x1a') --after_text_end;
    if (after_text_end < prefix.size() || after.size() - after_text_end != eof_mark.size()) std::abort();

    if (framed && saved) {
        // Whole lines of the old section that hold no "=" are no key of ours: they are
        // still there, however long.
        const size_t from = bom ? 3 : 0;  // the mark is the file's, not the first line's
        const std::string text_after = after.substr(from, after_text_end - from);
        for (const std::string& l : lines_of(section))
            if (l.size() > 255 && l.find('=') == std::string::npos && l.find('\x1a') == std::string::npos &&
                text_after.find(l) == std::string::npos)
                std::abort();
        // One header, and written exactly.
        if (header_lines(text_after) != 1) std::abort();
        bool exact = false;
        for (const std::string& l : lines_of(text_after))
            if (strncasecmp(l.c_str(), "[candlyte]", 10) == 0) exact = l == "[Candlyte]";
        if (!exact) std::abort();
    }

    const bool simple = framed || !header_like;  // exactly one header in play
    if (room && saved && simple) {
        IniFile again;
        if (again.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found) std::abort();
        if (std::string(again.get("FUZZ_KEY")) != "42") std::abort();
        if (std::string(again.get("ASCII_PATH")) != "C:\\FUZZ") std::abort();
        again.close();
    }
    return 0;
}
