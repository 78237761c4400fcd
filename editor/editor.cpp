// Placeholder until the editor lands: returns at once.
#include "editor/editor.h"

bool run_editor(IniFile& ini, ListerSettings&, ListerSettings&, const std::string&, const HostConfig&,
                const HostUserRecord&) {
    return ini.close();
}
