// SPDX-License-Identifier: Apache-2.0
// /UNINSTALL: puts back what each node ran before /INSTALL, as the install record says, and
// removes the files of ours.
#pragma once

#include <string>

struct UninstallOptions {
    bool assume_yes = false;  // every question answered Y without reading a key
};

// Runs the console dialogue in the current directory (the BBS's): asks first about what the
// sysop changed since /INSTALL and about commands of ours no record explains, then puts back
// CONFIG.DAT's event and the settings file's lines, and removes our script, chain batches and
// record once no node runs them. Says what it did. Returns the exit code: 0 done or nothing
// installed, 1 when a file could not be read or written or some node still runs the lister.
int run_uninstall(const std::string& program_path, const UninstallOptions& options);
