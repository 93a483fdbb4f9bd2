// Loading the network files: what ends up in the model, and every refusal.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/frame.h"
#include "network/network.h"
#include "network_writer.h"
#include "support.h"

namespace {
class Load : public ::testing::Test {
 protected:
  void TearDown() override { unload_test_network(); }
  // Loads `net` and returns the fatal message ("" when it loaded).
  std::string load(const network_description& net) {
    dir = make_test_dir();
    return fatal_message_of([&] { load_test_network(dir, net); });
  }
  std::string dir;
};

network_description three_nodes() {
  network_description net;
  net.node(10, 40, "Alpha").node(20, 15).node(35, 60, "Gamma");
  net.link(1, 2, 100).link(2, 3, 250, 3, one_way).link(3, 1, 7, 16, one_way_back);
  return net;
}
}  // namespace

TEST_F(Load, SmallNetworkFillsTheModel) {
  network_description net = three_nodes();
  net.place("Somewhere", 12, 34).place("Elsewhere", 56, 7);
  net.border_line(1, 2, 3, 4);
  ASSERT_EQ(load(net), "");

  EXPECT_EQ(link_count, 3);
  EXPECT_EQ(node_count, 3);
  // Stored larger node first, sorted by first node; directions turned.
  EXPECT_EQ(pointer_segment[0].first_node, 2);
  EXPECT_EQ(pointer_segment[0].second_node, 1);
  EXPECT_EQ(pointer_segment[0].length, 100);
  EXPECT_EQ(pointer_weg_type[0], 16 * 1 + 1);
  EXPECT_EQ(pointer_segment[1].first_node, 3);
  EXPECT_EQ(pointer_segment[1].second_node, 2);
  EXPECT_EQ(pointer_segment[1].length, 250);
  EXPECT_EQ(pointer_weg_type[1], 16 * 2 + 3);  // 2 -> 3 only: second to first
  EXPECT_EQ(pointer_segment[2].first_node, 3);
  EXPECT_EQ(pointer_segment[2].second_node, 1);
  EXPECT_EQ(pointer_weg_type[2], 16 * 2 + 16);  // given as 3 -> 1 travelled back: 1 -> 3, second to first
  // End marker.
  EXPECT_EQ(pointer_segment[3].first_node, 0);
  EXPECT_EQ(pointer_segment[3].second_node, 0);
  EXPECT_EQ(pointer_segment[3].length, 0);
  EXPECT_EQ(pointer_segment[3].next_in, 0);

  EXPECT_EQ(pointer_coord[0].x, 10);
  EXPECT_EQ(pointer_coord[2].y, 60);
  EXPECT_EQ(pointer_ingang[0], 1);
  EXPECT_EQ(pointer_ingang[1], 0);
  EXPECT_EQ(pointer_ingang[2], 2);
  EXPECT_EQ(map_x_min, 10);
  EXPECT_EQ(map_x_max, 35);
  EXPECT_EQ(map_y_min, 15);
  EXPECT_EQ(map_y_max, 60);
  for (int i = 1; i <= 16; i++) EXPECT_EQ(speed_table[i], default_speeds[i - 1]) << i;
  for (int i = 1; i <= 40; i++) EXPECT_EQ(colour_table[i], default_colours[i - 1]) << i;

  ASSERT_EQ(border_count, 1u);
  EXPECT_EQ(border_segments[0].x1, 1);
  EXPECT_EQ(border_segments[0].y2, 4);
  ASSERT_EQ(place_count, 2);
  EXPECT_EQ(std::string(pointer_plaats[1].name, 26), "Somewhere                 ");
  EXPECT_EQ(pointer_plaats[1].x, 12);
  EXPECT_EQ(pointer_plaats[1].y, 34);
  EXPECT_EQ(std::string(pointer_plaats[2].name, 26), "Elsewhere                 ");
  EXPECT_EQ(pointer_plaats[2].x, 56);
}
