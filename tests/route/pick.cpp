// The node nearest to the pointer: binary search over the x order and the
// two pruned sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "memory_network.h"
#include "route/route.h"

namespace {

struct nearest_case {
  const char* what;
  std::vector<coord_record> nodes;
  int32_t px, py;
  uint16_t expected;
  double expected_distance;
};

class NearestNode : public ::testing::TestWithParam<nearest_case> {};

TEST_P(NearestNode, PicksTheExpectedNode) {
  const nearest_case& c = GetParam();
  memory_network net;
  net.install(c.nodes);
  pointer_world_x = c.px;
  pointer_world_y = c.py;
  picked_node = 0;
  find_nearest_node();
  EXPECT_EQ(picked_node, c.expected) << c.what;
  EXPECT_EQ(nearest_distance, c.expected_distance) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestNode,
    ::testing::Values(
        nearest_case{"pointer exactly on a node", {{0, 0}, {10, 10}, {20, 5}, {30, 0}}, 20, 5, 3, 0},
        // Node 2 is examined first (the binary search ends on it); node 1 is
        // exactly closer (5.0 against 5.099) but truncates to the same 5.
        nearest_case{"truncated tie: first examined wins over an exactly closer node",
                     {{5, 0}, {11, 5}, {40, 0}},
                     10,
                     0,
                     2,
                     5},
        // Nodes 1 and 3 both lie at exactly 3 from the pointer; the downward
        // sweep runs first, so node 1 wins over node 3.
        nearest_case{"tie below and above the start candidate: the one below wins",
                     {{7, 0}, {10, 20}, {13, 0}},
                     10,
                     0,
                     1,
                     3},
        nearest_case{"pointer left of every node", {{100, 0}, {110, 50}, {300, 0}}, -500, 45, 1, 601},
        // The x order alone would point at node 1; node 3 is nearer.
        nearest_case{"left of every node, the nearest is not the first in x",
                     {{100, 1000}, {101, 1000}, {102, 0}},
                     0,
                     0,
                     3,
                     102},
        nearest_case{"pointer right of every node", {{0, 0}, {50, 40}, {60, 10}}, 1000, 10, 3, 940},
        nearest_case{"right of every node, the nearest is not the last in x",
                     {{0, 0}, {200, 10}, {201, 900}},
                     400,
                     10,
                     2,
                     200},
        // Nodes 2 to 5 share x = 50; node 5 is nearest and lies farthest from
        // the start candidate in number order.
        nearest_case{"equal x: every node in range is examined",
                     {{0, 0}, {50, 90}, {50, 60}, {50, 30}, {50, 12}, {100, 0}},
                     50,
                     10,
                     5,
                     2},
        nearest_case{"equal x: the node nearer to the start candidate wins a tie",
                     {{50, 0}, {50, 20}, {50, 40}, {50, 60}},
                     50,
                     30,
                     2,
                     10},
        nearest_case{"one node", {{300, 300}}, -1000, 99999, 1, 99707},
        nearest_case{"one node under the pointer", {{7, 8}}, 7, 8, 1, 0}),
    [](const ::testing::TestParamInfo<nearest_case>& info) { return "case" + std::to_string(info.index); });

// The pruned sweeps find the same distance as looking at every node.
TEST(NearestNode, AgreesWithAFullScan) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    std::uniform_int_distribution<int> count(1, 300), coord(0, 2000);
    std::vector<coord_record> nodes(count(rng));
    for (coord_record& c : nodes) c = {static_cast<uint16_t>(coord(rng)), static_cast<uint16_t>(coord(rng))};
    std::sort(nodes.begin(), nodes.end(),
              [](const coord_record& a, const coord_record& b) { return a.x < b.x; });
    memory_network net;
    net.install(nodes);
    std::uniform_int_distribution<int> pointer(-300, 2300);
    for (int k = 0; k < 50; ++k) {
      pointer_world_x = pointer(rng);
      pointer_world_y = pointer(rng);
      find_nearest_node();
      double best = 1e18;
      for (const coord_record& c : nodes) {
        const double dx = pointer_world_x - static_cast<double>(c.x),
                     dy = pointer_world_y - static_cast<double>(c.y);
        best = std::min(best, std::trunc(std::sqrt(dx * dx + dy * dy)));
      }
      ASSERT_EQ(nearest_distance, best)
          << "round " << round << " pointer " << pointer_world_x << "," << pointer_world_y;
      const coord_record& p = nodes[picked_node - 1];
      const double dx = pointer_world_x - static_cast<double>(p.x),
                   dy = pointer_world_y - static_cast<double>(p.y);
      ASSERT_EQ(std::trunc(std::sqrt(dx * dx + dy * dy)), best);
    }
  }
}

}  // namespace
