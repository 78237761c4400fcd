// SPDX-License-Identifier: Apache-2.0
// The host BBS's binary records, held as raw images: fields are read and written in place
// at their fixed offsets and every byte the program does not use is carried through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_handle.h"

constexpr size_t kHostConfigSize = 5660;
constexpr size_t kHostUserRecordSize = 1024;

// Which of the host's versions may run the tree, told from its files (see host_tree.h).
// 4.x: CONFIG.DAT is the 5660-byte record (or shorter). 5.0 keeps a 6228-byte CONFIG.DAT with
// the logon event at the same offset and runs that event; 5.1 and later keep the same size
// but run LOGON_CMD of the settings file only, so a 6228-byte CONFIG.DAT without config.json
// may be either. A config.json, or any other length, is a BBS from 5.1 on.
enum class HostTree { v4, v5_0_or_later, v5_1_or_later };

struct HostConfig {
    static constexpr size_t gfiles_dir_offset = 123, gfiles_dir_width = 81;
    static constexpr size_t data_dir_offset = 204;
    static constexpr size_t sysop_name_offset = 836;
    static constexpr size_t logon_event_offset = 5262, logon_event_width = 51;
    static constexpr size_t user_record_length_offset = 5313;

    uint8_t image[kHostConfigSize] = {};
    // The host that reads these records: it decides how a directory text and a file name
    // are joined. Set when the file is loaded; a record made in memory is a 4.x one.
    HostTree tree = HostTree::v4;

    // Texts end at their terminator, at the end of their own field, or at the end of the
    // image, whichever comes first: a field without a terminator never reads past itself.
    std::string gfiles_dir() const;
    std::string data_dir() const;
    std::string sysop_name() const;
    std::string logon_event() const;
    // The event's whole field, every byte, the ones after its terminator too.
    std::string logon_event_field() const;
    uint16_t user_record_length() const;

    // A file of the data directory as the host opens it: 4.x glues the name to the text,
    // which ends in a backslash ("DATA\" + "USER.LST"); 5.x joins the two with a separator
    // where the text has none ("data" + "USER.LST" is data\USER.LST).
    std::string data_file(const char* name) const;
    // The directory that "$" stands for: 4.x drops the text's last character, its trailing
    // backslash, whatever it is; 5.x drops only a trailing separator ("gfiles" stays).
    std::string gfiles_path() const;

    // Copies at most 50 characters and the terminator; the bytes after it keep their values.
    void set_logon_event(const std::string& command);
    // The same, with the rest of the field cleared: what /UNINSTALL puts back leaves nothing
    // of the longer command of ours after its end (where the field as it was is not known).
    void put_back_logon_event(const std::string& command);
    // The whole field as logon_event_field gave it; false, and nothing changed, for another
    // length.
    bool put_back_logon_field(const std::string& field);
    void set_user_record_length(uint16_t n);
    // For tools and tests: writes a text field with its terminator.
    void set_text(size_t offset, size_t width, const std::string& text);
};

struct HostUserRecord {
    static constexpr size_t birth_month_offset = 630, birth_day_offset = 631, birth_year_offset = 632;
    uint8_t image[kHostUserRecordSize] = {};
    uint8_t birth_month() const { return image[birth_month_offset]; }
    uint8_t birth_day() const { return image[birth_day_offset]; }
    uint8_t birth_year() const { return image[birth_year_offset]; }
};

// Widths the host gives the fields that run "up to the terminator": data_dir up to the
// next field (81 bytes), the sysop name 51 bytes. Nothing past them is read.
constexpr size_t kDataDirWidth = 81;
constexpr size_t kSysopNameWidth = 51;

// Loads the first 5660 bytes of the open CONFIG.DAT descriptor; a shorter file leaves the
// rest zero. `tree` is the host that reads it (host_tree_of the tree's facts).
void load_host_config(const platform::FileHandle& file, HostConfig& config, HostTree tree = HostTree::v4);
// Puts the image's logon event into CONFIG.DAT: the whole 4.x image when the file is that
// long, else only the event's own bytes (a 5.0 record has another layout after them; a
// shorter file is not to grow). False when a seek or the write failed.
bool write_logon_event(const platform::FileHandle& file, const HostConfig& config, HostTree tree);
// Seeks to record 1 and reads it: at most 1024 bytes of a longer record. Returns how many
// bytes it read (fewer than asked when the file ends before, 0 when it holds no record 1),
// or -1 when the read failed; what was not read stays zero.
int load_sysop_record(const platform::FileHandle& file, uint16_t record_length, HostUserRecord& record);
