// SPDX-License-Identifier: Apache-2.0
#include "driver/host/host_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dosenv/shared_file.h"

namespace {

// Reads and changes fixed fields inside raw record images and moves those images to and from open
// files. The text getters go through one bounded reader, which stops at a terminator, the field's
// width or the image's end. Setters change only the image in memory; the logon event reaches the
// disk when write_logon_event is called, so a configuration has to be loaded before it is edited
// and written. How directory texts are joined to names depends on the tree given at loading.
std::string text_at(const uint8_t* image, size_t image_size, size_t offset, size_t width) {
    if (offset >= image_size) return {};
    const size_t limit = std::min(width, image_size - offset);
    const auto* start = reinterpret_cast<const char*>(image + offset);
    const void* nul = std::memchr(start, 0, limit);
    const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - start) : limit;
    return std::string(start, len);
}

}  // namespace

std::string HostConfig::gfiles_dir() const { return text_at(image, sizeof image, gfiles_dir_offset, gfiles_dir_width); }
std::string HostConfig::data_dir() const { return text_at(image, sizeof image, data_dir_offset, kDataDirWidth); }
std::string HostConfig::sysop_name() const { return text_at(image, sizeof image, sysop_name_offset, kSysopNameWidth); }
std::string HostConfig::logon_event() const {
    return text_at(image, sizeof image, logon_event_offset, logon_event_width);
}
std::string HostConfig::logon_event_field() const {
    return std::string(reinterpret_cast<const char*>(image + logon_event_offset), logon_event_width);
}

namespace {

bool separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string HostConfig::data_file(const char* name) const {
    std::string dir = data_dir();
    // In the separator the text itself uses: a native tree's absolute path has slashes.
    if (tree != HostTree::v4 && !dir.empty() && !separator(dir.back()))
        dir += dir.find('/') != std::string::npos ? '/' : '\\';
    return dir + name;
}

std::string HostConfig::gfiles_path() const {
    std::string gfiles = gfiles_dir();
    // The empty test must come first: back() and pop_back() are undefined on an empty string.
    if (!gfiles.empty() && (tree == HostTree::v4 || separator(gfiles.back()))) gfiles.pop_back();
    return gfiles;
}

uint16_t HostConfig::user_record_length() const {
    // Stored low byte first whatever the machine's own order: bytes 0x00 0x04 are 1024.
    return static_cast<uint16_t>(image[user_record_length_offset] | (image[user_record_length_offset + 1] << 8));
}

void HostConfig::set_user_record_length(uint16_t n) {
    image[user_record_length_offset] = static_cast<uint8_t>(n & 0xFF);
    image[user_record_length_offset + 1] = static_cast<uint8_t>(n >> 8);
}

void HostConfig::set_text(size_t offset, size_t width, const std::string& text) {
    // One byte is kept for the terminator, so a 51-byte field takes 50 characters and longer text
    // is cut. Nothing here checks the range: width must be at least 1 and offset + width must stay
    // inside the image.
    const size_t n = std::min(text.size(), width - 1);
    std::memcpy(image + offset, text.data(), n);
    image[offset + n] = 0;
}

void HostConfig::set_logon_event(const std::string& command) {
    set_text(logon_event_offset, logon_event_width, command);
}

void HostConfig::put_back_logon_event(const std::string& command) {
    // set_text stops at its terminator, so the old bytes after it have to be cleared beforehand.
    std::memset(image + logon_event_offset, 0, logon_event_width);
    set_text(logon_event_offset, logon_event_width, command);
}

bool HostConfig::put_back_logon_field(const std::string& field) {
    // The copy below reads exactly 51 bytes, so any other length must be turned away first.
    if (field.size() != logon_event_width) return false;
    std::memcpy(image + logon_event_offset, field.data(), logon_event_width);
    return true;
}

void load_host_config(const platform::FileHandle& file, HostConfig& config, HostTree tree) {
    // Cleared first, so that reused records keep nothing old where the file is short.
    std::memset(config.image, 0, sizeof config.image);
    config.tree = tree;
    read_shared(file, config.image, static_cast<uint16_t>(sizeof config.image));
}

int load_sysop_record(const platform::FileHandle& file, uint16_t record_length, HostUserRecord& record) {
    std::memset(record.image, 0, sizeof record.image);
    // Record 0 fills the first record_length bytes, so record 1 starts at exactly that offset.
    if (seek_shared(file, record_length, SEEK_SET) < 0) return -1;
    const uint16_t n = std::min<uint16_t>(record_length, static_cast<uint16_t>(sizeof record.image));
    return read_shared(file, record.image, n);
}

bool write_logon_event(const platform::FileHandle& fd, const HostConfig& config, HostTree tree) {
    // Seeking to the end yields the file's length; the position must then go back to 0 before the
    // whole image is written.
    if (tree == HostTree::v4 && seek_shared(fd, 0, SEEK_END) == static_cast<int32_t>(kHostConfigSize))
        return seek_shared(fd, 0, SEEK_SET) == 0 &&
               write_shared(fd, config.image, static_cast<uint16_t>(kHostConfigSize)) ==
                   static_cast<int>(kHostConfigSize);
    constexpr off_t at = HostConfig::logon_event_offset;
    constexpr size_t width = HostConfig::logon_event_width;
    // A write that stops short counts as failure. The 51 bytes from 5262 end at 5313, just where
    // the user record length begins.
    return seek_shared(fd, at, SEEK_SET) == at &&
           write_shared(fd, config.image + at, static_cast<uint16_t>(width)) == static_cast<int>(width);
}

