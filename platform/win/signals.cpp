// SPDX-License-Identifier: Apache-2.0
// Giving the console back on Windows. There are no terminal signals: Ctrl-Break, a closed
// window, a log-off or a shut-down arrive as console control events on a thread of their
// own; each gives the console back and ends the program with exit code 1, as the end signals
// do on Linux. Ctrl-C is a key in the editor, as under DOS: a console with processed input
// off reports it as one, and where it comes as an event all the same (wine turns the
// terminal's interrupt into one), it is put into the input as the key.
// Resizes come with the console's input, so no event pipe is needed.
#include "platform/signals.h"

#include <windows.h>

#include <io.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/robust_io.h"
#include "platform/win/console_guard.h"

namespace platform {
namespace {

TerminalGuardSetup guard;
volatile LONG active = 0;
volatile LONG holding = 0;
// Control events come on a thread of their own; while a hold lives (EndSignalsHeld), the
// handler waits for it to end before it gives the console back and ends the program.
volatile LONG holds = 0;
void (*give_back_console)() = nullptr;
std::terminate_handler previous_terminate = nullptr;
bool atexit_done = false;

void write_all(int fd, const std::string& bytes) {
    if (!bytes.empty()) robust_write(fd, bytes.data(), bytes.size());
}

// Ctrl-C as the key press the console gives with processed input off.
bool put_ctrl_c_into_input() {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.wVirtualScanCode = 0x2E;
    record.Event.KeyEvent.uChar.UnicodeChar = 3;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    return WriteConsoleInputW(reinterpret_cast<HANDLE>(_get_osfhandle(guard.in_fd)), &record, 1, &written) &&
           written == 1;
}

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            if (holding && put_ctrl_c_into_input()) return TRUE;
            [[fallthrough]];
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // A save in progress finishes first (the system allows a close some seconds).
            for (int waited = 0; holds > 0 && waited < 400; ++waited) Sleep(10);
            restore_terminal();
            ExitProcess(1);
        default: return FALSE;
    }
}

void on_terminate() {
    restore_terminal();
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

void at_exit() { restore_terminal(); }

}  // namespace

void set_console_give_back(void (*give_back)()) { give_back_console = give_back; }

bool start_terminal_guard(const TerminalGuardSetup& setup, std::string& error) {
    if (active) {
        error = "the console is already in use by this program";
        return false;
    }
    guard = setup;
    SetConsoleCtrlHandler(on_control, TRUE);
    previous_terminate = std::set_terminate(on_terminate);
    if (!atexit_done) {
        atexit_done = true;
        std::atexit(at_exit);
    }
    active = 1;
    holding = 1;
    tcsetattr(guard.in_fd, TCSANOW, &guard.raw);
    write_all(guard.out_fd, guard.enter);
    return true;
}

void restore_terminal() {
    // Once, whichever thread comes first: a control event runs beside the main thread.
    if (InterlockedExchange(&holding, 0) == 0) return;
    if (give_back_console != nullptr) give_back_console();
    write_all(guard.out_fd, guard.restore);
    tcsetattr(guard.in_fd, TCSANOW, &guard.saved);
    // Keys typed but not read do not spill into the shell.
    FlushConsoleInputBuffer(reinterpret_cast<HANDLE>(_get_osfhandle(guard.in_fd)));
}

void stop_terminal_guard() {
    if (!active) return;
    restore_terminal();
    SetConsoleCtrlHandler(on_control, FALSE);
    std::set_terminate(previous_terminate);
    previous_terminate = nullptr;
    give_back_console = nullptr;
    active = 0;
}

// The console's size is the window's own; nothing is asked of it.
void put_window_size_back(bool) {}

bool terminal_held() { return holding != 0; }

int terminal_event_fd() { return -1; }

TerminalEvents take_terminal_events() { return {}; }

EndSignalsHeld::EndSignalsHeld() : before_() { InterlockedIncrement(&holds); }

EndSignalsHeld::~EndSignalsHeld() { InterlockedDecrement(&holds); }

void end_after_hangup() {
    restore_terminal();
    _exit(1);
}

}  // namespace platform
