// SPDX-License-Identifier: Apache-2.0
// Giving the terminal back, whatever way the program ends.
//
// While the program holds the terminal (raw mode, alternate screen, keypad mode, cursor
// hidden), every way out puts it back first: the normal end, exit(), an uncaught exception,
// SIGINT, SIGQUIT, SIGTERM and SIGHUP (which then end the program with exit code 1), and
// SIGSEGV, SIGABRT, SIGBUS and SIGFPE (which then take their course). Ctrl-Z (SIGTSTP)
// gives the terminal back and stops; SIGCONT takes it again and asks for a full repaint;
// SIGWINCH asks for a new size and a repaint. The handlers only write prebuilt bytes and
// call tcsetattr; the display learns of resizes and resumes through a pipe it can poll.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace platform {

struct TerminalGuardSetup {
    int in_fd = 0;
    int out_fd = 1;
    struct termios saved {};  // the modes as found
    struct termios raw {};    // the modes the program runs in
    std::string enter;        // bytes that set up the screen (alternate screen, keypad mode...)
    std::string restore;      // bytes that undo them
    // Sent after `restore` at the end (not at a stop) once put_window_size_back(true) was
    // called: the request that gives the window its old size again.
    std::string restore_size;
};

// Takes the terminal (raw modes, then the enter bytes) and installs the handlers. Fails
// when a guard is already active or the byte strings are unreasonably long.
bool start_terminal_guard(const TerminalGuardSetup& setup, std::string& error);

// Gives the terminal back as found: restore bytes, saved modes, pending input dropped.
// Does something only the first time after start_terminal_guard; safe in a signal handler.
void restore_terminal();

// restore_terminal(), then the handlers in force before start_terminal_guard come back.
void stop_terminal_guard();

// Whether the end sends `restore_size`: the program changed the window's size.
void put_window_size_back(bool yes);

// True while the terminal is in the program's modes (not stopped, not given back, and
// the program in the foreground): only then may the screen be written.
bool terminal_held();

// Readable when take_terminal_events() has something to report.
int terminal_event_fd();

struct TerminalEvents {
    bool resized = false;  // SIGWINCH: read the size again, repaint
    bool resumed = false;  // taken again after a stop: repaint everything
};
TerminalEvents take_terminal_events();

// While one lives, SIGHUP, SIGTERM, SIGINT and SIGQUIT wait: a save they would cut short
// finishes first, and a signal that came meanwhile takes its course (terminal given back,
// exit code 1) when the hold ends. Holds nest.
class EndSignalsHeld {
public:
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// The terminal hung up: give back what can be given back and end with exit code 1.
[[noreturn]] void end_after_hangup();

}  // namespace platform
