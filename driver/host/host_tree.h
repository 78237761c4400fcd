// SPDX-License-Identifier: Apache-2.0
// Which of the host's versions may run this tree, told from its files, and the settings
// file's name as that host opens it. The files are looked at once (probe_host_tree); what
// follows from them is worked out from that record alone.
#pragma once

#include <string>

#include "driver/host/host_records.h"

constexpr size_t kHost5ConfigSize = 6228;

// What the BBS directory's own files say about the host, read once.
struct HostTreeFacts {
    long config_size = -1;      // CONFIG.DAT's length; -1: not there
    bool lower_case = false;    // it is named config.dat: a native tree
    bool config_json = false;   // a config.json lies beside it (5.x)
    int instances = 0;          // config.json's num_instances; 0 when it does not say
    bool lower_ini = false;     // wwiv.ini is here
    bool upper_ini = false;     // WWIV.INI is here
    bool both_ini = false;      // the two are different files
};

// Looks at CONFIG.DAT, config.json and the settings file's two names in the current directory.
HostTreeFacts probe_host_tree();

HostTree host_tree_of(const HostTreeFacts& facts);

// The name the settings file is opened by. 5.x opens exactly "wwiv.ini" (names are case
// sensitive on Linux), and so does a native tree: where that file is, or neither name is, it
// is "wwiv.ini"; otherwise "WWIV.INI", which finds the file in any letter case.
std::string settings_name_of(const HostTreeFacts& facts);

// The number config.json gives for `key` at any depth ("num_instances": 4), or 0. Only
// a plain non-negative integer is taken.
int json_number(const std::string& text, const std::string& key);

// The same, each from a fresh look at the current directory.
HostTree host_tree();
bool lower_case_tree();
std::string settings_file_name();
bool both_settings_names();
