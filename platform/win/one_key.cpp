// SPDX-License-Identifier: Apache-2.0
// The question's key on the Windows console: read as an input record, as the editor reads
// its keys, so that every key answers (a console may report Esc with no character, which a
// character read would never return). Ctrl-C and Ctrl-Break end the program with exit code 1
// after the console's modes are put back, as the end signals do on Linux.
#include "platform/one_key.h"

#include <windows.h>

#include <io.h>

#include <deque>

#include "platform/robust_io.h"
#include "platform/win/console_record.h"

namespace platform {
namespace {

HANDLE reading = INVALID_HANDLE_VALUE;
DWORD mode_before = 0;

BOOL WINAPI on_control(DWORD) {
    SetConsoleMode(reading, mode_before);
    ExitProcess(1);
}

}  // namespace

int read_one_key(int fd) {
    const intptr_t os_handle = _get_osfhandle(fd);
    HANDLE in = os_handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(os_handle);
    DWORD mode = 0;
    if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) {
        unsigned char c = 0;
        return robust_read(fd, &c, 1) == 1 ? c : -1;
    }
    reading = in;
    mode_before = mode;
    SetConsoleCtrlHandler(on_control, TRUE);
    SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT);
    int key = -1;
    std::deque<uint8_t> codes;
    while (codes.empty()) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        console_key_codes(console_key_press(record.Event.KeyEvent), codes);
    }
    if (!codes.empty()) key = codes.front();
    SetConsoleMode(in, mode);
    SetConsoleCtrlHandler(on_control, FALSE);
    return key;
}

}  // namespace platform
