// SPDX-License-Identifier: Apache-2.0
// The heap behind the screen buffer and the pop-up window blocks, behind a seam so tests
// can make an allocation fail and see what the library does without it.
#pragma once

#include <cstddef>

struct ScreenHeap {
    void* (*allocate)(std::size_t bytes);  // nullptr when there is no memory
    void (*release)(void* block);
};

ScreenHeap& screen_heap();
void reset_screen_heap();
