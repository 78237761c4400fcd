// SPDX-License-Identifier: Apache-2.0
// A command line run through the shell, its standard output read whole.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellResult {
    int code = -1;  // the exit status; -1 when it did not exit
    std::string out;
};

inline ShellResult run_shell(const std::string& command) {
    ShellResult r;
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
