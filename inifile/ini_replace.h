// SPDX-License-Identifier: Apache-2.0
// Putting a file's new text in place so that every reader, locked or not, sees the old text or
// the new one at every instant, and so does the disk after a power loss.
//
// The whole new text is written to a file beside the old one (its name with "-new" added),
// given the old file's owner, group and mode, then every extended attribute of it (the access
// ACL, user and security attributes: as far as this user may list them), synced, and renamed
// over the old name in one step; then the directory is synced. A symbolic link stays a link:
// the file it points to is replaced. Where the new file could not stand for the old one (the
// old file has more than one hard link, its owner or group cannot be given to a new file, or
// one of its attributes cannot), the text is rewritten in place behind the rollback journal
// instead (ini_journal.h): old or new for this program, which rolls the journal back at its
// next open. A directory that takes no new file takes no journal either: then nothing is
// written and the save fails.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "inifile/ini_hash.h"
#include "inifile/ini_journal.h"
#include "inifile/ini_result.h"
#include "platform/file_handle.h"

namespace ini_detail {

// One change of a file's text: the bytes `old` at `at` become `now`; the rest is read from
// target.fd, which is `file_size` bytes long.
struct Replacement {
    const RewriteTarget& target;  // the file, open for reading and writing and locked exclusively
    off_t at = 0;
    std::string_view old;
    Spans now;
    off_t file_size = 0;
    Hasher prefix;  // the hash of the bytes before `at`, for the journal of the in-place way
    // When given, a new file that took the name is handed back here, open for reading and
    // writing and locked exclusively from before the rename on, so the caller can go on with
    // the file the name now stands for without opening it again.
    platform::FileHandle* keep = nullptr;
};

struct Replaced {
    // The file holds the new text; otherwise it holds its old text (or, in place, its journal
    // restores it at the next open).
    bool ok = false;
    IniSaveMethod method = IniSaveMethod::none;  // the way taken (none: nothing had to change)
    IniWriteBlock block;  // why a replacement that touched nothing could not begin, when known
    int error = 0;        // the failing call's errno
};

Replaced replace_text(const Replacement& r);

// The name of the file a save writes beside `host`.
std::string new_file_name(const std::string& host);

}  // namespace ini_detail
