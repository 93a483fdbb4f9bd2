// Line clipping, read back from the framebuffer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "map_test_support.h"

using namespace map_test;

namespace {

// The window (100, 100)-(400, 400) at one world unit per pixel: world x maps
// to pixel x - 100, world y to pixel 400 - y. The clip region is the whole
// screen, so that what the clipping leaves beyond the window shows.
class Clipping : public ::testing::Test {
 protected:
  void SetUp() override {
    vga_screen();
    view_x_min = 100;
    view_y_min = 100;
    view_x_max = 400;
    view_y_max = 400;
    scale_x = scale_y = 10000;
    gfx_set_colour(10);
  }
};

using pixel = std::pair<int16_t, int16_t>;

std::vector<pixel> lit_pixels() {
  std::vector<pixel> lit;
  for (int16_t y = 0; y < gfx_height(); ++y)
    for (int16_t x = 0; x < gfx_width(); ++x)
      if (gfx_get_pixel(x, y) != 0) lit.push_back({x, y});
  return lit;
}

}  // namespace

TEST_F(Clipping, Cases) {
  struct {
    const char* what;
    int32_t x1, y1, x2, y2;
    int lit;                 // pixels drawn, -1 for not counted
    std::vector<pixel> on;   // pixels that must be lit
    std::vector<pixel> off;  // pixels that must stay dark
  } cases[] = {
      {"inside", 150, 150, 350, 350, 201, {{50, 250}, {250, 50}, {150, 150}}, {}},
      {"both left", 10, 200, 90, 300, 0, {}, {}},
      {"both above", 150, 500, 350, 900, 0, {}, {}},
      {"one end far right, cut at the enlarged edge",
       200,
       200,
       2000,
       200,
       206,
       {{100, 200}, {305, 200}},
       {{306, 200}}},
      {"one end far below, cut at the enlarged edge",
       200,
       300,
       200,
       -900,
       206,
       {{100, 100}, {100, 305}},
       {{100, 306}}},
      {"outside a corner", 0, 150, 150, 0, 0, {}, {}},
      {"through a corner region into the window", 0, 300, 300, 0, -1, {{50, 250}}, {}},
      {"on the enlarged right edge", 405, 200, 405, 300, 101, {{305, 100}, {305, 200}}, {}},
      {"just beyond the enlarged right edge", 406, 200, 406, 300, 0, {}, {}},
      {"on the enlarged lower edge", 150, 95, 250, 95, 101, {{50, 305}, {150, 305}}, {}},
      {"one world point inside", 200, 200, 200, 200, 1, {{100, 200}}, {}},
      {"one world point outside", 50, 200, 50, 200, 0, {}, {}},
      {"both ends beyond opposite edges", 0, 250, 1000, 250, 306, {{0, 150}, {305, 150}}, {{306, 150}}},
  };
  for (auto& c : cases) {
    gfx_clear_screen();
    draw_clipped_line(c.x1, c.y1, c.x2, c.y2);
    std::vector<pixel> lit = lit_pixels();
    if (c.lit >= 0) {
      EXPECT_EQ(static_cast<int>(lit.size()), c.lit) << c.what;
    }
    for (auto& p : c.on)
      EXPECT_EQ(gfx_get_pixel(p.first, p.second), 10) << c.what << " " << p.first << "," << p.second;
    for (auto& p : c.off)
      EXPECT_EQ(gfx_get_pixel(p.first, p.second), 0) << c.what << " " << p.first << "," << p.second;
  }
}

// Ends on one pixel are drawn as that pixel alone.
TEST_F(Clipping, EndsOnOnePixel) {
  scale_x = scale_y = 40000;  // four world units per pixel
  gfx_clear_screen();
  draw_clipped_line(201, 201, 202, 203);
  std::vector<pixel> lit = lit_pixels();
  ASSERT_EQ(lit.size(), 1u);
  int16_t sx, sy;
  world_to_screen(201, 201, &sx, &sy);
  EXPECT_EQ(lit[0], pixel(sx, sy));
}

// Long segments far from the window are cut exactly: the intersection
// products would leave 32 bits.
TEST_F(Clipping, LongSegmentsAreCutExactly) {
  gfx_clear_screen();
  draw_clipped_line(-100000, -100000, 100000, 100000);
  // The diagonal y = x runs from (95, 95) to (405, 405): pixels (-5, 305) to (305, -5).
  for (int16_t x = 0; x <= 300; ++x) ASSERT_EQ(gfx_get_pixel(x, static_cast<int16_t>(300 - x)), 10) << x;
  EXPECT_EQ(lit_pixels().size(), 301u);

  // y = 250 + x / 2, cut at x = 95 (y 297) and then at y = 405 (x 311):
  // pixels (-5, 103) to (211, -5).
  gfx_clear_screen();
  draw_clipped_line(-1000000, 250 - 500000, 1000000, 250 + 500000);
  EXPECT_EQ(gfx_get_pixel(1, 100), 10);
  EXPECT_EQ(gfx_get_pixel(151, 25), 10);
  EXPECT_EQ(gfx_get_pixel(195, 3), 10);
  EXPECT_EQ(gfx_get_pixel(211, 0), 0);
}
