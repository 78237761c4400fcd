// SPDX-License-Identifier: Apache-2.0
// Where this program's executable lies, as the system knows it.
#pragma once

#include <string>

namespace platform {

// The absolute host path of the running executable; "" when the system cannot tell.
std::string executable_path();

}  // namespace platform
