// SPDX-License-Identifier: Apache-2.0
// The terminal modes the start-up console uses (one key read without echo), over the
// Windows console's input modes: ICANON is line input, ECHO echoed input.
#pragma once

typedef unsigned int tcflag_t;
typedef unsigned char cc_t;

#define NCCS 32
#define VMIN 6
#define VTIME 5
#define ICANON 0x0002
#define ECHO 0x0008
#define TCSANOW 0

struct termios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_cc[NCCS];
    unsigned long console_mode;  // the console's input mode as found
};

int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, int when, const struct termios* t);
