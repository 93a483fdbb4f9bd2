// Painting the isochrone squares, read back from the framebuffer.
#include <gtest/gtest.h>

#include <vector>

#include "map_test_support.h"
#include "route/route.h"
#include "state/parameters.h"

using namespace map_test;

namespace {

class IsochroneCell : public ::testing::Test {
 protected:
  tiny_network net;
  std::vector<work_record> work;
  void SetUp() override {
    vga_screen();
    test_colours();
    for (int e = 25; e <= 31; ++e) colour_table[e] = static_cast<uint16_t>(e - 24);  // bands 1..7
    distance_factor = 100;
    unit_view(0, 480, 636, 464);  // pixel (x, 480 - y)
    gfx_set_clip_region(0, cell_height, map_right, map_bottom);
    cell_half_width = cell_half_height = 2;
  }
  // A node at pixel (sx, sy) with a work record.
  uint16_t node_at(int16_t sx, int16_t sy, uint16_t distance, uint16_t time,
                   uint8_t status = STATUS_SETTLED) {
    uint16_t n = net.node(static_cast<uint16_t>(sx), static_cast<uint16_t>(480 - sy));
    work.push_back({distance, time, 0, status, 1});
    return n;
  }
  void install() {
    net.install();
    pointer_kortste = work.data();
  }
};

}  // namespace

TEST_F(IsochroneCell, BandsByDistanceAndByTime) {
  struct {
    int16_t mode;
    uint16_t value;
    int16_t band;  // colour 25..31 -> 1..7
  } cases[] = {
      {'d', 0, 1},    {'d', 399, 1},  {'d', 400, 2},  {'d', 999, 2},   {'d', 1000, 3},
      {'d', 1599, 3}, {'d', 1600, 4}, {'d', 2199, 4}, {'d', 2200, 5},  {'d', 2799, 5},
      {'d', 2800, 6}, {'d', 3999, 6}, {'d', 4000, 7}, {'d', 65535, 7}, {'t', 199, 1},
      {'t', 200, 2},  {'t', 499, 2},  {'t', 500, 3},  {'t', 1999, 6},  {'t', 2000, 7},
  };
  int16_t x = 10;
  std::vector<uint16_t> nodes;
  for (auto& c : cases) {
    nodes.push_back(c.mode == 'd' ? node_at(x, 100, c.value, 0) : node_at(x, 100, 0, c.value));
    x = static_cast<int16_t>(x + 20);
  }
  install();
  for (size_t i = 0; i < nodes.size(); ++i) {
    paint_isochrone_cell(cases[i].mode, nodes[i]);
    EXPECT_EQ(pixel_at_world(pointer_coord[nodes[i] - 1].x, pointer_coord[nodes[i] - 1].y), cases[i].band)
        << static_cast<char>(cases[i].mode) << " " << cases[i].value;
  }
}

// Any mode other than 100 is time; the time counts twice.
TEST_F(IsochroneCell, EveryOtherModeIsTime) {
  uint16_t n = node_at(300, 300, 0, 200);
  install();
  paint_isochrone_cell(0, n);
  EXPECT_EQ(gfx_get_pixel(300, 300), 2);
  paint_isochrone_cell(100, n);
  EXPECT_EQ(gfx_get_pixel(300, 300), 1);
}

TEST_F(IsochroneCell, SquareOfTheHalfSizes) {
  uint16_t n = node_at(300, 300, 500, 0);
  install();
  cell_half_width = 3;
  cell_half_height = 2;
  paint_isochrone_cell('d', n);
  EXPECT_EQ(count_pixels_not(0), 7 * 5);
  EXPECT_EQ(count_pixels_not(2, 297, 298, 303, 302), 0);
}

// Only nodes well inside the map area are painted, and only in a band whose
// colour is not 0; the square itself is trimmed by the clip region.
TEST_F(IsochroneCell, NodesNearTheEdgesAndBandColourZero) {
  struct {
    const char* what;
    int16_t sx, sy;
    bool painted;
  } cases[] = {
      {"x 1", 1, 200, false},
      {"x 2", 2, 200, true},
      {"x map_right - 2", 634, 200, false},
      {"x map_right - 3", 633, 200, true},
      {"y cell_height + 1", 300, 17, false},
      {"y cell_height + 2", 300, 18, true},
      {"y map_bottom - 2", 300, 470, false},
      {"y map_bottom - 3", 300, 469, true},
  };
  for (auto& c : cases) {
    SetUp();
    tiny_network one;
    std::vector<work_record> w;
    one.node(static_cast<uint16_t>(c.sx), static_cast<uint16_t>(480 - c.sy));
    w.push_back({100, 0, 0, STATUS_SETTLED, 1});
    one.install();
    pointer_kortste = w.data();
    paint_isochrone_cell('d', 1);
    EXPECT_EQ(gfx_get_pixel(c.sx, c.sy) == 1, c.painted) << c.what;
    if (c.painted) {
      // Trimmed by the clip region: nothing outside the map area.
      EXPECT_EQ(count_pixels_not(0, 0, 0, 639, cell_height - 1), 0) << c.what;
      EXPECT_EQ(count_pixels_not(0, static_cast<int16_t>(map_right + 1), 0, 639, 479), 0) << c.what;
      EXPECT_EQ(count_pixels_not(0, 0, static_cast<int16_t>(map_bottom + 1), 639, 479), 0) << c.what;
    } else {
      EXPECT_EQ(count_pixels_not(0), 0) << c.what;
    }
  }
  SetUp();
  colour_table[25] = 0;
  uint16_t n = node_at(300, 300, 10, 0);
  install();
  paint_isochrone_cell('d', n);
  EXPECT_EQ(count_pixels_not(0), 0);
}

// A node that no search reached is not painted, whatever its record holds.
TEST_F(IsochroneCell, UnreachedNodesAreNotPainted) {
  uint16_t a = node_at(100, 100, 10, 10, STATUS_UNREACHED);
  uint16_t b = node_at(200, 100, 10, 10, STATUS_CANDIDATE);
  install();
  paint_isochrone_cell('d', a);
  paint_isochrone_cell('t', b);
  EXPECT_EQ(count_pixels_not(0), 0);
}

// Zoomed in, a node far outside the window must not wrap onto the map.
TEST_F(IsochroneCell, FarNodesDoNotWrapOntoTheMap) {
  // 16 pixels per world unit: node 4096 + 20 units to the right lies at
  // pixel 65856, whose low 16 bits are 320.
  view_x_min = 0;
  view_y_max = 480 / 16;
  scale_x = scale_y = 625;
  uint16_t n = net.node(4116, 480 / 16 - 10);
  work.push_back({10, 10, 0, STATUS_SETTLED, 1});
  install();
  int16_t sx, sy;
  world_to_screen(4116, 480 / 16 - 10, &sx, &sy);
  ASSERT_EQ(sx, 320);
  paint_isochrone_cell('d', n);
  EXPECT_EQ(count_pixels_not(0), 0);
}

TEST(IsochroneCellSize, PixelsPerWorldUnitAtLeastTwo) {
  struct {
    int32_t scale_x, scale_y;
    int16_t half_width, half_height;
  } cases[] = {
      {10000, 10000, 2, 2},  // one pixel per unit: raised to 2
      {6000, 20000, 2, 2},   // zoomed far out
      {2500, 1000, 4, 10},  {625, 625, 16, 16},
      {1, 1, 10000, 10000}, {2000000000, 2000000000, 2, 2},  // the product leaves 32 bits
  };
  // The square belongs to the picture: the network's distance factor does
  // not change it.
  for (int32_t factor : {100, 1, 10, 0, -100}) {
    distance_factor = factor;
    for (auto& c : cases) {
      scale_x = c.scale_x;
      scale_y = c.scale_y;
      set_isochrone_cell_size();
      EXPECT_EQ(cell_half_width, c.half_width) << c.scale_x << " " << factor;
      EXPECT_EQ(cell_half_height, c.half_height) << c.scale_y << " " << factor;
    }
  }
  distance_factor = 100;
}
