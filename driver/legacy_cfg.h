// SPDX-License-Identifier: Apache-2.0
// The old CANDLYTE.CFG: its fields read as the DOS program's scan read them, and checked by
// the same rules as the section's values.
#pragma once

#include <string>

#include "driver/settings.h"

// Reads and validates an old settings file into `saved`. The faults (none: valid); a file
// that cannot be opened is one fault without a setting. `read_only`: only looked at, not
// to be converted (converting needs write access too, to delete it afterwards).
SettingFaults read_legacy_settings(const std::string& legacy_path, ListerSettings& saved, bool read_only);
