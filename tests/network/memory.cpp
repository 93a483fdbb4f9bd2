// Allocation failures while loading, provoked with the memory wrapper's limit.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include "network/network.h"
#include "network_writer.h"
#include "route/route.h"
#include "state/command.h"
#include "support.h"

namespace {
class Memory : public ::testing::Test {
 protected:
  void TearDown() override {
    platform_set_heap_limit(0);
    unload_test_network();
  }
  // Loads with a limit of `extra` bytes above what is in use now.
  std::string load_with(const network_description& net, uint64_t extra) {
    dir = make_test_dir();
    write_network(dir, net);
    use_network_parameters(dir, net);
    return fatal_message_of([&] {
      platform_set_heap_limit(platform_heap_in_use() + extra);
      load_network();
      load_border();
      load_place_list();
    });
  }
  std::string dir;
};

network_description sample() {
  network_description net;
  for (int n = 0; n < 100; n++) net.node(static_cast<uint16_t>(n), 0);
  for (int n = 1; n < 100; n++) net.link(static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1), 3);
  net.link(100, 1, 7);  // 100 links, 100 nodes
  net.place("One", 1, 1).place("Two", 2, 2);
  net.border_line(0, 0, 5, 5);
  return net;
}
}  // namespace

// Each array in its order: a limit that leaves it one byte short gives its message.
TEST_F(Memory, EachArrayItsMessage) {
  const uint64_t links = 100, nodes = 100;
  struct step {
    uint64_t size;
    std::string message;
  };
  const step steps[] = {
      {(links + 1) * 8, "Not enough memory to allocate pointer_segment"},
      {nodes * 8, "Not enough memory to allocate  pointer_kortste"},
      {nodes * 4, "Not enough memory to allocate  pointer_coord "},
      {nodes * 4, "Not enough memory to allocate    pointer_eerste_rec"},
      {links, "Not enough memory to allocate  pointer_weg_type"},
      {nodes * 2, "Not enough memory to allocate  pointer_ingang "},
      {4096, "Not enough memory to allocate  pointer_tabel_2"},
      {30, "Not enough memory to allocate  pointer_plaats"},
  };
  uint64_t before = 0;
  for (const step& s : steps) {
    EXPECT_EQ(load_with(sample(), before + s.size - 1), s.message);
    unload_test_network();
    platform_set_heap_limit(0);
    before += s.size;
  }
  // The border does not fit: no border and no message. Then the place list
  // cannot grow.
  EXPECT_EQ(load_with(sample(), before + 7), "Not enough memory to reallocate  pointer_plaats");
  EXPECT_EQ(border_count, 0u);
  unload_test_network();
  platform_set_heap_limit(0);
  EXPECT_EQ(load_with(sample(), before + 8 + 60), "");
  EXPECT_EQ(border_count, 1u);
  EXPECT_EQ(place_count, 2);
}

// A frontier that outgrows the candidate table while no memory is left.
TEST_F(Memory, TableThatCannotGrow) {
  network_description net;
  net.node(0, 0);
  for (int n = 2; n <= 2000; n++)
    net.node(static_cast<uint16_t>(n), 0)
        .link(static_cast<uint16_t>(n), 1, static_cast<uint16_t>(5000 - 2 * n));
  dir = make_test_dir();
  load_test_network(dir, net);
  search_start = 1;
  menu_choice = 0;
  std::string message = fatal_message_of([&] {
    platform_set_heap_limit(platform_heap_in_use() + 100);
    shortest_path_search();
  });
  EXPECT_EQ(message, "Not enough memory to reallocate  pointer_tabel_2");
}
