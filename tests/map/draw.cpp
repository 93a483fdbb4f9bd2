// The map drawing read back from the framebuffer.
#include <gtest/gtest.h>

#include "map_test_support.h"
#include "state/command.h"

using namespace map_test;

namespace {

class MapDrawing : public ::testing::Test {
 protected:
  tiny_network net;
  void SetUp() override {
    vga_screen();
    test_colours();
    menu_choice = 3;
  }
};

}  // namespace

// Four horizontal links, one per state, drawn with one world unit per pixel.
class LinkColours : public MapDrawing {
 protected:
  int plain, two_way, blocked, marked, blocked_marked;
  void SetUp() override {
    MapDrawing::SetUp();
    auto row = [&](uint16_t y, uint8_t type) {
      uint16_t a = net.node(100, y), b = net.node(300, y);
      return net.link(a, b, type);
    };
    plain = row(400, 1);                     // kind 1, one way
    two_way = row(380, 16 + 2);              // kind 2, both ways
    blocked = row(360, 48 + 3);              // kind 3, one way, blocked
    marked = row(340, 96 + 16 + 4);          // kind 4, both ways, on a route
    blocked_marked = row(320, 96 + 48 + 5);  // kind 5, blocked and on a route
    net.install();
    unit_view(0, 500, 636, 484);
  }
  int16_t colour_of(int link) {
    uint16_t y = pointer_coord[pointer_segment[link].first_node - 1].y;
    return pixel_at_world(200, y);
  }
};

TEST_F(LinkColours, EachClassInItsColour) {
  menu_choice = 7;  // keeps the window as set
  draw_map();
  EXPECT_EQ(colour_of(plain), 1);
  EXPECT_EQ(colour_of(two_way), 2);
  EXPECT_EQ(colour_of(blocked), BLOCKED);
  EXPECT_EQ(colour_of(marked), ROUTE);
  EXPECT_EQ(colour_of(blocked_marked), ROUTE);
  // The whole length of a link, ends included.
  for (int32_t x = 100; x <= 300; ++x) ASSERT_EQ(pixel_at_world(x, 400), 1) << x;
  EXPECT_EQ(pixel_at_world(99, 400), BACKGROUND);
  EXPECT_EQ(pixel_at_world(301, 400), BACKGROUND);
}

TEST_F(LinkColours, RouteColourZeroFallsBackToKindOneColour) {
  colour_table[1] = 9;
  colour_table[18] = 0;
  menu_choice = 7;
  draw_map();
  EXPECT_EQ(colour_of(plain), 9);
  EXPECT_EQ(colour_of(marked), 9);
  EXPECT_EQ(colour_of(blocked_marked), 9);
  EXPECT_EQ(colour_of(blocked), BLOCKED);
}

// Route marks survive every drawing but the one with menu_choice 0 (Clear
// and the first drawing at start-up); blocked links stay blocked.
TEST_F(LinkColours, RouteMarksGoOnlyWithMenuChoiceZero) {
  for (int16_t choice : {1, 2, 3, 4, 5, 7, 8}) {
    menu_choice = choice;
    draw_map();
    EXPECT_EQ(pointer_weg_type[marked], 96 + 16 + 4) << choice;
    EXPECT_EQ(pointer_weg_type[blocked_marked], 96 + 48 + 5) << choice;
    EXPECT_EQ(colour_of(marked), ROUTE) << choice;
  }
  menu_choice = 0;
  draw_map();
  EXPECT_EQ(pointer_weg_type[plain], 1);
  EXPECT_EQ(pointer_weg_type[two_way], 16 + 2);
  EXPECT_EQ(pointer_weg_type[blocked], 48 + 3);
  EXPECT_EQ(pointer_weg_type[marked], 16 + 4);
  EXPECT_EQ(pointer_weg_type[blocked_marked], 48 + 5);
  EXPECT_EQ(colour_of(marked), 4);
  EXPECT_EQ(colour_of(blocked_marked), BLOCKED);
}

// The screen below the bar is cleared; the map clip region is left set.
TEST_F(MapDrawing, ClearsBelowTheBar) {
  uint16_t a = net.node(1000, 1000), b = net.node(2000, 1500);
  net.link(a, b, 1);
  net.install();
  gfx_set_colour(5);
  gfx_rectangle(true, 0, 0, 639, 479);
  colour_table[17] = 8;
  view_x_min = 1000;
  view_x_max = 2000;
  view_y_min = 1000;
  view_y_max = 1500;
  draw_map();
  // The menu bar is untouched, everything below it is cleared (the strips
  // right of and below the map area too), apart from the link and the scale bar.
  EXPECT_EQ(count_pixels_not(5, 0, 0, 639, cell_height - 1), 0);
  EXPECT_EQ(gfx_get_pixel(639, cell_height), 8);
  EXPECT_EQ(gfx_get_pixel(639, 240), 8);
  EXPECT_EQ(gfx_get_pixel(320, 479 - 20), 8);
  // The clip region is the map area again.
  gfx_set_colour(3);
  gfx_set_pixel(637, 100);
  gfx_set_pixel(100, cell_height - 1);
  gfx_set_pixel(100, 473);
  gfx_set_pixel(636, 472);
  EXPECT_EQ(gfx_get_pixel(637, 100), 8);
  EXPECT_EQ(gfx_get_pixel(100, cell_height - 1), 5);
  EXPECT_EQ(gfx_get_pixel(100, 473), 8);
  EXPECT_EQ(gfx_get_pixel(636, 472), 3);
}

// A drawing after a command below Coord fits the window; the isochrone
// commands keep window and scales as they are.
TEST_F(MapDrawing, RefitsOnlyBelowMenuChoiceSix) {
  net.install();
  for (int16_t choice : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    view_x_min = 0;
    view_x_max = 1000;
    view_y_min = 0;
    view_y_max = 1000;
    scale_x = 12345;
    scale_y = 23456;
    menu_choice = choice;
    draw_map();
    if (choice < 6) {
      EXPECT_EQ(scale_x, scale_y) << choice;
      EXPECT_EQ(scale_y, 1000 * 10000 / 456) << choice;
    } else {
      EXPECT_EQ(scale_x, 12345) << choice;
      EXPECT_EQ(scale_y, 23456) << choice;
      EXPECT_EQ(view_x_max, 1000) << choice;
      EXPECT_EQ(view_y_min, 0) << choice;
    }
  }
}

TEST_F(MapDrawing, BorderInColour33AfterTheLinks) {
  uint16_t a = net.node(100, 300), b = net.node(400, 300);
  net.link(a, b, 1);
  net.border.push_back({250, 200, 250, 400});  // crosses the link
  net.border.push_back({500, 100, 600, 100});
  net.install();
  unit_view(0, 500, 636, 484);
  menu_choice = 7;
  draw_map();
  EXPECT_EQ(pixel_at_world(250, 300), BORDER);
  EXPECT_EQ(pixel_at_world(250, 250), BORDER);
  EXPECT_EQ(pixel_at_world(200, 300), 1);
  EXPECT_EQ(pixel_at_world(550, 100), BORDER);
}

TEST_F(MapDrawing, NoBorderAndNoPlacesDrawNothing) {
  net.install();
  unit_view(0, 500, 636, 484);
  menu_choice = 7;
  draw_map();
  // Only the scale bar and its label are on the map.
  EXPECT_EQ(count_pixels_not(BACKGROUND, 0, cell_height, 639, 479 - 14), 0);
}

// Labels: characters 7 to 18 of the name, on the row above the place, in
// colour 21 for the place list and 32 for added places.
TEST_F(MapDrawing, PlaceNamesOfListAndAddedPlaces) {
  net.place("G\xf6teborg Central", 100, 300);
  net.place("Added place", 300, 200);
  net.install(1);
  unit_view(0, 500, 636, 484);
  menu_choice = 7;
  draw_map();
  int16_t sx, sy;
  world_to_screen(100, 300, &sx, &sy);
  EXPECT_TRUE(text_at(sx, static_cast<int16_t>(sy - 8), "G\xf6teborg Cen", NAMES, BACKGROUND));
  // "tral" is beyond the twelve characters.
  EXPECT_EQ(count_pixels_not(BACKGROUND, static_cast<int16_t>(sx + 96), static_cast<int16_t>(sy - 8),
                             static_cast<int16_t>(sx + 120), sy),
            0);
  // No point is marked at the position itself.
  EXPECT_EQ(gfx_get_pixel(sx, sy), BACKGROUND);
  world_to_screen(300, 200, &sx, &sy);
  EXPECT_TRUE(text_at(sx, static_cast<int16_t>(sy - 8), "Added place ", SCALE, BACKGROUND));
}

// The filter keeps places up to one window beyond each edge (strictly).
// Drawn alone with the whole screen as clip region and a window of 50 x 50
// world units at one unit per pixel, so that the labels of places just
// inside the left and bottom bounds reach into the screen.
TEST_F(MapDrawing, PlaceFilterOneWindowBeyondEachEdge) {
  struct {
    const char* what;
    uint16_t x, y;
    bool drawn;
  } cases[] = {
      {"inside", 220, 230, true},
      {"half a window right", 275, 230, true},
      {"just inside right", 299, 230, true},
      {"on the right bound", 300, 230, false},
      {"one and a half windows right", 325, 230, false},
      {"just inside left", 151, 230, true},
      {"on the left bound", 150, 230, false},
      {"just inside bottom", 220, 151, true},
      {"on the bottom bound", 220, 150, false},
      {"one and a half windows below", 220, 125, false},
  };
  for (auto& c : cases) {
    tiny_network one;
    one.place("ABCDEFGHIJKL", c.x, c.y);
    one.install();
    view_x_min = 200;
    view_x_max = 250;
    view_y_min = 200;
    view_y_max = 250;
    scale_x = scale_y = 10000;
    gfx_set_clip_region(0, 0, 639, 479);
    gfx_clear_screen();
    draw_place_names();
    EXPECT_EQ(count_pixels_not(BACKGROUND) > 0, c.drawn) << c.what;
    int16_t sx, sy;
    world_to_screen(c.x, c.y, &sx, &sy);
    if (c.drawn) {
      EXPECT_TRUE(text_at(sx, static_cast<int16_t>(sy - 8), "ABCDEFGHIJKL", NAMES, BACKGROUND)) << c.what;
    }
  }
}
