// SPDX-License-Identifier: Apache-2.0
// Shared set-up for the fuzz targets: one scratch directory per process, in which each input
// runs (the program names its files in the current directory), entered for one input at a
// time. Between inputs the process stands where it was started, so libFuzzer's own files (a
// relative corpus path, crash inputs) are where it was told. libFuzzer ends without running
// exit handlers, so each process removes the directories that processes no longer running
// left behind when it makes its own.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline void remove_tree(const std::string& dir) {
    nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

inline const std::string& fuzz_scratch_dir() {
    static const std::string dir = [] {
        const char* env = std::getenv("TMPDIR");
        const std::string base = env != nullptr && *env ? env : "/tmp";
        // Left behind by a process that is gone: "candlyte-fuzz-<pid>-..." whose pid is not running.
        if (DIR* d = opendir(base.c_str())) {
            while (const dirent* e = readdir(d)) {
                long pid = 0;
                char rest = 0;
                if (std::sscanf(e->d_name, "candlyte-fuzz-%ld-%c", &pid, &rest) == 2 && pid > 0 &&
                    kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                    remove_tree(base + "/" + e->d_name);
            }
            closedir(d);
        }
        std::string t = base + "/candlyte-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(t.data()) == nullptr) std::abort();
        return t;
    }();
    return dir;
}

// Stands in the scratch directory while it lives.
class InFuzzScratch {
public:
    InFuzzScratch() {
        if (getcwd(back_, sizeof back_) == nullptr || chdir(fuzz_scratch_dir().c_str()) != 0) std::abort();
    }
    ~InFuzzScratch() {
        if (chdir(back_) != 0) std::abort();
    }
    InFuzzScratch(const InFuzzScratch&) = delete;
    InFuzzScratch& operator=(const InFuzzScratch&) = delete;

private:
    char back_[PATH_MAX];
};

// A crash happens inside the scratch directory: its input is written where libFuzzer was
// started (or told with -artifact_prefix), not there.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return 0;
    static char here[PATH_MAX + 32];
    static char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 0;
    std::snprintf(here, sizeof here, "-artifact_prefix=%s/", cwd);
    static char** args = new char*[static_cast<size_t>(*argc) + 2];
    for (int i = 0; i < *argc; ++i) args[i] = (*argv)[i];
    args[*argc] = here;
    args[*argc + 1] = nullptr;
    *argv = args;
    ++*argc;
    return 0;
}
