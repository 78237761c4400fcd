// SPDX-License-Identifier: Apache-2.0
// What the benchmark harness needs from the system: timed child processes, programs on a
// pseudo-terminal, files, and a results table.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

double now_s();  // monotonic clock, seconds

// Every child runs under the bench-spawn launcher at `path` (see spawn.cpp), which reports
// its true peak memory in a file under `scratch`.
void use_launcher(const std::string& path, const std::string& scratch);

struct RunResult {
    bool ok = false;      // exited with code 0
    int exit_code = -1;   // -1 when killed by a signal
    double wall_s = 0;
    long maxrss_kb = 0;   // the child's peak resident memory (wait4)
    std::string err;      // the start of what it wrote on stderr
};

// Runs argv in `cwd` ("" for the current directory) with stdin and stdout on /dev/null.
RunResult run(const std::vector<std::string>& argv, const std::string& cwd = "");
// Runs argv and returns what it wrote on stdout ("" when it failed).
std::string output_of(const std::vector<std::string>& argv);

// A program on a pseudo-terminal of the given size, its output counted.
class PtyChild {
public:
    PtyChild(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
             int columns, int rows);
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0; }
    // The program itself, a child of the launcher; -1 until it is known.
    int program_pid() const;
    double start_time() const { return start_; }

    // Reads output until none has come for `quiet_s` (or `limit_s` has passed since the
    // call, or the program closed the terminal). Returns the bytes read; `last_byte_at` is
    // the clock reading when the last of them arrived (0 when none came).
    std::string read_until_quiet(double quiet_s, double limit_s, double* last_byte_at = nullptr);
    void send(const std::string& bytes);
    // Waits for the program to end, reading and returning what it still writes.
    std::string finish(double limit_s);

    bool exited() const { return exited_; }
    int exit_code() const { return exit_code_; }
    long maxrss_kb() const { return maxrss_kb_; }

private:
    bool reap(bool wait);

    std::string result_;  // the launcher's report
    pid_t pid_ = -1;
    int master_ = -1;
    double start_ = 0;
    bool exited_ = false;
    bool eof_ = false;
    int exit_code_ = -1;
    long maxrss_kb_ = 0;
};

double median(std::vector<double> v);

bool write_text(const std::string& path, const std::string& text);
bool read_text(const std::string& path, std::string& out);
bool make_dirs(const std::string& dir);
void remove_tree(const std::string& dir);
std::string which(const std::string& program);  // "" when not on PATH

// The results: one table, each line one measurement against one yardstick.
struct Line {
    std::string row;        // "1", "2", ...
    std::string measure;
    std::string ours;
    std::string yardstick;
    std::string theirs;
    std::string ratio;
    std::string target;     // "", or "met: ..." / "missed: ..."
};

class Table {
public:
    void add(Line l) { lines_.push_back(std::move(l)); }
    std::string markdown() const;
    const std::vector<Line>& lines() const { return lines_; }

private:
    std::vector<Line> lines_;
};

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ms(double seconds);        // "12.3 ms", scaled sensibly
std::string ratio(double ours, double theirs);
std::string size_text(double bytes);   // "1.0 MB", "12 KB"

}  // namespace bench
