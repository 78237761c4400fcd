// SPDX-License-Identifier: Apache-2.0
// bench-spawn RESULT PROGRAM [ARG...]: runs PROGRAM and writes "PEAK_KB EXIT" to RESULT.
//
// Why a separate, small, static program: Linux carries a process's peak memory across
// exec, and a child forked from the harness starts with the harness's pages counted, so
// wait4 in the harness would report the harness's size, not the program's. This launcher
// is tiny; the program runs in a child of it, so its peak (ru_maxrss) is its own, give or
// take this launcher's few hundred kilobytes.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RESULT PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // goes when the harness gives up on the launcher
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0) return 126;
    int status = 0;
    struct rusage ru = {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::FILE* f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%ld %d\n", ru.ru_maxrss, code);
        std::fclose(f);
    }
    return code;
}
