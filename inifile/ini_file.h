// One section of a shared INI file, loaded into memory and written back in place.
//
// The file is open only inside open() and close(); between them every lookup and change
// works on memory, so the BBS can use the file meanwhile.
#pragma once

#include <cstdint>
#include <string>

class IniFile;
namespace ini_detail {
class PieceReader;
}

using IniDefaultLines = const char* const*;  // ended by a null pointer
using IniSectionCallback = int (*)(IniFile&);

class IniFile {
public:
    static constexpr int kMaxEntries = 30;

    IniFile() { init(); }
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    void init();
    // 1: section found; -1: created (no callback); -1 - callback result; 0: failure.
    int open(const char* file_name, const char* section_name, IniDefaultLines defaults,
             IniSectionCallback callback);
    int locate(const char* file_name);
    const char* line(int n);
    int find_key(const char* key_text);
    const char* get(const char* key, char* copy_out, const char* default_text);
    int is_true(const char* key);
    int is_false(const char* key);
    int set(const char* entry_line);
    // Writes the section back when it changed, then frees the entries. Returns true when
    // nothing had to be written or the section reached the file; false when a write was
    // needed and the file keeps its old text.
    bool close();

    char section[30];
    char value[260];
    std::string path;  // DOS-style full path of the file, any length the system allows
    uint8_t dirty;
    char* entries[kMaxEntries];

private:
    int find_entry(const char* key_text, const bool* skip) const;
    void free_entries();
    int load_entries(ini_detail::PieceReader& reader);
    bool save_section(int fd, const std::string& host);

    std::string open_name_;  // the section name as open() was given it, never shortened
    bool opened_ = false;    // open() was called since the last close()
};
