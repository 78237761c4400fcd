// SPDX-License-Identifier: Apache-2.0
// The host's WWIV.INI as the demo maker writes it: the project's own text in the shape of the
// files real systems keep (a comment banner, a [WWIV] block of many aligned keys with trailing
// comments, commented-out keys, further sections after it). Needs nothing but the standard
// library, so the section store's tests can use it without the driver.
#pragma once

#include <string>

struct HostIniOptions {
    // Non-empty: the [WWIV] block's commented-out ";LOGON_CMD" line is made active with this
    // value, as a sysop who already runs a logon program has it.
    std::string logon_cmd;
};

// The file's text with LF line ends; it ends in a line end and holds no [Candlyte] section.
std::string host_ini_text(const HostIniOptions& options = {});

// The line the logon command lives on, commented out (as shipped) or active.
std::string host_ini_logon_line(const std::string& logon_cmd);
