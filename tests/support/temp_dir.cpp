// SPDX-License-Identifier: Apache-2.0
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir(bool enter) : entered_(enter) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base ? base : "/tmp") + "/candlyte-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // The test works one level down, so the parent directory the program also looks in for
    // WWIV.INI is a private, empty one: never the shared temporary directory, whose contents
    // (and their number, which the fault tables count calls through) belong to others.
    outer_ = tmpl;
    // Others may pass through, as through /tmp: tests run parts of the program as another user.
    if (chmod(outer_.c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
    path_ = outer_ + "/bbs";
    if (mkdir(path_.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
    if (enter) {
        char buf[4096];
        if (getcwd(buf, sizeof buf) != nullptr) old_cwd_ = buf;
        if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
}

TempDir::~TempDir() {
    if (entered_ && !old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
    }
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(outer_, ec);
}

int run_in_child(void (*fn)(void*), void* arg) {
    const pid_t pid = fork();
    if (pid == 0) {
        fn(arg);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -WTERMSIG(status);
}
