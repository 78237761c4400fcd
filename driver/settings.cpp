// Placeholder until the settings stage lands: loads nothing.
#include "driver/settings.h"

#include "platform/console.h"

bool run_settings_stage(SettingsStage&, const HostConfig&) { return true; }
void report_save_failure(const IniFile& ini) {
    platform::console_printf("\nCould not write %s: the settings were not saved.\n",
                             ini.path.empty() ? "WWIV.INI" : ini.path.c_str());
}
