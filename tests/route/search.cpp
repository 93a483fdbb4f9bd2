// The shortest-path search on small networks written to real files.
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "network/network.h"
#include "network_writer.h"
#include "route/route.h"
#include "support.h"
#include "ui/ui.h"

namespace {
class Search : public ::testing::Test {
 protected:
  void SetUp() override { menu_choice = 0; abort_flag = 0; }
  void TearDown() override { unload_test_network(); }
  void load(const network_description& net) {
    dir = make_test_dir();
    std::string message = fatal_message_of([&] { load_test_network(dir, net); });
    ASSERT_EQ(message, "");
  }
  void search_from(uint16_t start) {
    search_start = start;
    shortest_path_search();
  }
  const work_record& node(uint16_t n) { return pointer_kortste[n - 1]; }
  std::string dir;
};
}  // namespace

TEST_F(Search, LineOfNodes) {
  network_description net;
  net.node(0, 0).node(10, 0).node(20, 0).node(30, 0);
  net.link(1, 2, 10).link(2, 3, 20, 5).link(3, 4, 30);
  load(net);
  search_from(1);
  EXPECT_EQ(node(1).status, STATUS_SETTLED);
  EXPECT_EQ(node(1).predecessor, 1);
  EXPECT_EQ(node(4).status, STATUS_SETTLED);
  EXPECT_EQ(node(2).distance, 10);
  EXPECT_EQ(node(3).distance, 30);
  EXPECT_EQ(node(4).distance, 60);
  EXPECT_EQ(node(4).predecessor, 3);
  // Time: length * 50 / speed; kind 1 is 120 km/h, kind 5 70 km/h.
  EXPECT_EQ(node(2).time, 10 * 50 / 120);
  EXPECT_EQ(node(3).time, 10 * 50 / 120 + 20 * 50 / 70);
  EXPECT_EQ(node(3).link_type, 16 + 5);
}
