// SPDX-License-Identifier: Apache-2.0
#include "platform/self_path.h"

#include <windows.h>

#include <vector>

namespace platform {

std::string executable_path() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A result that fills the buffer was cut: try again with more room.
        if (n < buf.size()) {
            // n leaves out the terminator; n + 1 keeps it, since the -1 lengths below read up to a
            // NUL.
            buf.resize(n + 1);
            // This call only measures; len counts the NUL, so 1 means an empty result.
            const int len = WideCharToMultiByte(CP_OEMCP, 0, buf.data(), -1, nullptr, 0, nullptr, nullptr);
            if (len <= 1) return {};
            std::string out(static_cast<size_t>(len), '\0');
            WideCharToMultiByte(CP_OEMCP, 0, buf.data(), -1, out.data(), len, nullptr, nullptr);
            out.resize(static_cast<size_t>(len - 1));
            return out;
        }
        // Doubling from 260 reaches 33280 on the seventh step; a path cut even there gives an
        // empty string.
        if (buf.size() >= (1u << 15)) return {};
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform
