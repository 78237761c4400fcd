// SPDX-License-Identifier: Apache-2.0
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/error_text.h"
#include "platform/robust_io.h"

namespace platform {
namespace {

constexpr size_t kMaxBytes = 1024;

// Everything a handler needs, built before any handler can run.
struct Guard {
    int in_fd;
    int out_fd;
    struct termios saved;
    struct termios raw;
    char enter[kMaxBytes];
    size_t enter_len;
    char restore[kMaxBytes];
    size_t restore_len;
    char restore_size[kMaxBytes];
    size_t restore_size_len;
    int pipe_read;
    int pipe_write;
};

Guard guard;
volatile sig_atomic_t active = 0;   // a guard is installed
volatile sig_atomic_t holding = 0;  // the program holds the terminal (until the final restore)
volatile sig_atomic_t raw_now = 0;  // the terminal is in the program's modes right now
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t size_back = 0;  // send restore_size at the end

constexpr int kEndSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kFaultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction previous[NSIG];
std::terminate_handler previous_terminate = nullptr;
bool atexit_done = false;

// From a signal handler too: robust_write makes only write calls. A hung-up or broken
// terminal takes nothing more, and there is nothing more to do then.
void write_all(int fd, const char* p, size_t n) { robust_write(fd, p, n); }

void give_back() {
    if (!raw_now) return;
    raw_now = 0;
    write_all(guard.out_fd, guard.restore, guard.restore_len);
    tcsetattr(guard.in_fd, TCSANOW, &guard.saved);
}

void take() {
    tcsetattr(guard.in_fd, TCSANOW, &guard.raw);
    write_all(guard.out_fd, guard.enter, guard.enter_len);
    raw_now = 1;
}

bool in_foreground() {
    const pid_t fg = tcgetpgrp(guard.in_fd);
    return fg < 0 || fg == getpgrp();
}

void wake() {
    const char c = 1;
    if (::write(guard.pipe_write, &c, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
}

void set_action(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&sa.sa_mask);
    // A handler that touches the terminal from the background must be stopped by it.
    sigdelset(&sa.sa_mask, SIGTTOU);
    sigaction(sig, &sa, nullptr);
}

void on_end_signal(int, siginfo_t*, void*) {
    restore_terminal();
    _exit(1);
}

void on_fault_signal(int sig, siginfo_t* info, void*) {
    restore_terminal();
    // Let whatever was there before (the default action, or a sanitizer's report) handle it.
    sigaction(sig, &previous[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) {
        raise(sig);  // sent by someone: send it again; it arrives when this handler returns
    }
    // A real fault happens again on return, now with the previous action in force.
}

void on_stop(int, siginfo_t*, void*) {
    const int saved_errno = errno;
    give_back();
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT, whose handler takes the terminal again
    set_action(SIGTSTP, on_stop);
    errno = saved_errno;
}

void on_continue(int, siginfo_t*, void*) {
    const int saved_errno = errno;
    if (holding && in_foreground()) {
        take();
        resumed = 1;
        wake();
    }
    errno = saved_errno;
}

void on_resize(int, siginfo_t*, void*) {
    const int saved_errno = errno;
    resized = 1;
    wake();
    errno = saved_errno;
}

void on_terminate() {
    restore_terminal();
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

void at_exit() { restore_terminal(); }

}  // namespace

bool start_terminal_guard(const TerminalGuardSetup& setup, std::string& error) {
    if (active) {
        error = "the terminal is already in use by this program";
        return false;
    }
    if (setup.enter.size() > kMaxBytes || setup.restore.size() > kMaxBytes || setup.restore_size.size() > kMaxBytes) {
        error = "the terminal's set-up strings are too long";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot create a pipe: " + error_text(errno);
        return false;
    }
    guard.in_fd = setup.in_fd;
    guard.out_fd = setup.out_fd;
    guard.saved = setup.saved;
    guard.raw = setup.raw;
    std::memcpy(guard.enter, setup.enter.data(), setup.enter.size());
    guard.enter_len = setup.enter.size();
    std::memcpy(guard.restore, setup.restore.data(), setup.restore.size());
    guard.restore_len = setup.restore.size();
    std::memcpy(guard.restore_size, setup.restore_size.data(), setup.restore_size.size());
    guard.restore_size_len = setup.restore_size.size();
    size_back = 0;
    guard.pipe_read = fds[0];
    guard.pipe_write = fds[1];
    resized = 0;
    resumed = 0;

    for (int sig : kEndSignals) {
        sigaction(sig, nullptr, &previous[sig]);
        set_action(sig, on_end_signal);
    }
    for (int sig : kFaultSignals) {
        sigaction(sig, nullptr, &previous[sig]);
        set_action(sig, on_fault_signal);
    }
    sigaction(SIGTSTP, nullptr, &previous[SIGTSTP]);
    set_action(SIGTSTP, on_stop);
    sigaction(SIGCONT, nullptr, &previous[SIGCONT]);
    set_action(SIGCONT, on_continue);
    sigaction(SIGWINCH, nullptr, &previous[SIGWINCH]);
    set_action(SIGWINCH, on_resize);
    previous_terminate = std::set_terminate(on_terminate);
    if (!atexit_done) {
        atexit_done = true;
        std::atexit(at_exit);
    }
    active = 1;
    holding = 1;
    take();
    return true;
}

void restore_terminal() {
    if (!holding) return;
    holding = 0;
    const bool was_raw = raw_now;
    give_back();
    // Only while the terminal was still ours: a stopped program's shell owns the window.
    if (was_raw && size_back) write_all(guard.out_fd, guard.restore_size, guard.restore_size_len);
    tcflush(guard.in_fd, TCIFLUSH);  // keys typed but not read do not spill into the shell
}

void stop_terminal_guard() {
    if (!active) return;
    restore_terminal();
    for (int sig : kEndSignals) sigaction(sig, &previous[sig], nullptr);
    for (int sig : kFaultSignals) sigaction(sig, &previous[sig], nullptr);
    for (int sig : kJobSignals) sigaction(sig, &previous[sig], nullptr);
    std::set_terminate(previous_terminate);
    previous_terminate = nullptr;
    ::close(guard.pipe_read);
    ::close(guard.pipe_write);
    active = 0;
}

void put_window_size_back(bool yes) { size_back = yes ? 1 : 0; }

bool terminal_held() { return holding && raw_now && in_foreground(); }

int terminal_event_fd() { return active ? guard.pipe_read : -1; }

TerminalEvents take_terminal_events() {
    TerminalEvents ev;
    if (!active) return ev;
    char buf[64];
    while (::read(guard.pipe_read, buf, sizeof buf) > 0) {
    }
    // Cleared only when seen set, so a signal arriving in between is never lost.
    if (resized) {
        resized = 0;
        ev.resized = true;
    }
    if (resumed) {
        resumed = 0;
        ev.resumed = true;
    }
    return ev;
}

void end_after_hangup() {
    restore_terminal();
    _exit(1);
}

EndSignalsHeld::EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndSignals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before_);
}

EndSignalsHeld::~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace platform
