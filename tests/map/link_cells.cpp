// The drawing of a loaded network, which zoomed views draw from the grid of
// link cells, against the same network's arrays copied into memory, which
// are drawn link by link: the pictures and the colour left set are the same
// for views anywhere, of any size, partly or wholly outside the network.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/graphics.h"
#include "state/command.h"
#include "state/screen.h"
#include "support.h"

namespace {

struct picture {
  std::vector<uint8_t> pixels;
  int16_t colour;
};

picture draw_links_in(int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max) {
  gfx_set_colour(0);
  gfx_set_clip_region(0, 0, 639, 479);
  gfx_rectangle(true, 0, 0, 639, 479);
  view_x_min = x_min;
  view_y_min = y_min;
  view_x_max = x_max;
  view_y_max = y_max;
  fit_view();
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  draw_links();
  return picture{framebuffer_copy(), gfx_get_colour()};
}

TEST(LinkCells, ZoomedViewsDrawAsEveryLinkDrawn) {
  network_description net = road_like_network(5, 120, 90, 200);
  // A few long links across the network, and marked and blocked links.
  net.link(1, static_cast<uint16_t>(net.nodes.size()), 6000, 3);
  net.link(2, static_cast<uint16_t>(net.nodes.size() / 2), 4000, 5, one_way);
  std::string dir = make_test_dir();
  load_test_network(dir, net);
  for (uint32_t i = 0; i < link_count; i += 7)
    pointer_weg_type[i] = static_cast<uint8_t>(pointer_weg_type[i] + 48);
  for (uint32_t i = 3; i < link_count; i += 11)
    pointer_weg_type[i] = static_cast<uint8_t>(pointer_weg_type[i] + 96);
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  aspect_factor = 1.0;
  menu_choice = 2;

  // The same network in copies of its arrays: no cells, every link drawn.
  std::vector<link_record> links(pointer_segment, pointer_segment + link_count + 1);
  std::vector<coord_record> coords(pointer_coord, pointer_coord + node_count);
  std::vector<uint8_t> types(pointer_weg_type, pointer_weg_type + link_count);
  link_record* const loaded_links = pointer_segment;
  coord_record* const loaded_coords = pointer_coord;
  uint8_t* const loaded_types = pointer_weg_type;

  const int64_t w = map_x_max - map_x_min, h = map_y_max - map_y_min;
  struct view {
    int64_t x_min, y_min, x_max, y_max;
  };
  std::vector<view> views = {
      {map_x_min - w / 100 - 50, map_y_min + h / 2, map_x_min - 50,
       map_y_min + h / 2 + h / 100},  // beside it
      {map_x_min + w / 2, map_y_min + h / 2, map_x_min + w / 2 + w / 16, map_y_min + h / 2 + h / 16},
      {map_x_min - w / 32, map_y_min - h / 32, map_x_min + w / 32, map_y_min + h / 32},  // a corner
      {map_x_max - 300, map_y_max - 300, map_x_max + 300, map_y_max + 300},
      {map_x_min + 1000, map_y_min + 1000, map_x_min + 1003, map_y_min + 1002},  // deep zoom
      {-2000000000, 10, -1999990000, 10000},                                     // far outside
      {map_x_min, map_y_min, map_x_max, map_y_max},                              // the whole network
  };
  std::mt19937 rng(9);
  for (int k = 0; k < 40; ++k) {
    int64_t size = 2 + static_cast<int64_t>(rng() % static_cast<uint32_t>(w / 8));
    int64_t x = map_x_min - w / 10 + static_cast<int64_t>(rng() % static_cast<uint32_t>(w + w / 5));
    int64_t y = map_y_min - h / 10 + static_cast<int64_t>(rng() % static_cast<uint32_t>(h + h / 5));
    views.push_back({x, y, x + size, y + size * 3 / 4 + 1});
  }
  for (const view& v : views) {
    pointer_segment = loaded_links;
    pointer_coord = loaded_coords;
    pointer_weg_type = loaded_types;
    picture cells = draw_links_in(static_cast<int32_t>(v.x_min), static_cast<int32_t>(v.y_min),
                                  static_cast<int32_t>(v.x_max), static_cast<int32_t>(v.y_max));
    pointer_segment = links.data();
    pointer_coord = coords.data();
    pointer_weg_type = types.data();
    picture every = draw_links_in(static_cast<int32_t>(v.x_min), static_cast<int32_t>(v.y_min),
                                  static_cast<int32_t>(v.x_max), static_cast<int32_t>(v.y_max));
    ASSERT_EQ(cells.pixels, every.pixels)
        << "view " << v.x_min << " " << v.y_min << " " << v.x_max << " " << v.y_max;
    ASSERT_EQ(cells.colour, every.colour);
  }
  pointer_segment = loaded_links;
  pointer_coord = loaded_coords;
  pointer_weg_type = loaded_types;
  unload_test_network();
}

}  // namespace
