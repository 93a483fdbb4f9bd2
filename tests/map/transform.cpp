// The view window, its fit to the map area and the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "in_process.h"
#include "map/map.h"
#include "state/screen.h"

namespace {

struct window {
  int32_t x_min, y_min, x_max, y_max;
};

void set_window(window w) {
  view_x_min = w.x_min;
  view_y_min = w.y_min;
  view_x_max = w.x_max;
  view_y_max = w.y_max;
}

// 640 x 200 with 8-pixel cells.
void cga_geometry() {
  cell_width = 8;
  cell_height = 8;
  map_right = 636;
  map_bottom = 196;
  aspect_factor = 0.46;
}

// 640 x 480 with 16-line cells.
void vga_geometry() { vga_bar_geometry(); }

}  // namespace

TEST(FitView, WorkedExampleOnA640x200Display) {
  cga_geometry();
  set_window({0, 0, 1000, 1000});
  fit_view();
  EXPECT_EQ(scale_y, 53191);
  EXPECT_EQ(scale_x, 24467);
  EXPECT_EQ(view_x_min, -278);
  EXPECT_EQ(view_y_min, -21);
  EXPECT_EQ(view_x_max, 1278);
  EXPECT_EQ(view_y_max, 1021);

  struct {
    int32_t x, y;
    int16_t sx, sy;
  } points[] = {{500, 500, 317, 97}, {0, 0, 113, 191}, {1000, 1000, 522, 3}};
  for (auto& p : points) {
    int16_t sx, sy;
    world_to_screen(p.x, p.y, &sx, &sy);
    EXPECT_EQ(sx, p.sx) << p.x << "," << p.y;
    EXPECT_EQ(sy, p.sy) << p.x << "," << p.y;
  }
}

// A wide window keeps its width and grows in height.
TEST(FitView, WideWindowGrowsInHeight) {
  vga_geometry();
  set_window({1000, 2000, 11000, 3000});
  fit_view();
  // sxr = 10000 * 10000 / 636 = 157232; syr = 1000 * 10000 / 456 = 21929 < t.
  EXPECT_EQ(scale_x, 157232);
  EXPECT_EQ(scale_y, 157232);
  EXPECT_EQ(view_x_min, 6000 - 157232LL * 636 / 20000);
  EXPECT_EQ(view_x_max, 6000 + 157232LL * 636 / 20000);
  EXPECT_EQ(view_y_min, 2500 - 157232LL * 472 / 20000);
  EXPECT_EQ(view_y_max, 2500 + 157232LL * 472 / 20000);
}

// The scales come out positive whatever the shape of the window.
TEST(FitView, DegenerateWindowsGetPositiveScales) {
  struct {
    const char* what;
    window w;
  } cases[] = {
      {"vertical line", {500, 100, 500, 900}}, {"horizontal line", {100, 500, 900, 500}},
      {"one unit high", {500, 500, 500, 501}}, {"one unit wide", {500, 500, 501, 500}},
      {"single point", {700, 300, 700, 300}},
  };
  for (auto geometry : {cga_geometry, vga_geometry}) {
    geometry();
    for (auto& c : cases) {
      set_window(c.w);
      fit_view();
      EXPECT_GT(scale_x, 0) << c.what;
      EXPECT_GT(scale_y, 0) << c.what;
      // The centre stays where it was (up to the truncating halving).
      EXPECT_NEAR((view_x_min + view_x_max) / 2, (c.w.x_min + c.w.x_max) / 2, 1) << c.what;
      EXPECT_NEAR((view_y_min + view_y_max) / 2, (c.w.y_min + c.w.y_max) / 2, 1) << c.what;
      EXPECT_GE(view_x_max, view_x_min) << c.what;
      EXPECT_GE(view_y_max, view_y_min) << c.what;
    }
  }
}

// A single point is first widened to 4 x 4 world units around it, as Zoom
// does for one click.
TEST(FitView, SinglePointFitsLikeA4x4Window) {
  vga_geometry();
  set_window({700, 300, 700, 300});
  fit_view();
  window from_point{view_x_min, view_y_min, view_x_max, view_y_max};
  int32_t sx = scale_x, sy = scale_y;
  set_window({698, 298, 702, 302});
  fit_view();
  EXPECT_EQ(sx, scale_x);
  EXPECT_EQ(sy, scale_y);
  EXPECT_EQ(from_point.x_min, view_x_min);
  EXPECT_EQ(from_point.y_min, view_y_min);
  EXPECT_EQ(from_point.x_max, view_x_max);
  EXPECT_EQ(from_point.y_max, view_y_max);
}

// Windows much larger than the 16-bit world (after many Shrinks) still fit:
// the products that would leave 32 bits are formed in 64.
TEST(FitView, VeryLargeWindowFitsWithoutOverflow) {
  vga_geometry();
  set_window({-4000000, -1500000, 4000000, 1500000});
  fit_view();
  int64_t sxr = 8000000LL * 10000 / 636;
  EXPECT_EQ(scale_x, sxr);
  EXPECT_EQ(scale_y, sxr);
  EXPECT_EQ(view_x_min, -(sxr * 636 / 20000));
  EXPECT_EQ(view_x_max, sxr * 636 / 20000);
  EXPECT_EQ(view_y_max, sxr * 472 / 20000);
  int16_t sx, sy;
  world_to_screen(0, 0, &sx, &sy);
  EXPECT_EQ(sx, 3999999LL * 10000 / sxr);  // 317.99
  EXPECT_EQ(sy, (sxr * 472 / 20000) * 10000 / sxr);
  int32_t x, y;
  screen_to_world(636, 0, &x, &y);
  EXPECT_EQ(x, view_x_min + static_cast<int32_t>(636LL * scale_x / 10000));
  EXPECT_EQ(y, view_y_max);
}

// screen_to_world truncates, and inverts world_to_screen.
TEST(Transform, ScreenToWorldInvertsWorldToScreen) {
  cga_geometry();
  set_window({0, 0, 1000, 1000});
  fit_view();
  int32_t x, y;
  screen_to_world(317, 97, &x, &y);
  // 317 * 24467 / 10000 = 775 (775.6 truncated); 97 * 53191 / 10000 = 515.
  EXPECT_EQ(x, -278 + 775);
  EXPECT_EQ(y, 1021 - 515);
  screen_to_world(0, 0, &x, &y);
  EXPECT_EQ(x, view_x_min);
  EXPECT_EQ(y, view_y_max);
  // Negative pixels (left of the screen) give points left of the window.
  screen_to_world(-10, -10, &x, &y);
  EXPECT_EQ(x, -278 + (-10 * 24467) / 10000);
  EXPECT_EQ(y, 1021 - (-10 * 53191) / 10000);
  // Every pixel of the map maps back to itself within one pixel.
  for (int16_t px = 0; px <= map_right; px += 53) {
    for (int16_t py = cell_height; py <= map_bottom; py += 17) {
      screen_to_world(px, py, &x, &y);
      int16_t sx, sy;
      world_to_screen(x, y, &sx, &sy);
      EXPECT_LE(std::abs(sx - px), 1);
      EXPECT_LE(std::abs(sy - py), 1);
    }
  }
}

TEST(Transform, WorldToScreenTruncatesTowardZero) {
  vga_geometry();
  view_x_min = 100;
  view_y_max = 500;
  scale_x = 30000;  // three world units per pixel
  scale_y = 30000;
  int16_t sx, sy;
  world_to_screen(105, 495, &sx, &sy);
  EXPECT_EQ(sx, 1);  // 5 * 10000 / 30000 = 1.67
  EXPECT_EQ(sy, 1);
  world_to_screen(95, 505, &sx, &sy);
  EXPECT_EQ(sx, -1);  // -1.67 toward zero
  EXPECT_EQ(sy, -1);
}

TEST(Outcode, RegionCodesAgainstTheEnlargedWindow) {
  view_x_min = 100;
  view_y_min = 200;
  view_x_max = 300;
  view_y_max = 400;
  struct {
    int32_t x, y;
    int16_t code;
  } cases[] = {
      {200, 300, 0},    {95, 300, 0},  {94, 300, 1},  {305, 300, 0},
      {306, 300, 2},    {200, 195, 0}, {200, 194, 4}, {200, 405, 0},
      {200, 406, 8},    {0, 0, 5},     {1000, 0, 6},  {0, 1000, 9},
      {1000, 1000, 10}, {95, 195, 0},  {305, 405, 0}, {-2147483647 - 1, 2147483647, 9},
  };
  for (auto& c : cases) EXPECT_EQ(outcode(c.x, c.y), c.code) << c.x << "," << c.y;
}
