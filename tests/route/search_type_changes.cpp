// The search after road types change between searches (blocking, route
// marks, Clear, any type at all): the search keeps its own copy of the types
// beside the links of every node and must follow the types in memory now.
// Each search is checked against the ordered reference search on the types
// in memory, across rounds of changes to a few links, to many, back and forth.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "network/network.h"
#include "network_writer.h"
#include "route/route.h"
#include "search_reference.h"
#include "state/command.h"
#include "state/parameters.h"
#include "support.h"

namespace {

class SearchTypeChanges : public ::testing::Test {
 protected:
  void SetUp() override { menu_choice = 0; }
  void TearDown() override { unload_test_network(); }

  void load(const network_description& net) {
    description = net;
    ASSERT_EQ(fatal_message_of([&] { load_test_network(make_test_dir(), net); }), "");
  }
  // Searches from start and compares every work record with the reference's
  // on the road types now in memory.
  void expect_as_reference(uint16_t start) {
    search_start = start;
    shortest_path_search();
    const std::vector<std::vector<reference_arc>> arcs =
        reference_arcs(store_links(description), node_count,
                       std::vector<uint8_t>(pointer_weg_type, pointer_weg_type + link_count));
    expect_work_records_as(pointer_kortste, node_count,
                           ordered_search(arcs, speed_table, start, time_percentage), start);
  }
  network_description description;
};

// Rounds of changes: single links blocked and opened again, a run of
// neighbouring records, every link of one node (its forward records and its
// incoming chain), random types including 0 and those above 192, then every
// type back as loaded.
TEST_F(SearchTypeChanges, FollowsTheTypesInMemory) {
  network_description net = road_like_network(31, 40, 30, 80);
  // A node with many incoming links, so that some chains are long.
  const uint16_t hub = 600;
  for (uint16_t n = 1; n <= 40; n++) net.link(static_cast<uint16_t>(n * 7), hub, 500, 3, two_way);
  load(net);
  time_percentage = 30;
  distance_percentage = 70;
  const std::vector<uint8_t> loaded(pointer_weg_type, pointer_weg_type + link_count);
  std::mt19937 rng(5);
  const uint16_t start = 17;
  expect_as_reference(start);

  struct round {
    const char* what;
    uint32_t links;   // how many links change
    bool neighbours;  // a run of records rather than random ones
    bool any_type;    // any byte rather than blocking or a route mark
  };
  const round rounds[] = {{"one blocked", 1, false, false},  {"one opened again", 0, false, false},
                          {"a run of 70", 70, true, false},  {"random few", 5, false, true},
                          {"random many", 900, false, true}, {"a run of any type", 130, true, true}};
  for (const round& r : rounds) {
    SCOPED_TRACE(r.what);
    if (r.links == 0) {
      for (uint32_t i = 0; i < link_count; i++) pointer_weg_type[i] = loaded[i];
    } else {
      const uint32_t base = rng() % link_count;
      for (uint32_t k = 0; k < r.links; k++) {
        const uint32_t i = r.neighbours ? (base + k) % link_count : rng() % link_count;
        uint8_t& t = pointer_weg_type[i];
        t = r.any_type ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(loaded[i] + (k % 2 ? 48 : 96));
      }
    }
    expect_as_reference(start);
    expect_as_reference(hub);
  }

  // Every link of the hub blocked, then all types back as loaded.
  for (uint32_t i = 0; i < link_count; i++)
    if (pointer_segment[i].first_node == hub || pointer_segment[i].second_node == hub)
      pointer_weg_type[i] = static_cast<uint8_t>(loaded[i] + 48);
  expect_as_reference(hub);
  expect_as_reference(start);
  for (uint32_t i = 0; i < link_count; i++) pointer_weg_type[i] = loaded[i];
  expect_as_reference(start);
}

}  // namespace
