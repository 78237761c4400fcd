// SPDX-License-Identifier: Apache-2.0
// Runs a program in a real terminal for end-to-end tests: a tmux server of its own on a
// private socket, one 80 x 25 pane, keys sent in, the screen read back (text, colours,
// cursor, alternate screen) and the program's exit status kept after it ends.
//
// Header only, so any test program can include it. Tests call TmuxSession::unavailable()
// first and skip with its reason when tmux cannot be used.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tmux_harness {

// Quotes one word for /bin/sh.
inline std::string shell_quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A shell command line for `argv`.
inline std::string command_line(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + shell_quote(a);
    return cmd;
}

// A shell command that runs `argv` in place of the shell (the pane's process is the program).
inline std::string exec_command(const std::vector<std::string>& argv) { return "exec " + command_line(argv); }

inline long long monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct RunResult {
    int status = -1;  // exit code, or -1 when tmux could not run or was killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// The full path of a program found on PATH, or the name itself when not found.
inline std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// Everything a forked child needs to exec, built before the fork: after it, only
// async-signal-safe calls, since another thread may hold the allocator's lock.
struct ExecPlan {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;

    // `changes` entries NAME=value are set, a bare NAME is removed.
    ExecPlan(const std::vector<std::string>& command, const std::vector<std::string>& changes)
        : path(find_program(command.at(0))), args(command) {
        for (char** e = ::environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool changed = false;
            for (const std::string& c : changes) changed = changed || c.substr(0, c.find('=')) == name;
            if (!changed) env.push_back(entry);
        }
        for (const std::string& c : changes)
            if (c.find('=') != std::string::npos) env.push_back(c);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    [[noreturn]] void exec() const {
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
};

// Runs a program (no shell) and collects its output. `env` entries NAME=value are set,
// a bare NAME is removed.
inline RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    RunResult r;
    const ExecPlan plan(argv, env);
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return r;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return r;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        plan.exec();
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, 10000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

// One cell of a captured screen with its look, as tmux reports it (capture-pane -e).
struct StyledCell {
    std::string glyph;  // UTF-8
    int fg = -1;        // -1 default, 0-15 the 16 colours (8-15 bright), 16-255 extended
    int bg = -1;
    bool bold = false;
    bool dim = false;
    bool blink = false;
    bool reverse = false;
};
using StyledScreen = std::vector<std::vector<StyledCell>>;

// Splits capture-pane -p -e output into rows of cells, applying its SGR sequences.
inline StyledScreen parse_styled(const std::string& capture) {
    StyledScreen screen(1);
    StyledCell pen;
    for (size_t i = 0; i < capture.size();) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            screen.emplace_back();
            ++i;
            continue;
        }
        if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t j = i + 2;
            while (j < capture.size() && !(capture[j] >= 0x40 && capture[j] <= 0x7E)) ++j;
            if (j < capture.size() && capture[j] == 'm') {
                std::vector<int> params;
                int v = -1;
                for (size_t k = i + 2; k < j; ++k) {
                    if (capture[k] >= '0' && capture[k] <= '9') {
                        v = (v < 0 ? 0 : v * 10) + (capture[k] - '0');
                    } else {
                        params.push_back(v < 0 ? 0 : v);
                        v = -1;
                    }
                }
                params.push_back(v < 0 ? 0 : v);
                for (size_t k = 0; k < params.size(); ++k) {
                    const int p = params[k];
                    if (p == 0) {
                        pen = StyledCell{};
                    } else if (p == 1) {
                        pen.bold = true;
                    } else if (p == 2) {
                        pen.dim = true;
                    } else if (p == 5) {
                        pen.blink = true;
                    } else if (p == 7) {
                        pen.reverse = true;
                    } else if (p == 22) {
                        pen.bold = pen.dim = false;
                    } else if (p == 25) {
                        pen.blink = false;
                    } else if (p == 27) {
                        pen.reverse = false;
                    } else if (p >= 30 && p <= 37) {
                        pen.fg = p - 30;
                    } else if (p == 39) {
                        pen.fg = -1;
                    } else if (p >= 40 && p <= 47) {
                        pen.bg = p - 40;
                    } else if (p == 49) {
                        pen.bg = -1;
                    } else if (p >= 90 && p <= 97) {
                        pen.fg = p - 90 + 8;
                    } else if (p >= 100 && p <= 107) {
                        pen.bg = p - 100 + 8;
                    } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                        (p == 38 ? pen.fg : pen.bg) = params[k + 2];
                        k += 2;
                    } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
                        k += 4;  // direct colour: not produced for 16-colour programs
                    }
                }
            }
            i = j + 1;
            continue;
        }
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (i + len > capture.size()) len = capture.size() - i;
        StyledCell cell = pen;
        cell.glyph = capture.substr(i, len);
        screen.back().push_back(cell);
        i += len;
    }
    return screen;
}

struct Cursor {
    int x = -1;
    int y = -1;
    bool visible = false;
};

struct SessionOptions {
    std::string directory;         // where the command starts ("" = the current one)
    std::vector<std::string> env;  // NAME=value for the command
    int columns = 80;
    int rows = 25;
    std::string term = "screen-256color";  // TERM inside the pane
    // Keep the pane's shell running after the command ends, its exit status saved, so the
    // terminal state the command left (cursor, keypad, alternate screen) can still be read:
    // tmux reports no cursor for a dead pane. The command must then not be exec'd.
    bool keep_pane = false;
};

class TmuxSession {
public:
    using Options = SessionOptions;

    // Empty when tmux can be used; otherwise why not.
    static std::string unavailable() {
        const RunResult r = run_program({"tmux", "-V"});
        if (r.status != 0) return "tmux is not installed (tools/ensure-packages.sh installs it)";
        return {};
    }

    // Starts `command` (a /bin/sh command line; see exec_command) in a new detached session.
    explicit TmuxSession(const std::string& command, Options options = Options{}) : options_(std::move(options)) {
        static std::atomic<int> counter{0};
        socket_ = "candlyte-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                  std::to_string(monotonic_ms() % 100000);
        char dir_template[] = "/tmp/candlyte-tmux-XXXXXX";
        if (mkdtemp(dir_template) == nullptr) throw std::runtime_error("mkdtemp failed");
        temp_dir_ = dir_template;
        config_ = temp_dir_ + "/tmux.conf";
        FILE* f = std::fopen(config_.c_str(), "w");
        if (f == nullptr) throw std::runtime_error("cannot write the tmux configuration");
        std::fprintf(f,
                     "set -s escape-time 0\n"
                     "set -s exit-empty off\n"
                     "set -g status off\n"
                     "set -g remain-on-exit on\n"
                     "set -g history-limit 0\n"
                     "set -g default-shell /bin/sh\n"
                     "set -g default-terminal %s\n",
                     options_.term.c_str());
        std::fclose(f);

        std::vector<std::string> args = {"new-session", "-d", "-s", "candlyte", "-x", std::to_string(options_.columns), "-y",
                                         std::to_string(options_.rows)};
        if (!options_.directory.empty()) {
            args.push_back("-c");
            args.push_back(options_.directory);
        }
        for (const std::string& e : options_.env) {
            args.push_back("-e");
            args.push_back(e);
        }
        if (options_.keep_pane) {
            status_file_ = temp_dir_ + "/status";
            args.push_back(command + "\necho $? > " + shell_quote(status_file_ + ".part") + " && mv " +
                           shell_quote(status_file_ + ".part") + " " + shell_quote(status_file_) +
                           "\nexec sleep 900");
        } else {
            args.push_back(command);
        }
        start_watchdog();
        const RunResult r = tmux(args);
        started_ = r.status == 0;
        if (!started_) start_error_ = r.err;
    }

    ~TmuxSession() {
        tmux({"kill-server"});
        if (watchdog_pipe_ >= 0) {
            close(watchdog_pipe_);  // the watchdog's kill-server finds nothing left to kill
            waitpid(watchdog_, nullptr, 0);
        }
        std::remove(config_.c_str());
        if (!status_file_.empty()) std::remove(status_file_.c_str());
        rmdir(temp_dir_.c_str());
    }

    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    const std::string& start_error() const { return start_error_; }

    // Any tmux command on this session's server.
    RunResult tmux(std::vector<std::string> args) const {
        std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", config_};
        argv.insert(argv.end(), args.begin(), args.end());
        // The server and so the pane inherit this environment: a UTF-8 locale so glyphs
        // pass unchanged, no TMUX so the tests also run inside someone's tmux, and none of
        // the caller's settings that change what the program shows (Options::env sets them).
        return run_program(argv, {"LC_ALL=C.UTF-8", "TMUX", "NO_COLOR", "ESCDELAY", "COLORTERM"});
    }

    // Named keys as tmux knows them: "Up", "F1", "Escape", "Enter", "BSpace", "C-c"...
    bool send_keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"send-keys", "-t", target()};
        args.insert(args.end(), keys.begin(), keys.end());
        return tmux(args).status == 0;
    }
    // Bytes as they are, for the sequences of other terminals.
    bool send_text(const std::string& bytes) const { return tmux({"send-keys", "-t", target(), "-l", bytes}).status == 0; }

    std::string capture() const { return tmux({"capture-pane", "-p", "-t", target()}).out; }
    std::string capture_styled_text() const { return tmux({"capture-pane", "-p", "-e", "-t", target()}).out; }
    StyledScreen capture_styled() const { return parse_styled(capture_styled_text()); }
    // One line of the screen (0-based), without the line break.
    std::string line(int row) const {
        const std::string all = capture();
        size_t start = 0;
        for (int i = 0; i < row && start != std::string::npos; ++i) {
            start = all.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return {};
        const size_t end = all.find('\n', start);
        return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // A tmux format, such as "#{cursor_x}", for this pane.
    std::string format(const std::string& fmt) const {
        std::string out = tmux({"display-message", "-p", "-t", target(), fmt}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    Cursor cursor() const {
        Cursor c;
        int flag = 0;
        if (std::sscanf(format("#{cursor_x} #{cursor_y} #{cursor_flag}").c_str(), "%d %d %d", &c.x, &c.y, &flag) == 3)
            c.visible = flag != 0;
        return c;
    }
    bool alternate_on() const { return format("#{alternate_on}") == "1"; }
    bool keypad_on() const { return format("#{keypad_flag}") == "1"; }
    int pane_pid() const { return std::atoi(format("#{pane_pid}").c_str()); }
    // The command's process: the pane's, or with keep_pane the shell's child.
    int program_pid() const {
        const int shell = pane_pid();
        if (!options_.keep_pane || shell <= 0) return shell;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return -1;
        int found = -1;
        while (dirent* e = readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            FILE* f = std::fopen(("/proc/" + std::string(e->d_name) + "/stat").c_str(), "r");
            if (f == nullptr) continue;
            char line[1024];
            const bool got = std::fgets(line, sizeof line, f) != nullptr;
            std::fclose(f);
            if (!got) continue;
            // pid (comm) state ppid ...: the name may hold spaces, so read after the last ')'.
            const char* after = std::strrchr(line, ')');
            int ppid = 0;
            char state = 0;
            if (after != nullptr && std::sscanf(after + 1, " %c %d", &state, &ppid) == 2 && ppid == shell) {
                found = pid;
                break;
            }
        }
        closedir(proc);
        return found;
    }
    bool resize(int columns, int rows) const {
        return tmux({"resize-window", "-t", target(), "-x", std::to_string(columns), "-y", std::to_string(rows)}).status == 0;
    }

    // Polls every 50 ms until `ready` holds or `timeout_ms` has passed.
    static bool wait_until(const std::function<bool()>& ready, int timeout_ms) {
        const long long end = monotonic_ms() + timeout_ms;
        for (;;) {
            if (ready()) return true;
            if (monotonic_ms() >= end) return false;
            usleep(50000);
        }
    }
    bool wait_for_text(const std::string& text, int timeout_ms = kDefaultTimeoutMs) const {
        return wait_until([&] { return capture().find(text) != std::string::npos; }, timeout_ms);
    }
    // Until the command has ended and its status is known.
    bool wait_for_exit(int timeout_ms = kDefaultTimeoutMs) const {
        if (options_.keep_pane) return wait_until([&] { return access(status_file_.c_str(), F_OK) == 0; }, timeout_ms);
        return wait_until([&] { return format("#{pane_dead_status}#{pane_dead_signal}") != ""; }, timeout_ms);
    }
    bool dead() const { return format("#{pane_dead}") == "1"; }
    // The command's exit code; minus the signal that ended it (with keep_pane, the shell's
    // 128 + signal); -1000 while it runs.
    int exit_status() const {
        if (options_.keep_pane) {
            FILE* f = std::fopen(status_file_.c_str(), "r");
            if (f == nullptr) return -1000;
            int code = -1000;
            if (std::fscanf(f, "%d", &code) != 1) code = -1000;
            std::fclose(f);
            return code;
        }
        const std::string status = format("#{pane_dead_status}");
        if (!status.empty()) return std::atoi(status.c_str());
        const std::string sig = format("#{pane_dead_signal}");
        if (!sig.empty()) return -std::atoi(sig.c_str());
        return -1000;
    }

    // Generous, for sanitizer builds on a busy machine.
    static constexpr int kDefaultTimeoutMs = 10000;

private:
    // A process that kills this server once the test process is gone, even when it died
    // before its destructor ran: it waits, using no processor time, for the end of a pipe
    // whose only writer is this process.
    void start_watchdog() {
        const ExecPlan plan({"tmux", "-L", socket_, "kill-server"}, {});
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (pid == 0) {
            // Keep no other descriptor of the test process open (pipes others wait on).
            dup2(fds[0], 3);
            close_range(4, ~0U, 0);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            char c;
            while (read(3, &c, 1) < 0 && errno == EINTR) {
            }
            plan.exec();
        }
        close(fds[0]);
        watchdog_pipe_ = fds[1];
        watchdog_ = pid;
    }

    std::string target() const { return "=candlyte:"; }  // the session's only pane

    Options options_;
    std::string socket_;
    std::string temp_dir_;
    std::string config_;
    std::string status_file_;
    int watchdog_pipe_ = -1;
    pid_t watchdog_ = -1;
    bool started_ = false;
    std::string start_error_;
};

}  // namespace tmux_harness
