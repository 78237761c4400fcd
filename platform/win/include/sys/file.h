// SPDX-License-Identifier: Apache-2.0
// Whole-file lock operations. On Windows an open's share modes are the lock, so the system
// table's flock only answers (see platform/win/os.cpp).
#pragma once

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

int flock(int fd, int op);
