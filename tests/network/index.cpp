// The link indexes: first_out, first_in and the next_in chains.
#include <gtest/gtest.h>

#include <vector>

#include "network/network.h"
#include "network_writer.h"
#include "support.h"

namespace {
class Index : public ::testing::Test {
 protected:
  void TearDown() override { unload_test_network(); }
  void load(const network_description& net) {
    dir = make_test_dir();
    ASSERT_EQ(fatal_message_of([&] { load_test_network(dir, net); }), "");
  }
  // The links leaving n as first node, scanned as the program scans them.
  std::vector<int> out_of(uint16_t n) {
    std::vector<int> links;
    for (uint32_t i = pointer_eerste_rec[n - 1].first_out; pointer_segment[i].first_node == n; i++)
      links.push_back(static_cast<int>(i));
    return links;
  }
  // The links reaching n as second node, through the chain.
  std::vector<int> into(uint16_t n) {
    std::vector<int> links;
    uint32_t i = pointer_eerste_rec[n - 1].first_in;
    while (pointer_segment[i].second_node == n) {
      links.push_back(static_cast<int>(i));
      i = pointer_segment[i].next_in;
      if (i == 0) i = link_count;
    }
    return links;
  }
  std::string dir;
};
}  // namespace

TEST_F(Index, ChainsInFileOrderWithLinkZeroAsHead) {
  network_description net;
  net.node(0, 0).node(1, 0).node(2, 0).node(3, 0).node(4, 0).node(5, 0);
  // Stored order: 0 (2,1), 1 (3,1), 2 (3,2), 3 (4,1), 4 (5,4), 5 (5,1), 6 (5,2)
  net.link(1, 2, 1).link(1, 3, 1).link(2, 3, 1).link(1, 4, 1).link(4, 5, 1).link(1, 5, 1).link(2, 5, 1);
  load(net);
  EXPECT_EQ(into(1), (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(into(2), (std::vector<int>{2, 6}));
  EXPECT_EQ(into(4), (std::vector<int>{4}));
  EXPECT_EQ(into(5), std::vector<int>{});
  EXPECT_EQ(out_of(1), std::vector<int>{});
  EXPECT_EQ(out_of(2), (std::vector<int>{0}));
  EXPECT_EQ(out_of(3), (std::vector<int>{1, 2}));
  EXPECT_EQ(out_of(5), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(pointer_eerste_rec[0].first_in, 0);  // link 0 heads node 1's chain
  EXPECT_EQ(pointer_segment[5].next_in, 0);      // the chain's last link
  EXPECT_EQ(pointer_eerste_rec[4].first_in, 0);  // node 5: no incoming link, and link 0 is not its
}

TEST_F(Index, NodesWithoutLinks) {
  network_description net;
  net.node(0, 0).node(1, 0).node(2, 0).node(3, 0).node(4, 0);
  net.link(2, 4, 1).link(4, 5, 1);  // nodes 1 and 3 have no links at all
  load(net);
  for (uint16_t n : {1, 3}) {
    EXPECT_EQ(pointer_eerste_rec[n - 1].first_out, 0) << n;
    EXPECT_EQ(pointer_eerste_rec[n - 1].first_in, 0) << n;
    EXPECT_TRUE(out_of(n).empty()) << n;
    EXPECT_TRUE(into(n).empty()) << n;
  }
  EXPECT_EQ(into(2), (std::vector<int>{0}));
  EXPECT_EQ(out_of(4), (std::vector<int>{0}));
  EXPECT_EQ(into(4), (std::vector<int>{1}));
}

// On a large network every link is found exactly once from each end.
TEST_F(Index, EveryLinkFromBothEnds) {
  load(road_like_network(7, 60, 40, 200));
  std::vector<int> seen_out(link_count, 0), seen_in(link_count, 0);
  for (uint16_t n = 1; n <= node_count; n++) {
    int previous = -1;
    for (int i : out_of(n)) {
      seen_out[i]++;
      EXPECT_GT(i, previous);
      previous = i;
    }
    previous = -1;
    for (int i : into(n)) {
      seen_in[i]++;
      EXPECT_GT(i, previous) << "chain of node " << n << " in file order";
      previous = i;
    }
  }
  for (int i = 0; i < link_count; i++) {
    EXPECT_EQ(seen_out[i], 1) << i;
    EXPECT_EQ(seen_in[i], 1) << i;
  }
}

// Many links into one node (a long chain) and the largest network.
TEST_F(Index, LargestNetwork) {
  load(road_like_network(1, 181, 181, 375));
  EXPECT_EQ(node_count, 32761);
  EXPECT_EQ(link_count, 65535);
  EXPECT_EQ(pointer_segment[65535].first_node, 0);
  EXPECT_EQ(pointer_segment[65535].second_node, 0);
}

TEST_F(Index, StarIntoOneNode) {
  network_description net;
  net.node(0, 0);
  for (int n = 2; n <= 3000; n++) net.node(static_cast<uint16_t>(n), 0).link(static_cast<uint16_t>(n), 1, 1);
  load(net);
  std::vector<int> all = into(1);
  ASSERT_EQ(all.size(), 2999u);
  for (int i = 0; i < 2999; i++) EXPECT_EQ(all[i], i);
}
