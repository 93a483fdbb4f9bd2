// The map drawing of the largest network the planner holds (65535 links on
// 32761 nodes) at 640 x 480, in the full view and zoomed in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "frame/frame.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "ui/ui.h"

namespace {

std::vector<coord_record> coords;
std::vector<link_record> links;
std::vector<uint8_t> types;
std::vector<place_entry> places;

// A jittered 181 x 181 grid over the whole 16-bit world, numbered column by
// column so that x never decreases; links to the right and upper neighbours
// and enough diagonals to reach 65535 links. Road types of all kinds and
// classes, a few of them blocked.
void build_network() {
  if (!coords.empty()) return;
  const int side = 181;
  const int spacing = 360;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> jitter(-120, 120);
  coords.resize(side * side);
  auto id = [&](int col, int row) { return (uint16_t)(col * side + row + 1); };
  for (int col = 0; col < side; ++col)
    for (int row = 0; row < side; ++row) {
      int x = 200 + col * spacing + (col > 0 ? jitter(rng) % 100 : 0);
      int y = 200 + row * spacing + jitter(rng);
      coords[id(col, row) - 1] = {(uint16_t)x, (uint16_t)y};
    }
  auto add = [&](uint16_t a, uint16_t b) {
    if (links.size() >= 65535) return;
    links.push_back({a > b ? a : b, a > b ? b : a, 36, 0});
    uint8_t kind = (uint8_t)(rng() % 16 + 1);
    uint8_t cls = (uint8_t)(rng() % 3);
    if (rng() % 200 == 0) cls += 3;
    types.push_back((uint8_t)(kind + 16 * cls));
  };
  for (int col = 0; col < side; ++col)
    for (int row = 0; row < side; ++row) {
      if (col + 1 < side) add(id(col, row), id(col + 1, row));
      if (row + 1 < side) add(id(col, row), id(col, row + 1));
    }
  for (int col = 0; col + 1 < side && links.size() < 65535; ++col)
    for (int row = 0; row + 1 < side && links.size() < 65535; ++row) add(id(col, row), id(col + 1, row + 1));
  links.push_back({0, 0, 0, 0});

  places.resize(201);
  for (size_t i = 0; i < places.size(); ++i) {
    std::memset(places[i].name, ' ', 26);
    std::memcpy(places[i].name + 6, "Place name  ", 12);
    places[i].x = (uint16_t)(rng() % 65000);
    places[i].y = (uint16_t)(rng() % 65000);
  }

  pointer_coord = coords.data();
  pointer_segment = links.data();
  pointer_weg_type = types.data();
  link_count = (uint16_t)types.size();
  node_count = (uint16_t)coords.size();
  pointer_plaats = places.data();
  place_count = 200;
  added_place_count = 0;
  border_count = 0;
  for (int k = 1; k <= 40; ++k) colour_table[k] = (uint16_t)(k % 15 + 1);
  colour_table[17] = 0;
}

void vga_screen() {
  gfx_set_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  cell_width = 8;
  cell_height = 16;
  map_right = (int16_t)(video_config.x_pixels - cell_width / 2);
  map_bottom = (int16_t)(video_config.y_pixels - cell_height / 2);
  aspect_factor = 1.0;
}

// The window of Clear: the whole network, raised for the menu bar.
void full_window() {
  view_x_min = 0;
  view_y_min = 0;
  view_x_max = 65535;
  view_y_max = 65535 + 65535 * cell_height / video_config.y_pixels;
}

void BM_DrawMapFullView(benchmark::State& state) {
  build_network();
  vga_screen();
  menu_choice = 1;  // refits like a redraw after Shrink
  for (auto _ : state) {
    full_window();
    draw_map();
    benchmark::DoNotOptimize(gfx_framebuffer()[1000]);
  }
  state.counters["links"] = link_count;
}
BENCHMARK(BM_DrawMapFullView)->Unit(benchmark::kMillisecond);

// One sixteenth of the width and height, in the middle of the network.
void BM_DrawMapZoomedIn(benchmark::State& state) {
  build_network();
  vga_screen();
  menu_choice = 2;
  for (auto _ : state) {
    view_x_min = 30720;
    view_x_max = 34816;
    view_y_min = 30720;
    view_y_max = 34816;
    draw_map();
    benchmark::DoNotOptimize(gfx_framebuffer()[1000]);
  }
}
BENCHMARK(BM_DrawMapZoomedIn)->Unit(benchmark::kMillisecond);

// The links alone, without clearing the screen and the labels.
void BM_DrawLinksFullView(benchmark::State& state) {
  build_network();
  vga_screen();
  menu_choice = 1;
  full_window();
  fit_view();
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  for (auto _ : state) {
    draw_links();
    benchmark::DoNotOptimize(gfx_framebuffer()[1000]);
  }
}
BENCHMARK(BM_DrawLinksFullView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
