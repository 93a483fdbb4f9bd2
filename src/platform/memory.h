// Allocation of the network arrays and image buffers. A failure returns
// nullptr, so that it reaches the program's own messages; --heap-limit makes
// allocations fail beyond a number of bytes, as on a small PC.
#pragma once
#include <cstddef>
#include <cstdint>

void* platform_alloc(size_t size);
void* platform_realloc(void* block, size_t size);
void platform_free(void* block);

// Typed forms: room for `count` elements of T, nullptr on failure or when
// count * sizeof(T) does not fit a size_t. The growing form keeps the block
// when it fails, as platform_realloc does.
template <typename T>
T* platform_alloc_array(size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(platform_alloc(count * sizeof(T)));
}
template <typename T>
T* platform_realloc_array(T* block, size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(platform_realloc(block, count * sizeof(T)));
}
// 0 means no limit.
void platform_set_heap_limit(uint64_t bytes);
uint64_t platform_heap_in_use();
