// Route marks and block toggles on the road_type bytes of the links between
// two nodes.
#include <gtest/gtest.h>

#include "memory_network.h"
#include "route/route.h"

namespace {

// Links in stored order (larger node first, sorted by it):
//   0: 2-1 type 97  (class 6: on a route, one-way)
//   1: 3-1 type 17  (class 1: two-way, kind 1)
//   2: 3-1 type 2   (class 0: one-way, kind 2; parallel to link 1)
//   3: 3-2 type 33  (class 2: one-way second to first)
//   4: 4-3 type 50  (class 3: blocked, kind 2)
const std::vector<memory_link> links = {
    {1, 2, 10, 97}, {1, 3, 10, 17}, {3, 1, 12, 2}, {2, 3, 10, 33}, {4, 3, 10, 50},
};

struct call {
  uint16_t a, b;
  int16_t mode;
};
struct marking_case {
  const char* what;
  std::vector<call> calls;
  std::vector<uint8_t> types;  // every link's road_type afterwards
  int found;                   // found_link afterwards (-1: left as it was)
  int found_type;
};

class MarkLink : public ::testing::TestWithParam<marking_case> {};

TEST_P(MarkLink, ChangesTheRoadTypes) {
  const marking_case& c = GetParam();
  memory_network net;
  net.install({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, links);
  found_link = 999;
  found_link_type = 0;
  for (const call& k : c.calls) mark_link(k.a, k.b, k.mode);
  std::vector<uint8_t> expected = c.types;
  expected.push_back(0);  // the end marker's byte
  EXPECT_EQ(net.types, expected) << c.what;
  if (c.found < 0) {
    EXPECT_EQ(found_link, 999) << c.what;
  } else {
    EXPECT_EQ(found_link, c.found) << c.what;
    EXPECT_EQ(found_link_type, c.found_type) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarkLink,
    ::testing::Values(
        marking_case{
            "mode 0 finds both parallel links and changes nothing", {{1, 3, 0}}, {97, 17, 2, 33, 50}, 2, 2},
        marking_case{"mode 1 marks a plain link as route", {{3, 2, 1}}, {97, 17, 2, 129, 50}, 3, 33},
        marking_case{"mode 1 with the nodes the other way round", {{2, 3, 1}}, {97, 17, 2, 129, 50}, 3, 33},
        marking_case{"mode 1 marks every parallel link", {{3, 1, 1}}, {97, 113, 98, 33, 50}, 2, 2},
        marking_case{"mode 1 leaves a marked link as it is", {{1, 2, 1}}, {97, 17, 2, 33, 50}, 0, 97},
        marking_case{"mode 1 twice marks once", {{3, 2, 1}, {3, 2, 1}}, {97, 17, 2, 129, 50}, 3, 129},
        marking_case{"mode 1 on a blocked link: route colour, still blocked (class 9)",
                     {{4, 3, 1}},
                     {97, 17, 2, 33, 146},
                     4,
                     50},
        marking_case{"mode 2 blocks a plain link", {{3, 2, 2}}, {97, 17, 2, 81, 50}, 3, 33},
        marking_case{"mode 2 unblocks a blocked link", {{3, 4, 2}}, {97, 17, 2, 33, 2}, 4, 50},
        marking_case{"mode 2 twice gives back the byte", {{3, 2, 2}, {2, 3, 2}}, {97, 17, 2, 33, 50}, 3, 81},
        marking_case{"mode 2 toggles both parallel links", {{1, 3, 2}}, {97, 65, 50, 33, 50}, 2, 2},
        marking_case{"mode 2 blocks a route link (class 6 to 9)", {{2, 1, 2}}, {145, 17, 2, 33, 50}, 0, 97},
        marking_case{"mode 2 unblocks a blocked route link (class 9 to 6)",
                     {{4, 3, 1}, {4, 3, 2}},
                     {97, 17, 2, 33, 98},
                     4,
                     146},
        marking_case{"no link between the nodes: nothing changes, found_link kept",
                     {{4, 1, 1}, {1, 4, 2}},
                     {97, 17, 2, 33, 50},
                     -1,
                     0},
        marking_case{"equal node numbers: no link", {{3, 3, 1}}, {97, 17, 2, 33, 50}, -1, 0}),
    [](const ::testing::TestParamInfo<marking_case>& info) { return "case" + std::to_string(info.index); });

TEST(LinkColour, FollowsTheMapRule) {
  memory_network net;
  net.install({{0, 0}});
  for (int i = 1; i <= 40; ++i) colour_table[i] = static_cast<uint16_t>(i);
  EXPECT_EQ(link_colour_entry(1), 1);     // class 0, kind 1
  EXPECT_EQ(link_colour_entry(16), 16);   // class 0, kind 16
  EXPECT_EQ(link_colour_entry(17), 1);    // class 1, kind 1
  EXPECT_EQ(link_colour_entry(47), 15);   // class 2, kind 15
  EXPECT_EQ(link_colour_entry(49), 22);   // class 3: blocked
  EXPECT_EQ(link_colour_entry(96), 22);   // class 5
  EXPECT_EQ(link_colour_entry(97), 18);   // class 6: on a route
  EXPECT_EQ(link_colour_entry(146), 18);  // class 9: route and blocked
  EXPECT_EQ(link_colour_entry(0), 18);    // no valid class: counts as route
  colour_table[18] = 0;
  EXPECT_EQ(link_colour_entry(97), 1);  // route colour 0: entry 1 stands in
  EXPECT_EQ(link_colour_entry(49), 22);
}

}  // namespace
