// Placeholder until the terminal backend lands: reports that no terminal can be used.
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool terminal_available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::unique_ptr<Display> open_terminal_display(std::string& error) {
    error = "the terminal backend is not built yet";
    return nullptr;
}

}  // namespace platform
