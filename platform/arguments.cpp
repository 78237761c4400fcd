// SPDX-License-Identifier: Apache-2.0
#include "platform/arguments.h"

namespace platform {

// Copies the non-null entries of argv into words in order, replacing what it held, and leaves
// error empty.
bool program_arguments(int argc, char** argv, std::vector<std::string>& words, std::string& error) {
    words.clear();
    error.clear();
    for (int i = 0; i < argc; ++i)
        if (argv[i] != nullptr) words.emplace_back(argv[i]);
    return true;
}

}  // namespace platform
