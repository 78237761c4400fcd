// SPDX-License-Identifier: Apache-2.0
#include "screen/screen_heap.h"

#include <cstdlib>

namespace {

void* heap_allocate(std::size_t bytes) { return std::malloc(bytes); }
void heap_release(void* block) { std::free(block); }

ScreenHeap current = {heap_allocate, heap_release};

}  // namespace

// Handed out by reference, so assigning to its members swaps the allocator for later calls until
// reset_screen_heap runs.
ScreenHeap& screen_heap() { return current; }
void reset_screen_heap() { current = {heap_allocate, heap_release}; }
