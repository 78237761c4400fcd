// SPDX-License-Identifier: Apache-2.0
// Putting a file's new text in place so that every reader, locked or not, sees the old text or
// the new one at every instant, and so does the disk after a power loss.
//
// The whole new text is written to a file beside the old one (its name with "-new" added),
// synced, given the old file's mode, owner and group, and renamed over the old name in one
// step; then the directory is synced. A symbolic link stays a link: the file it points to is
// replaced. Where the new file could not stand for the old one (the old file has more than
// one hard link, or its owner or group cannot be given to a new file), the text is rewritten
// in place behind the rollback journal instead (ini_journal.h): old or new for this program,
// which rolls the journal back at its next open. A directory that takes no new file takes no
// journal either: then nothing is written and the save fails.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "inifile/ini_hash.h"
#include "inifile/ini_journal.h"
#include "platform/file_handle.h"

namespace ini_detail {

enum class SaveMethod { none, rename, in_place };

// Why a replacement could not even begin, when the cause is one the sysop can remove.
struct ReplaceBlock {
    enum class Why {
        none,
        no_new_file,    // the directory takes no new file: neither the new file nor a journal can be made
        new_name_taken  // something that is not a file of ours holds the new file's name
    };
    Why why = Why::none;
    std::string what;  // new_name_taken: the name, and what is there ("a directory")
};

// The file's text with the bytes `old` at `at` replaced by `now` (the rest read from t.fd,
// which is `file_size` bytes long and locked exclusively). `prefix` is the hash of the bytes
// before `at`, for the journal of the in-place way. True when the file holds the new text;
// false when it holds its old text (or, in place, when its journal restores it at the next
// open). `method` (when given) says which way was taken.
// With `keep`, a new file that took the name is handed back there, open for reading and
// writing and locked exclusively from before the rename on, so the caller can go on with the
// file the name now stands for without opening it again. `block` (when given) says why a
// replacement that failed before touching anything could not begin, when it is known.
bool replace_text(const RewriteTarget& t, off_t at, std::string_view old, const Spans& now, off_t file_size,
                  const Hasher& prefix, SaveMethod* method = nullptr, platform::FileHandle* keep = nullptr,
                  ReplaceBlock* block = nullptr);

// The name of the file a save writes beside `host`.
std::string new_file_name(const std::string& host);

// The descriptor's file is still the one `host` names (the name was not replaced meanwhile).
bool still_named(int fd, const std::string& host);

}  // namespace ini_detail
