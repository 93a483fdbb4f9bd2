// The typed allocation forms over the counted heap.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct twelve_bytes {
  uint32_t a, b, c;
};

TEST(MemoryArrays, CountElementsAgainstTheLimit) {
  const uint64_t base = platform_heap_in_use();
  platform_set_heap_limit(base + 120);
  twelve_bytes* a = platform_alloc_array<twelve_bytes>(10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(platform_heap_in_use(), base + 120);
  a[9].c = 7;
  EXPECT_EQ(platform_realloc_array(a, 11), nullptr) << "growing beyond the limit keeps the block";
  EXPECT_EQ(a[9].c, 7u);
  twelve_bytes* shrunk = platform_realloc_array(a, 5);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(platform_heap_in_use(), base + 60);
  platform_free(shrunk);
  platform_set_heap_limit(0);
  EXPECT_EQ(platform_heap_in_use(), base);
}

// A count whose size in bytes wraps around is refused, never turned into a
// small block.
TEST(MemoryArrays, OverflowingCountIsRefused) {
  const size_t wrapping = SIZE_MAX / sizeof(twelve_bytes) + 1;
  EXPECT_EQ(platform_alloc_array<twelve_bytes>(wrapping), nullptr);
  twelve_bytes* block = platform_alloc_array<twelve_bytes>(1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(platform_realloc_array(block, wrapping), nullptr);
  platform_free(block);
}

}  // namespace
