// SPDX-License-Identifier: Apache-2.0
// make-demo-bbs: writes a demo BBS tree for trying the program out and for the tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/demo_bbs.h"

namespace {

// main matches each option name by hand, so a new option needs a branch there as well as its lines
// here.
constexpr const char* kUsage =
    "Usage: make-demo-bbs [OPTION]... DIR\n"
    "Write a demo WWIV BBS tree into DIR: CONFIG.DAT, DATA/USER.LST with the sysop's\n"
    "record, an empty GFILES directory and the host's WWIV.INI.\n"
    "\n"
    "  --dos                DOS tree: upper-case names, CR LF text files (the default)\n"
    "  --native             native tree: lower-case names, LF text files\n"
    "  --host5              a tree as the 5.x host's own wwivconfig makes it: native,\n"
    "                       config.dat of 6228 bytes with directories without a\n"
    "                       trailing separator, config.json and wwiv.ini\n"
    "  --logon-event TEXT   the logon event held in CONFIG.DAT (default: none)\n"
    "  --logon-cmd TEXT     an active LOGON_CMD line with TEXT in WWIV.INI's [WWIV]\n"
    "                       block (default: the line is there, commented out)\n"
    "  --gfiles-dir TEXT    the GFILES directory as CONFIG.DAT names it (C:\\BBS\\GFILES\\,\n"
    "                       say; default: the tree's own, relative)\n"
    "  --data-dir TEXT      the data directory as CONFIG.DAT names it, the same way\n"
    "  --config-json        also write the config.json of a 5.x system beside CONFIG.DAT\n"
    "  --ini FILE           copy FILE in as WWIV.INI instead of the demo's own\n"
    "                       (its line ends made CR LF in a DOS tree)\n"
    "  --no-ini             write no WWIV.INI\n"
    "  --no-lister          leave out the stand-in CANDLYTE.EXE that /INSTALL points the\n"
    "                       logon event at (written by default)\n"
    "      --help           show this help and exit\n";

// `fmt` is used as the printf format, so it must be a literal with exactly one %s; text from the
// command line goes in `arg` only. The result is the exit status for a bad command line, 2, so
// main can return the call directly.
int usage_error(const char* fmt, const char* arg) {
    std::fprintf(stderr, "make-demo-bbs: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\nTry 'make-demo-bbs --help' for more information.\n");
    return 2;
}

}  // namespace

// Arguments are read left to right and the last of two conflicting options wins: "--native --dos"
// gives a DOS tree, "--ini F --no-ini" gives no WWIV.INI. The tree is made only after the whole
// line has parsed, so a usage error writes nothing.
int main(int argc, char** argv) {
    DemoOptions o;
    o.lister = true;  // a demo tree is for trying everything, /INSTALL too
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A copy, so it still names the option after with_value has moved `i` on to the value.
        const std::string a = argv[i];
        // An option that takes the next argument as its value.
        std::string value;
        bool missing = false;
        // True means the name matched, even when no value follows: the chain then stops at that
        // branch and `missing` is checked below it. The next argument is taken whatever it looks
        // like, so "--logon-event --dos" stores "--dos" as the event.
        auto with_value = [&](const char* name) {
            if (a != name) return false;
            if (i + 1 < argc)
                value = argv[++i];
            else
                missing = true;
            return true;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--native") {
            o.flavour = DemoFlavour::native;
        } else if (a == "--host5") {
            o.flavour = DemoFlavour::host5;
        } else if (a == "--dos") {
            o.flavour = DemoFlavour::dos;
        } else if (with_value("--logon-event")) {
            o.logon_event = value;
        } else if (with_value("--logon-cmd")) {
            o.logon_cmd = value;
        } else if (with_value("--gfiles-dir")) {
            o.gfiles_dir_text = value;
        } else if (with_value("--data-dir")) {
            o.data_dir_text = value;
        } else if (a == "--config-json") {
            o.config_json = true;
        } else if (with_value("--ini")) {
            o.ini = DemoIni::copy;
            o.ini_source = value;
        } else if (a == "--no-ini") {
            o.ini = DemoIni::none;
        } else if (a == "--no-lister") {
            o.lister = false;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to match here and is taken as the directory.
            return usage_error("unknown option %s", a.c_str());
        } else if (dir != nullptr) {
            return usage_error("more than one directory given (%s)", a.c_str());
        } else {
            // Points into argv, which outlives the loop; `a` is gone after each round.
            dir = argv[i];
        }
        // The branch has already stored an empty value by now, but returning here keeps it from
        // being used.
        if (missing) return usage_error("option %s needs a value", a.c_str());
    }
    if (dir == nullptr) return usage_error("%s", "no directory given");
    // An empty string means success; otherwise it is the message to print, with exit status 1.
    const std::string err = make_demo_bbs(dir, o);
    if (!err.empty()) {
        std::fprintf(stderr, "make-demo-bbs: %s\n", err.c_str());
        return 1;
    }
    std::printf("Demo BBS written to %s\n", dir);
    return 0;
}
