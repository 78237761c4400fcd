// Placeholder until the screen library lands.
#include "screen/virtual_screen.h"
VirtualScreen virtual_screen{};
