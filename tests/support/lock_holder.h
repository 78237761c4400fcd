// SPDX-License-Identifier: Apache-2.0
// Another program holding a file: a child process that takes an exclusive flock on it and
// keeps it until release() or the holder goes. POSIX only (it forks).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(3);
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(4);
            if (read(release[0], &c, 1) < 0) _exit(5);
            _exit(0);
        }
        char c = 0;
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        release_fd_ = release[1];
        for (int fd : {ready[0], ready[1], release[0]}) close(fd);
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the child holds the lock.
    bool holding() const { return held_; }

    // Lets the lock go and waits for the child to end.
    void release() {
        if (release_fd_ >= 0) {
            const char c = 1;
            if (write(release_fd_, &c, 1) != 1) {
                // The child is gone already; closing the pipe ends its read anyway.
            }
            close(release_fd_);
            release_fd_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        held_ = false;
    }

private:
    pid_t pid_ = -1;
    int release_fd_ = -1;
    bool held_ = false;
};
