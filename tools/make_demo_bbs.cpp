// make-demo-bbs DIR [--native] [--logon-event TEXT] [--ini FIXTURE] [--no-ini]
// Writes a demo BBS tree for trying the program out and for the tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/demo_bbs.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [--native] [--logon-event TEXT] [--ini FIXTURE] [--no-ini]\n", argv[0]);
        return 2;
    }
    DemoOptions o;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--native") == 0) {
            o.flavour = DemoFlavour::native;
        } else if (std::strcmp(argv[i], "--dos") == 0) {
            o.flavour = DemoFlavour::dos;
        } else if (std::strcmp(argv[i], "--logon-event") == 0 && i + 1 < argc) {
            o.logon_event = argv[++i];
        } else if (std::strcmp(argv[i], "--ini") == 0 && i + 1 < argc) {
            o.ini_fixture = argv[++i];
        } else if (std::strcmp(argv[i], "--no-ini") == 0) {
            o.ini_fixture.clear();
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const std::string err = make_demo_bbs(argv[1], o);
    if (!err.empty()) {
        std::fprintf(stderr, "make-demo-bbs: %s\n", err.c_str());
        return 1;
    }
    std::printf("Demo BBS written to %s\n", argv[1]);
    return 0;
}
