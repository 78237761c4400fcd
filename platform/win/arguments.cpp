// SPDX-License-Identifier: Apache-2.0
// The C runtime hands main its words in the ANSI code page (1252 on most machines), in which
// the Ä of a name typed at the console or in a batch file is another byte than the 0x8E the
// BBS's files and the OEM names of the file system have. So the words are read again from the
// wide command line, split as the system splits it, and turned into the OEM code page.
#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

bool program_arguments(int argc, char** argv, std::vector<std::string>& words, std::string& error) {
    words.clear();
    error.clear();
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) {
        for (int i = 0; i < argc; ++i)
            if (argv[i] != nullptr) words.emplace_back(argv[i]);
        return true;
    }
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const int len = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(len > 0 ? static_cast<size_t>(len) : 1u, '\0');
        BOOL lost = FALSE;
        if (len > 0)
            WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide[i], -1, word.data(), len, nullptr, &lost);
        word.resize(word.size() - 1);
        // A character the code page lacks would come through as '?', naming another file.
        if (lost && i > 0) {
            error = "the argument '" + word + "' holds a character that code page " + std::to_string(GetOEMCP()) +
                    " of the BBS's files cannot hold (shown as ?)";
            ok = false;
        }
        words.push_back(word);
    }
    LocalFree(wide);
    return ok;
}

}  // namespace platform
