// SPDX-License-Identifier: Apache-2.0
// What /UNINSTALL puts back, worked out from the tree's files and the install record as a
// pure function: each thing /INSTALL replaced, where it now stands and what goes back; what
// the sysop changed since is marked to be asked about, and so is a logon command of ours that
// no record explains.
#pragma once

#include <string>
#include <vector>

#include "driver/host/logon_plan.h"

struct RemovalStep {
    enum class What { event, line };
    What what = What::event;
    size_t line = 0;          // a line of the settings file, as it is now
    std::string section, key;
    std::string now;          // what it runs (holds) now
    std::string back;         // the event, or the line's whole text, that goes back
    bool remove = false;      // the line goes (/INSTALL added it, or nothing says what was there)
    bool changed_since = false;  // not what /INSTALL wrote: asked about first
    bool unrecorded = false;     // ours, but no record says what was there: asked about first
    int entry = -1;              // the record's entry it puts back
};

struct RemovalPlan {
    std::vector<RemovalStep> steps;
    bool files_of_ours = false;  // our script, a chain batch or the record is there
    bool nothing() const { return steps.empty() && !files_of_ours; }
};

RemovalPlan plan_removal(const HostFiles& files, const LogonPlan& plan);

// The settings file's edit for the steps answered yes, planned on the file as it is read
// for the write: each line found again by its section, key and present value.
HostKeyEdit removal_edit(const HostIni& ini, HostTree tree, const std::vector<RemovalStep>& steps);
