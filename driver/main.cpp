// candlyte-config: sets up the birthday lister's settings in the BBS's WWIV.INI.
#include <clocale>
#include <string>

#include "driver/install.h"
#include "driver/startup.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/terminal.h"

namespace {

// Handed to run_startup as the stage that edits the settings. Returns 0 after an editor run that
// reported success, and 1 when no display could be had or a save failed.
int editor_stage(IniFile& ini, ListerSettings& saved, ListerSettings& working, const std::string& ini_display_path,
                 const HostConfig& config, const HostUserRecord& sysop) {
    std::string why;
    std::unique_ptr<platform::Display> display;
    if (!platform::terminal_available()) {
        why = "standard input and output must be a terminal";
    } else {
        display = platform::open_terminal_display(why);
    }
    if (display == nullptr) {
        platform::console_printf("\nThe configuration editor needs a terminal: %s.\n", why.c_str());
        // The editor never ran, so the section is closed here, and a close that fails gets its own
        // message after the terminal one.
        if (!ini.close()) report_save_failure(ini);
        return 1;
    }
    // The display is registered as a bare pointer while the unique_ptr keeps ownership, so it is
    // unregistered before the reset below destroys it.
    platform::set_display(display.get());
    const bool saved_ok = run_editor(ini, saved, working, ini_display_path, config, sysop);
    platform::set_display(nullptr);
    display.reset();  // gives the terminal back before anything is printed
    if (!saved_ok) {
        report_save_failure(ini);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    const std::string program_path = own_program_path(argc > 0 ? argv[0] : "");
    return run_startup(argc, argv, program_path, editor_stage);
}
