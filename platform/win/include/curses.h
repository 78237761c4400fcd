// SPDX-License-Identifier: Apache-2.0
// Windows has no terminfo database: see term.h here.
#pragma once

#define OK 0
#define ERR (-1)
