// Allocation with an optional heap limit. Every block carries a small header
// with its size, so that frees and reallocations keep the count of bytes in
// use exact.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The header keeps the user's block aligned as malloc's own blocks are.
union alignas(std::max_align_t) block_header {
  size_t size;
  unsigned char padding[alignof(std::max_align_t)];
};
static_assert(sizeof(block_header) % alignof(std::max_align_t) == 0);

uint64_t heap_limit = 0;
uint64_t heap_in_use = 0;

bool fits(size_t more) {
  if (more > std::numeric_limits<size_t>::max() - sizeof(block_header)) return false;
  return heap_limit == 0 || (heap_in_use <= heap_limit && more <= heap_limit - heap_in_use);
}

block_header* header_of(void* block) { return static_cast<block_header*>(block) - 1; }

}  // namespace

// A size of 0 gives a valid block of no bytes, to be freed like any other.
void* platform_alloc(size_t size) {
  if (!fits(size)) return nullptr;
  auto* header = static_cast<block_header*>(std::malloc(sizeof(block_header) + size));
  if (!header) return nullptr;
  header->size = size;
  heap_in_use += size;
  return header + 1;
}

// Keeps the old block when the new size does not fit; a size of 0 keeps a
// block of no bytes (it is not freed).
void* platform_realloc(void* block, size_t size) {
  if (!block) return platform_alloc(size);
  block_header* header = header_of(block);
  const size_t old_size = header->size;
  if (size > old_size && !fits(size - old_size)) return nullptr;
  if (size > std::numeric_limits<size_t>::max() - sizeof(block_header)) return nullptr;
  auto* moved = static_cast<block_header*>(std::realloc(header, sizeof(block_header) + size));
  if (!moved) return nullptr;
  moved->size = size;
  heap_in_use = heap_in_use - old_size + size;
  return moved + 1;
}

void platform_free(void* block) {
  if (!block) return;
  block_header* header = header_of(block);
  heap_in_use -= header->size;
  std::free(header);
}

void platform_set_heap_limit(uint64_t bytes) { heap_limit = bytes; }

uint64_t platform_heap_in_use() { return heap_in_use; }
