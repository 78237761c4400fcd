// candlyte-config: sets up the birthday lister's settings in the BBS's WWIV.INI.
//
// The entry point wires the full-screen editor into the driver's start-up sequence; it is
// the only code that knows both.
#include <clocale>
#include <memory>
#include <string>

#include "driver/install.h"
#include "driver/startup.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/terminal.h"

namespace {

int editor_stage(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
    std::string why;
    std::unique_ptr<platform::Display> display;
    if (!platform::terminal_available()) {
        why = "standard input and output must be a terminal";
    } else {
        display = platform::open_terminal_display(why);
    }
    if (display == nullptr) {
        platform::console_printf("\nThe configuration editor needs a terminal: %s.\n", why.c_str());
        return 1;
    }
    platform::set_display(display.get());
    run_editor(session, config, sysop);
    platform::set_display(nullptr);
    display.reset();  // gives the terminal back before anything is printed
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    const std::string program_path = own_program_path(argc > 0 ? argv[0] : "");
    return run_startup(argc, argv, program_path, editor_stage);
}
