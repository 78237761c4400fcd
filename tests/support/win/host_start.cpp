// SPDX-License-Identifier: Apache-2.0
// Starts a logon command as the BBS on Windows starts one with SPAWNOPT[LOGON] = STDIO, for
// the Windows end-to-end run (tools/windows-e2e.sh): CreateProcess with no program name, so
// the system splits the line itself (and hands a .bat to cmd); the line in a buffer of
// MAX_PATH + 1 characters; handles inherited; in the given directory; its standard output
// and input pipes, its standard error not redirected. What it prints is copied to standard
// output until it has ended and the pipe is empty.
// Usage: host-start DIR COMMAND-LINE (the % codes already put in). Exit status: the
// command's, or 125 when the line is longer than the host's buffer, 126 when it cannot start.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: host-start DIR COMMAND-LINE\n");
        return 2;
    }
    const std::string line = argv[2];
    char buffer[MAX_PATH + 1];
    if (line.size() > MAX_PATH) {
        std::fprintf(stderr, "host-start: the command line is %zu characters long, more than the host's %d\n",
                     line.size(), MAX_PATH);
        return 125;
    }
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes as the command wrote them

    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE out_read, out_write, in_read, in_write;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&in_read, &in_write, &inherit, 0)) return 126;
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out_write;
    si.hStdInput = in_read;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buffer, nullptr, nullptr, TRUE, 0, nullptr, argv[1], &si, &pi)) {
        std::fprintf(stderr, "host-start: CreateProcess failed for [%s]: error %lu\n", line.c_str(), GetLastError());
        return 126;
    }
    CloseHandle(pi.hThread);
    CloseHandle(out_write);
    CloseHandle(in_read);
    // The caller sends nothing; its end of the input stays open while the command runs.
    for (;;) {
        DWORD avail = 0;
        if (PeekNamedPipe(out_read, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
            char chunk[1024];
            DWORD got = 0;
            if (!ReadFile(out_read, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
            std::fwrite(chunk, 1, got, stdout);
            continue;
        }
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
            if (!PeekNamedPipe(out_read, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) break;
        }
    }
    std::fflush(stdout);
    DWORD code = 0;
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(in_write);
    return static_cast<int>(code);
}
