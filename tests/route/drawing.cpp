// The route drawn back to the start: preview in the current colour (dotted
// when the route colour is 0) and restore in the map colours of the links.
#include <gtest/gtest.h>

#include "in_process.h"
#include "map/map.h"
#include "memory_network.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "route/route.h"

namespace {

constexpr int background = 7;

// Three nodes whose screen points are (100, 100), (200, 100) and (200, 200):
// one world unit per pixel, world y = 479 on screen row 0. The path runs
// 3 -> 2 -> 1 (the start).
class DrawRoute : public ::testing::Test {
 protected:
  memory_network net;

  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_set_colour(background);
    gfx_rectangle(true, 0, 0, 639, 479);
    view_x_min = 0;
    view_y_min = 0;
    view_x_max = 639;
    view_y_max = 479;
    scale_x = scale_y = 10000;

    net.install({{100, 379}, {200, 379}, {200, 279}});
    for (int i = 1; i <= 40; ++i) colour_table[i] = 15;
    colour_table[1] = 2;    // road kind 1
    colour_table[5] = 5;    // road kind 5
    colour_table[18] = 14;  // route
    colour_table[22] = 4;   // blocked
    search_start = 1;
    net.work[0] = {0, 0, 1, STATUS_SETTLED, 0};
    net.work[1] = {10, 10, 1, STATUS_SETTLED, 1};   // reached by a kind-1 one-way link
    net.work[2] = {20, 20, 2, STATUS_SETTLED, 53};  // reached by a blocked kind-5 link
    route_end = 3;
  }
  void TearDown() override { gfx_set_video_mode(GFX_DEFAULT_MODE); }

  // Colours along the horizontal segment (between nodes 1 and 2) and the
  // vertical one (between nodes 2 and 3), ends left out.
  std::vector<int> horizontal() const {
    std::vector<int> v;
    for (int x = 101; x < 200; ++x) v.push_back(gfx_get_pixel(x, 100));
    return v;
  }
  std::vector<int> vertical() const {
    std::vector<int> v;
    for (int y = 101; y < 200; ++y) v.push_back(gfx_get_pixel(200, y));
    return v;
  }
  static bool all(const std::vector<int>& v, int colour) {
    return std::all_of(v.begin(), v.end(), [&](int c) { return c == colour; });
  }
};

TEST_F(DrawRoute, PreviewIsSolidInTheCurrentColour) {
  gfx_set_colour(static_cast<int16_t>(colour_table[18]));
  draw_route(0);
  EXPECT_TRUE(all(horizontal(), 14));
  EXPECT_TRUE(all(vertical(), 14));
  EXPECT_EQ(gfx_get_pixel(100, 100), 14);
  EXPECT_EQ(gfx_get_pixel(200, 200), 14);
  EXPECT_EQ(gfx_get_pixel(150, 150), background) << "nothing off the path";
}

TEST_F(DrawRoute, RestoreGivesEverySegmentItsLinkColour) {
  gfx_set_colour(static_cast<int16_t>(colour_table[18]));
  draw_route(0);
  draw_route(1);
  EXPECT_TRUE(all(horizontal(), 2)) << "node 2 was reached by a kind-1 link";
  EXPECT_TRUE(all(vertical(), 4)) << "node 3 was reached by a blocked link";
}

TEST_F(DrawRoute, RestoreOfARouteLinkUsesTheRouteColour) {
  net.work[1].link_type = 97 + 4;  // class 6, kind 5: on a fixed route
  draw_route(1);
  EXPECT_TRUE(all(horizontal(), 14));
  colour_table[18] = 0;
  draw_route(1);
  EXPECT_TRUE(all(horizontal(), 2)) << "entry 1 stands in for a route colour of 0";
}

TEST_F(DrawRoute, PreviewIsDottedWhenTheRouteColourIsZero) {
  colour_table[18] = 0;
  gfx_set_colour(0);
  draw_route(0);
  const std::vector<int> h = horizontal();
  int zero = 0, untouched = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    zero += h[i] == 0;
    untouched += h[i] == background;
  }
  EXPECT_EQ(zero + untouched, static_cast<int>(h.size()));
  // 0x9249 sets 6 pixels of every 16 (one in three, the mask repeating).
  EXPECT_NEAR(zero, static_cast<int>(h.size()) * 6 / 16, 2);
  for (size_t i = 0; i + 16 < h.size(); ++i)
    ASSERT_EQ(h[i] == 0, h[i + 16] == 0) << "the mask repeats at " << i;
  const std::vector<int> v = vertical();
  EXPECT_NEAR(std::count(v.begin(), v.end(), 0), static_cast<int>(v.size()) * 6 / 16, 2);

  // The line style is solid again afterwards.
  gfx_set_colour(1);
  gfx_move_to(10, 300);
  gfx_line_to(60, 300);
  for (int x = 10; x <= 60; ++x) ASSERT_EQ(gfx_get_pixel(x, 300), 1);
}

TEST_F(DrawRoute, StartItselfIsOnePoint) {
  route_end = 1;
  gfx_set_colour(14);
  draw_route(0);
  EXPECT_EQ(gfx_get_pixel(100, 100), 14);
  EXPECT_EQ(gfx_get_pixel(101, 100), background);
  EXPECT_EQ(gfx_get_pixel(99, 100), background);
}

}  // namespace
