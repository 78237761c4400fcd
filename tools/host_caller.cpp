// SPDX-License-Identifier: Apache-2.0
// host-caller: a telnet caller for the host's BBS, for tests. It makes a loopback TCP
// connection, starts PROGRAM with the accepted end as a descriptor (its number replaces "{fd}"
// in the arguments, as in `bbs -XT -H{fd} -N2`), answers prompts, records every byte the
// program sends, and hangs up once the expected texts have been seen in order (and LINGER
// seconds more have passed) or the time is up. PROGRAM runs in a process group of its own,
// which is ended whatever happens, so nothing it started outlives the call.
//
// Usage: host-caller [--reply PROMPT=ANSWER]... [--expect TEXT]... [--timeout SECONDS]
//                    [--linger SECONDS] [--log FILE] [--text FILE] [--console FILE]
//                    -- PROGRAM [ARG]...
// --log gets every byte received, --text the text a caller's screen showed (what the expected
// texts and prompts are looked for in), --console the program's own standard output and error.
// Exit code: 0 every expected text seen, 1 not (the first one missing is named), 2 usage,
// 3 the connection or the program could not be set up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/lib/caller_session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<CallerReply> replies;
    std::vector<std::string> expected;
    double timeout = 60;
    double linger = 0;
    std::string log;
    std::string text;
    std::string console = "/dev/null";
    std::vector<std::string> command;
};

int usage(const char* why) {
    std::fprintf(stderr, "host-caller: %s\n", why);
    std::fprintf(stderr,
                 "Usage: host-caller [--reply PROMPT=ANSWER]... [--expect TEXT]... [--timeout SECONDS]\n"
                 "                   [--linger SECONDS] [--log FILE] [--text FILE] [--console FILE]\n"
                 "                   -- PROGRAM [ARG]...\n");
    return 2;
}

bool seconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && out >= 0 && out < 86400;
}

// Parses the command line; 0 when it can be used, else the exit code.
int parse(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage(("missing value for " + a).c_str());
        const char* v = argv[++i];
        if (a == "--reply") {
            const char* eq = std::strchr(v, '=');
            if (!eq || eq == v) return usage("--reply needs PROMPT=ANSWER");
            const std::optional<std::string> answer = unescape_answer(eq + 1);
            if (!answer) return usage("--reply: bad escape in the answer");
            o.replies.push_back({std::string(v, eq), *answer});
        } else if (a == "--expect") {
            if (!*v) return usage("--expect needs a text");
            o.expected.emplace_back(v);
        } else if (a == "--timeout") {
            if (!seconds(v, o.timeout)) return usage("--timeout needs seconds");
        } else if (a == "--linger") {
            if (!seconds(v, o.linger)) return usage("--linger needs seconds");
        } else if (a == "--log") {
            o.log = v;
        } else if (a == "--text") {
            o.text = v;
        } else if (a == "--console") {
            o.console = v;
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }
    for (; i < argc; ++i) o.command.emplace_back(argv[i]);
    if (o.command.empty()) return usage("no PROGRAM given");
    return 0;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A connected pair over loopback TCP, as a telnet client and the BBS's accepted socket.
bool connect_pair(int& caller, int& bbs_end) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    caller = ok ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    ok = caller >= 0 && ::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    bbs_end = ok ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    return bbs_end >= 0;
}

// Ends the program's process group: first asked, then forced. Returns the program's status.
int end_group(pid_t pid, double grace) {
    int status = 0;
    bool reaped = false;
    const auto wait_until = [&](Clock::time_point until) {
        while (!reaped) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) reaped = true;
            else if (Clock::now() >= until) return;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    wait_until(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace)));
    if (!reaped) {
        ::kill(-pid, SIGTERM);
        wait_until(Clock::now() + std::chrono::seconds(2));
    }
    // The group may hold what the program started (a shell, an emulator) after it ended.
    ::kill(-pid, SIGKILL);
    if (!reaped) ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = parse(argc, argv, o); rc != 0) return rc;
    ::signal(SIGPIPE, SIG_IGN);

    FILE* log = nullptr;
    if (!o.log.empty() && !(log = std::fopen(o.log.c_str(), "wb"))) {
        std::fprintf(stderr, "host-caller: cannot write %s: %s\n", o.log.c_str(), std::strerror(errno));
        return 3;
    }
    int caller = -1;
    int bbs_end = -1;
    if (!connect_pair(caller, bbs_end)) {
        std::fprintf(stderr, "host-caller: no loopback connection: %s\n", std::strerror(errno));
        return 3;
    }
    const int console = ::open(o.console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (console < 0 || null_in < 0) {
        std::fprintf(stderr, "host-caller: cannot open %s: %s\n", o.console.c_str(), std::strerror(errno));
        return 3;
    }
    // The descriptor the program is given: the accepted end, kept across exec.
    const int fd = ::fcntl(bbs_end, F_DUPFD, 3);
    std::vector<std::string> args = o.command;
    for (std::string& a : args)
        for (size_t at; (at = a.find("{fd}")) != std::string::npos;) a.replace(at, 4, std::to_string(fd));
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "host-caller: fork: %s\n", std::strerror(errno));
        return 3;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(null_in, 0);
        ::dup2(console, 1);
        ::dup2(console, 2);
        ::execvp(cargv[0], cargv.data());
        std::fprintf(stderr, "host-caller: cannot run %s: %s\n", cargv[0], std::strerror(errno));
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // as the child does, whichever runs first
    ::close(fd);
    ::close(bbs_end);
    ::close(console);
    ::close(null_in);

    CallerSession session(o.replies, o.expected);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.timeout));
    std::optional<Clock::time_point> hang_up_at;
    bool open = true;
    while (open) {
        const auto now = Clock::now();
        if (now >= deadline || (hang_up_at && now >= *hang_up_at)) break;
        if (!hang_up_at && session.done())
            hang_up_at = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.linger));
        pollfd p{caller, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(caller, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            open = false;  // the BBS hung up
            break;
        }
        if (log) {
            std::fwrite(buf, 1, static_cast<size_t>(n), log);
            std::fflush(log);
        }
        const std::string answer = session.feed(std::string_view(buf, static_cast<size_t>(n)));
        if (!answer.empty() && !write_all(caller, answer)) open = false;
    }
    ::close(caller);
    if (log) std::fclose(log);
    // Hung up on: the BBS notices and logs off by itself, given a moment.
    end_group(pid, 5);
    if (!o.text.empty()) {
        FILE* t = std::fopen(o.text.c_str(), "wb");
        if (!t || std::fwrite(session.text().data(), 1, session.text().size(), t) != session.text().size()) {
            std::fprintf(stderr, "host-caller: cannot write %s\n", o.text.c_str());
            if (t) std::fclose(t);
            return 3;
        }
        std::fclose(t);
    }
    if (!session.done()) {
        std::fprintf(stderr, "host-caller: not seen within %.0f s: '%s'\n", o.timeout, session.missing().c_str());
        return 1;
    }
    return 0;
}
