// SPDX-License-Identifier: Apache-2.0
// A console shows bytes written to it in its own code page, which need not be the OEM one of
// the BBS's files (a UTF-8 console drops a lone 0x8E): so text for a console goes to it as
// UTF-16. Redirected output keeps the files' bytes, for the scripts and files that read it.
#include "platform/console_out.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace platform {

bool write_console_stream(std::FILE* stream, const char* text, size_t n) {
    errno = 0;
    const intptr_t h = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (h == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode)) {
        const bool written = std::fwrite(text, 1, n, stream) == n;
        if (std::fflush(stream) == 0 && written) return true;
        // The runtime calls a pipe whose reader has gone an invalid argument (the system says
        // the pipe is being closed; wine, that it is not connected).
        const DWORD e = GetLastError();
        if (e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED) errno = EPIPE;
        return false;
    }
    std::fflush(stream);  // whatever the runtime still holds goes first
    std::wstring wide;
    if (n > 0) {
        const int len = MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(n), nullptr, 0);
        std::wstring converted(len > 0 ? static_cast<size_t>(len) : 0u, L'\0');
        if (len > 0) MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(n), converted.data(), len);
        wide.reserve(converted.size() + converted.size() / 16);
        for (const wchar_t c : converted) {
            if (c == L'\n') wide += L'\r';
            wide += c;
        }
    }
    const HANDLE console = reinterpret_cast<HANDLE>(h);
    for (size_t at = 0; at < wide.size();) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
        if (!WriteConsoleW(console, wide.data() + at, want, &put, nullptr) || put == 0) {
            errno = EIO;
            return false;
        }
        at += put;
    }
    return true;
}

}  // namespace platform
