// Allocation of the network arrays and image buffers. A failure returns
// nullptr, so that it reaches the program's own messages; --heap-limit makes
// allocations fail beyond a number of bytes, as on a small PC.
#pragma once
#include <cstddef>
#include <cstdint>

void* platform_alloc(size_t size);
void* platform_realloc(void* block, size_t size);
void platform_free(void* block);
// 0 means no limit.
void platform_set_heap_limit(uint64_t bytes);
uint64_t platform_heap_in_use();
