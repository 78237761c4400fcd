// Placeholder until the section store lands.
#include "inifile/ini_file.h"

#include <cstdlib>
#include <cstring>

IniFile::~IniFile() {
    for (char*& e : entries) {
        std::free(e);
        e = nullptr;
    }
}
void IniFile::init() {
    section[0] = 0;
    value[0] = 0;
    path.clear();
    dirty = 0;
    for (char*& e : entries) e = nullptr;
}
bool IniFile::close() {
    for (char*& e : entries) {
        std::free(e);
        e = nullptr;
    }
    section[0] = 0;
    return true;
}
