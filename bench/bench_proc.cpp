// SPDX-License-Identifier: Apache-2.0
#include "bench/bench_proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {

// Starts programs for the benchmark, either with output discarded or on a pseudo-terminal, times
// them on the monotonic clock, and turns the figures into a Markdown table. Both ways of starting
// put a launcher in front of the program; it leaves a small report file that supplies the peak
// memory once the launcher has been reaped. The launcher's path and scratch directory are shared
// state, so use_launcher must come before the first run or PtyChild. A PtyChild is then driven by
// alternating send and read_until_quiet, and closed with finish. output_of goes without the
// launcher and simply captures standard output.
double now_s() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// The pointers borrow the strings' own storage, so the vector passed in must outlive the result
// and stay unchanged. The closing null is what the exec family needs to find the end.
std::vector<char*> c_args(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

std::string launcher;
std::string launcher_scratch;
// Numbers the report files, spawn-1, spawn-2 and so on, so that two children alive at once don't
// share one.
int launches = 0;

// argv behind the launcher, and the file it will report to.
std::vector<std::string> launched(const std::vector<std::string>& argv, std::string& result) {
    result = launcher_scratch + "/spawn-" + std::to_string(++launches);
    // A report left by an earlier process under the same name would otherwise be read as this
    // launch's result.
    unlink(result.c_str());
    std::vector<std::string> v = {launcher, result};
    v.insert(v.end(), argv.begin(), argv.end());
    return v;
}

// The launcher's report: peak memory in KB; false when it wrote none.
bool read_report(const std::string& result, long& maxrss_kb, int& code) {
    std::FILE* f = std::fopen(result.c_str(), "r");
    if (f == nullptr) return false;
    // Both numbers must parse. The file is removed either way, so a report can be read only once.
    const bool ok = std::fscanf(f, "%ld %d", &maxrss_kb, &code) == 2;
    std::fclose(f);
    unlink(result.c_str());
    return ok;
}

}  // namespace

void use_launcher(const std::string& path, const std::string& scratch) {
    launcher = path;
    launcher_scratch = scratch;
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd) {
    RunResult r;
    char err_name[] = "/tmp/candlyte-bench-err-XXXXXX";
    const int err_fd = mkstemp(err_name);
    if (err_fd < 0) {
        r.err = "cannot create a file for stderr";
        return r;
    }
    // The open descriptor keeps the file alive without its name, so nothing is left in /tmp
    // however this function ends.
    unlink(err_name);
    std::string result;
    const std::vector<std::string> full = launched(argv, result);
    std::vector<char*> args = c_args(full);
    // posix_spawn rather than fork: it does not copy the harness's page tables, so the
    // start costs the same however much the harness holds at the moment.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The directory changes before the program is executed, so a relative launcher path would be
    // looked up from cwd.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Stderr goes to a file rather than a pipe: nobody reads while the parent waits, and a full
    // pipe would block the child.
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
    // The measured time runs from just before the spawn to the end of the wait, so it includes the
    // launcher's own start.
    const double t0 = now_s();
    pid_t pid = -1;
    const int e = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) {
        close(err_fd);
        r.err = std::string("cannot start ") + args[0] + ": " + std::strerror(e);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.wall_s = now_s() - t0;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int code = -1;
    // Without a readable report there is no memory figure, so the run counts as failed even if the
    // launcher exited with 0.
    if (!read_report(result, r.maxrss_kb, code)) r.exit_code = -1;
    r.ok = r.exit_code == 0;
    char buf[400];
    // The child shares this descriptor's file offset, which its writes have moved to the end;
    // pread at 0 reads from the start regardless.
    const ssize_t n = pread(err_fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
        buf[n] = 0;
        r.err = buf;
        // Line breaks and '|' would split a Markdown table row, so they become spaces.
        for (char& ch : r.err)
            if (ch == '\n' || ch == '\r' || ch == '\t' || ch == '|') ch = ' ';
        while (!r.err.empty() && r.err.back() == ' ') r.err.pop_back();
        if (r.err.size() > 160) r.err = r.err.substr(0, 160) + "...";
    }
    close(err_fd);
    return r;
}

PtyChild::PtyChild(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
                   int columns, int rows) {
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    // Argument and environment arrays are built before the fork, leaving the child only chdir,
    // execve and _exit to call.
    const std::vector<std::string> full = launched(argv, result_);
    std::vector<char*> args = c_args(full);
    std::vector<char*> envp = c_args(env);
    start_ = now_s();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // The environment is exactly env, with nothing inherited, and execve does no PATH search.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0) master_ = -1;
}

PtyChild::~PtyChild() {
    // An unfinished child is killed and reaped so that no zombie remains. Closing the master
    // afterwards hangs up the terminal for whatever still runs on it.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
}

// pid_ is the launcher; the measured program is its first child, which the kernel lists in /proc.
// The result is -1 while there is no such child, before it starts or after it has gone.
int PtyChild::program_pid() const {
    std::string children;
    if (!read_text(fmt("/proc/%d/task/%d/children", static_cast<int>(pid_), static_cast<int>(pid_)), children)) return -1;
    const int pid = std::atoi(children.c_str());
    return pid > 0 ? pid : -1;
}

// Returns true once the child has been collected, and may be called again after that. Without
// wait, false means it is still running; the exit code and memory figure are set only on the way
// to true.
bool PtyChild::reap(bool wait) {
    if (exited_) return true;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r != pid_) return false;
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int code = -1;
    if (!read_report(result_, maxrss_kb_, code)) exit_code_ = -1;
    return true;
}

std::string PtyChild::read_until_quiet(double quiet_s, double limit_s, double* last_byte_at) {
    std::string got;
    if (last_byte_at != nullptr) *last_byte_at = 0;
    const double limit = now_s() + limit_s;
    double last = now_s();
    while (!eof_) {
        const double now = now_s();
        // Waits for whichever comes first, the end of the quiet time or the overall limit. With
        // quiet_s 0.5, the last byte at 1.0, now 1.25 and the limit at 10, 0.25 s remain and poll
        // gets 251 ms. The added millisecond keeps a remainder below 1 ms from becoming a zero
        // timeout and a busy loop.
        const double wait = std::min(last + quiet_s, limit) - now;
        if (wait <= 0) break;
        struct pollfd p = {master_, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(wait * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;  // the loop re-checks the quiet time
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            last = now_s();
            if (last_byte_at != nullptr) *last_byte_at = last;
        } else if (n == 0 || errno != EINTR) {
            eof_ = true;  // EIO: the program closed its side
        }
    }
    return got;
}

// The terminal may accept only part of the bytes, so writing resumes where it stopped. Errors
// other than an interruption end it silently.
void PtyChild::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(master_, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(w);
    }
}

// Output is drained before the exit is awaited, because a program blocked on a full terminal
// buffer could not exit. Both loops share one deadline; past it the child is killed and its exit
// code forced to -1.
std::string PtyChild::finish(double limit_s) {
    const double limit = now_s() + limit_s;
    std::string got;
    while (!eof_ && now_s() < limit) got += read_until_quiet(0.05, limit - now_s());
    while (!reap(false) && now_s() < limit) usleep(2000);
    if (!exited_) {
        kill(pid_, SIGKILL);
        reap(true);
        exit_code_ = -1;
    }
    return got;
}

// Sorts its own copy. An even count averages the middle two: {4, 1, 3, 2} gives 2.5. An empty list
// gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Flushing here brings out a write error, such as a full disk, while it can still be returned.
    return static_cast<bool>(f.flush());
}

// Reads to the end instead of asking for the size, since files under /proc report a size of 0. On
// failure out is left as it was.
bool read_text(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

// Creates each parent in turn: "/a/b" yields "", which is skipped, then "/a", then "/a/b". Names
// that already exist are accepted.
bool make_dirs(const std::string& dir) {
    std::string partial;
    size_t i = 0;
    while (i <= dir.size()) {
        const size_t slash = dir.find('/', i);
        const size_t end = slash == std::string::npos ? dir.size() : slash;
        partial = dir.substr(0, end);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        i = end + 1;
    }
    return true;
}

void remove_tree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string p = dir + "/" + name;
            struct stat st;
            // lstat does not follow symbolic links, so a link to a directory is unlinked and its
            // target left alone.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(p);
            else unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    size_t i = 0;
    while (i <= p.size()) {
        size_t c = p.find(':', i);
        if (c == std::string::npos) c = p.size();
        const std::string candidate = p.substr(i, c - i) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        i = c + 1;
    }
    return "";
}

// Cells are copied unescaped, so callers must keep '|' and line breaks out of them.
std::string Table::markdown() const {
    std::string out =
        "| Row | Measure | Ours | Yardstick | Yardstick's | Ours ÷ yardstick | Target |\n"
        "|---|---|---:|---|---:|---:|---|\n";
    for (const auto& l : lines_) {
        out += "| " + l.row + " | " + l.measure + " | " + l.ours + " | " + l.yardstick + " | " + l.theirs + " | " +
               l.ratio + " | " + l.target + " |\n";
    }
    return out;
}

// Results are cut at 511 bytes, so longer text has to be joined outside.
std::string fmt(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Decimals shrink as the value grows, keeping about three digits: 0.0042 s gives "4.20 ms", 0.25 s
// gives "250 ms".
std::string ms(double seconds) {
    const double m = seconds * 1000;
    if (m < 1) return fmt("%.3f ms", m);
    if (m < 10) return fmt("%.2f ms", m);
    if (m < 100) return fmt("%.1f ms", m);
    return fmt("%.0f ms", m);
}

// A dash stands for a yardstick of zero or less, which avoids the division. Small ratios get more
// decimals: 1 to 400 shows as 0.0025.
std::string ratio(double ours, double theirs) {
    if (theirs <= 0) return "–";
    const double r = ours / theirs;
    if (r < 0.001) return fmt("%.5f", r);
    if (r < 0.01) return fmt("%.4f", r);
    if (r < 0.1) return fmt("%.3f", r);
    if (r < 10) return fmt("%.2f", r);
    return fmt("%.0f", r);
}

// Units are decimal: 1500 bytes is "1.5 KB".
std::string size_text(double bytes) {
    if (bytes >= 1e6) return fmt("%.1f MB", bytes / 1e6);
    if (bytes >= 1e3) return fmt("%.1f KB", bytes / 1e3);
    return fmt("%.0f B", bytes);
}

}  // namespace bench

namespace bench {

// Gives the output only if the program exits with 0; otherwise the text is empty, even if
// something was printed.
std::string output_of(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::vector<char*> args = c_args(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(fds[1], 1);
        dup2(null_fd, 2);
        close(fds[0]);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent's write end must be closed, or read would never see the end of the output. It
    // also ends the loop at once when fork failed.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid, since a child with more output than the pipe holds would
    // otherwise never finish.
    while ((n = read(fds[0], buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

}  // namespace bench
