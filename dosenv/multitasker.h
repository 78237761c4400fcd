// SPDX-License-Identifier: Apache-2.0
// Finding a multitasker once and giving time slices back to it.
//
// The probes ask the interrupts a DOS program would ask. Here they go through a table of
// answers: on Linux nobody answers (so the flags stay 0 and a release does nothing), and
// tests put in the answers that DESQview, Windows and OS/2 give.
#pragma once

#include <cstdint>

// Bit values of multitasker_flags.
constexpr uint16_t kDesqview = 1;
constexpr uint16_t kWindows = 2;
constexpr uint16_t kOs2 = 4;

extern uint16_t multitasker_flags;

struct MultitaskerInterrupts {
    uint8_t (*dos_version_major)();       // INT 21h AH=30h: AL
    bool (*int2f_vector_set)();           // INT 21h AH=35h for 2Fh: false for 0000:0000
    uint16_t (*int2f)(uint16_t ax);       // multiplex interrupt: AX after the call
    uint8_t (*desqview_set_date)();       // INT 21h AX=2B01h CX=4445h DX=5351h: AL
    void (*int15)(uint16_t ax);           // DESQview's services
};

MultitaskerInterrupts& multitasker_interrupts();
void reset_multitasker_interrupts();

void detect_multitasker();
void release_timeslice();

// Inner steps, visible for tests.
void probe_os2();
void probe_windows();
void probe_desqview();
void desqview_pause();
void multiplex_idle();
