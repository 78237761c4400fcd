// SPDX-License-Identifier: Apache-2.0
#include "dosenv/multitasker.h"

uint16_t multitasker_flags = 0;

namespace {

// Linux: a DOS below version 10, no multiplex handler and no DESQview.
uint8_t linux_dos_major() { return 5; }
bool linux_vector_set() { return false; }
uint16_t linux_int2f(uint16_t ax) { return ax; }
uint8_t linux_set_date() { return 0xFF; }
void linux_int15(uint16_t) {}

MultitaskerInterrupts current = {linux_dos_major, linux_vector_set, linux_int2f, linux_set_date, linux_int15};

}  // namespace

MultitaskerInterrupts& multitasker_interrupts() { return current; }
void reset_multitasker_interrupts() {
    current = {linux_dos_major, linux_vector_set, linux_int2f, linux_set_date, linux_int15};
}

void probe_os2() {
    // OS/2 reports its DOS box as version 10 (1.x) or 20 (2.x).
    if (current.dos_version_major() >= 10) multitasker_flags |= kOs2;
}

void probe_windows() {
    if (!current.int2f_vector_set()) return;
    const auto ax = static_cast<int16_t>(current.int2f(0x1600));
    // The remainder takes the dividend's sign: AH >= 80h makes it negative or zero.
    if (ax % 256 > 1) multitasker_flags |= kWindows;
}

void probe_desqview() {
    // An invalid date that plain DOS refuses with AL = FFh.
    if (current.desqview_set_date() != 0xFF) multitasker_flags |= kDesqview;
}

void detect_multitasker() {
    probe_os2();
    probe_windows();
    probe_desqview();
}

void desqview_pause() {
    current.int15(0x101A);
    current.int15(0x1000);
    current.int15(0x1025);
}

void multiplex_idle() { current.int2f(0x1680); }

void release_timeslice() {
    switch (multitasker_flags) {
        case 1: desqview_pause(); break;
        case 2:
        case 4:
        case 5:
        case 6:
        case 7: multiplex_idle(); break;
        default: break;  // 0: none; 3: DESQview under Windows gets nothing
    }
}
