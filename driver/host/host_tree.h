// SPDX-License-Identifier: Apache-2.0
// Which of the host's versions may run this tree, told from its files, and the settings
// file's name as that host opens it.
#pragma once

#include <string>

// 4.x: CONFIG.DAT is the 5660-byte record (or shorter). 5.0 keeps a 6228-byte CONFIG.DAT with
// the logon event at the same offset and runs that event; 5.1 and later keep the same size
// but run LOGON_CMD of the settings file only, so a 6228-byte CONFIG.DAT without config.json
// may be either. A config.json, or any other length, is a BBS from 5.1 on.
enum class HostTree { v4, v5_0_or_later, v5_1_or_later };

constexpr size_t kHost5ConfigSize = 6228;

// Looks at CONFIG.DAT and config.json in the current directory.
HostTree host_tree();

// The tree's names are in small letters (config.dat): a native tree.
bool lower_case_tree();

// The name the settings file is opened by. 5.x opens exactly "wwiv.ini" (names are case
// sensitive on Linux), and so does a native tree: where that file is, or neither name is, it
// is "wwiv.ini"; otherwise "WWIV.INI", which finds the file in any letter case.
std::string settings_file_name();

// Both WWIV.INI and wwiv.ini lie in the current directory, two different files.
bool both_settings_names();
