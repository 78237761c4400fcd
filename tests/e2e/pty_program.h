// SPDX-License-Identifier: Apache-2.0
// Runs a program on a pseudo-terminal of its own and keeps every byte it writes, for
// tests that look at the bytes themselves rather than at what a terminal made of them.
// A small screen model replays the bytes (cursor moves, clears, text) into rows of bytes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_read.h"
#include "tests/support/tmux_harness.h"

namespace pty_program {

class PtyProgram {
public:
    // `env` entries NAME=value are set, a bare NAME is removed.
    PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& directory,
               int columns = 80, int rows = 25) {
        const tmux_harness::ExecPlan plan(argv, env);
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave_name = ptsname(master_);
        struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int slave = open(slave_name.c_str(), O_RDWR);
            if (slave < 0) _exit(126);
            ioctl(slave, TIOCSCTTY, 0);
            ioctl(slave, TIOCSWINSZ, &ws);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(125);
            alarm(60);  // a hang ends as SIGALRM instead of a stuck test
            plan.exec();
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0; }
    void send(const std::string& bytes) const {
        if (write(master_, bytes.data(), bytes.size()) < 0) {
            // The program has gone: what it wrote is still there to read.
        }
    }

    // Reads until `text` has arrived (then until nothing more comes for `quiet_ms`), or
    // `timeout_ms` has passed. True when the text arrived.
    bool read_until(const std::string& text, int quiet_ms = 300, int timeout_ms = 10000) {
        const long long end = tmux_harness::monotonic_ms() + timeout_ms;
        while (output.find(text) == std::string::npos && tmux_harness::monotonic_ms() < end) read_some(50);
        if (output.find(text) == std::string::npos) return false;
        while (read_some(quiet_ms)) {
        }
        return true;
    }

    // Reads until the program has ended; its exit code, or minus the signal.
    int wait_for_exit(int timeout_ms = 10000) {
        const long long end = tmux_harness::monotonic_ms() + timeout_ms;
        int status = 0;
        while (tmux_harness::monotonic_ms() < end) {
            read_some(20);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (read_some(20)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
        }
        return -1000;
    }

    std::string output;  // every byte written so far

private:
    bool read_some(int wait_ms) {
        return read_pty_some(master_, wait_ms, output);
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The screen the bytes paint, one byte per cell, for a terminal without autowrap: CSI H,
// CSI G and CSI 2 J are followed; other sequences (colours, modes) change no cell. Any byte
// below 0x20 other than Esc is counted in `controls`.
struct ReplayedScreen {
    std::vector<std::string> rows;
    std::string text;      // every byte that was put into a cell, in order
    std::string controls;  // control bytes outside sequences
};

inline ReplayedScreen replay(const std::string& bytes, int columns = 80, int rows = 25) {
    ReplayedScreen s;
    s.rows.assign(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), ' '));
    int row = 0, col = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
                if (j >= bytes.size()) break;
                const std::string params = bytes.substr(i + 2, j - i - 2);
                const char final_byte = bytes[j];
                if (final_byte == 'H') {
                    int r = 1, c = 1;
                    if (std::sscanf(params.c_str(), "%d;%d", &r, &c) < 1) r = c = 1;
                    row = r - 1;
                    col = c - 1;
                } else if (final_byte == 'G') {
                    col = std::atoi(params.c_str()) - 1;
                } else if (final_byte == 'J' && params == "2") {
                    for (std::string& r : s.rows) r.assign(static_cast<size_t>(columns), ' ');
                }
                i = j;
            } else {
                ++i;  // a two-byte escape (ESC 7, ESC >...)
            }
            continue;
        }
        if (b < 0x20) {
            s.controls += static_cast<char>(b);
            continue;
        }
        s.text += static_cast<char>(b);
        if (row >= 0 && row < rows && col >= 0 && col < columns) s.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = static_cast<char>(b);
        if (col < columns - 1) ++col;
    }
    return s;
}

}  // namespace pty_program
