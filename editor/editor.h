// SPDX-License-Identifier: Apache-2.0
// The full-screen configuration editor.
#pragma once

#include <string>

#include "driver/host/host_records.h"
#include "driver/session.h"

// Runs the editor on the session's working copy until the operator leaves; finishes the
// session (writing the section when something is pending; a failure is shown in the message
// window and kept in the session for the run's end) and blanks the screen.
void run_editor(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop);
