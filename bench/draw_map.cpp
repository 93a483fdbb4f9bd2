// The map drawing of the largest network the files hold (65535 links on
// 32761 nodes, loaded by the planner's loader) on the headless 640 x 480
// screen, against a plain renderer written here: every link clipped in world
// coordinates (Cohen-Sutherland), its ends turned into pixels by the view's
// divisions and drawn by Bresenham into a byte framebuffer, after clearing
// it. Both are timed in the full view (Clear), zoomed in 256 times on a
// window with no link in it (beside the network) and zoomed in 16 times in
// the middle of the network.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_network.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "state/command.h"
#include "state/screen.h"

namespace {

// The plain renderer.
struct plain_screen {
  int width = 640, height = 480;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  int64_t x_min, y_min, x_max, y_max, sx, sy;  // the view and its scales (world units per 10000 pixels)
  int clip_left = 0, clip_top = 16, clip_right = 636, clip_bottom = 472;
};

int outcode(const plain_screen& s, int64_t x, int64_t y) {
  return (x < s.x_min) | (x > s.x_max) << 1 | (y < s.y_min) << 2 | (y > s.y_max) << 3;
}

void plain_line(plain_screen& s, int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? 1 : -1, error = dx + dy;
  for (;;) {
    if (x0 >= s.clip_left && x0 <= s.clip_right && y0 >= s.clip_top && y0 <= s.clip_bottom)
      s.pixels[y0 * s.width + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
}

void plain_draw(plain_screen& s) {
  std::memset(s.pixels.data(), colour_table[17], s.pixels.size());
  s.x_min = view_x_min;
  s.x_max = view_x_max;
  s.y_min = view_y_min;
  s.y_max = view_y_max;
  s.sx = scale_x;
  s.sy = scale_y;
  for (uint32_t i = 0; i < link_count; i++) {
    const coord_record a = pointer_coord[pointer_segment[i].first_node - 1];
    const coord_record b = pointer_coord[pointer_segment[i].second_node - 1];
    int64_t x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    int c0 = outcode(s, x0, y0), c1 = outcode(s, x1, y1);
    bool visible = false;
    for (;;) {
      if (!(c0 | c1)) {
        visible = true;
        break;
      }
      if (c0 & c1) break;
      int c = c0 ? c0 : c1;
      int64_t x, y;
      if (c & 8) {
        x = x0 + (x1 - x0) * (s.y_max - y0) / (y1 - y0);
        y = s.y_max;
      } else if (c & 4) {
        x = x0 + (x1 - x0) * (s.y_min - y0) / (y1 - y0);
        y = s.y_min;
      } else if (c & 2) {
        y = y0 + (y1 - y0) * (s.x_max - x0) / (x1 - x0);
        x = s.x_max;
      } else {
        y = y0 + (y1 - y0) * (s.x_min - x0) / (x1 - x0);
        x = s.x_min;
      }
      if (c == c0) {
        x0 = x, y0 = y, c0 = outcode(s, x0, y0);
      } else {
        x1 = x, y1 = y, c1 = outcode(s, x1, y1);
      }
    }
    if (!visible) continue;
    uint8_t t = pointer_weg_type[i];
    int cls = road_class(t);
    uint8_t colour = static_cast<uint8_t>(cls <= 2 ? colour_table[road_kind(t)] : colour_table[22]);
    plain_line(s, static_cast<int>((x0 - s.x_min) * 10000 / s.sx),
               static_cast<int>((s.y_max - y0) * 10000 / s.sy),
               static_cast<int>((x1 - s.x_min) * 10000 / s.sx),
               static_cast<int>((s.y_max - y1) * 10000 / s.sy), colour);
  }
}

// menu_choice 1 refits the view as a redraw after Shrink does; 2 keeps it.
// The planner draws the whole map from the window each time; the plain
// renderer draws the links of the view the planner fitted to the window.
void time_planner(benchmark::State& state, void (*window)(), int16_t choice) {
  prepare_bench_map_screen();
  menu_choice = choice;
  for (auto _ : state) {
    window();
    draw_map();
    benchmark::DoNotOptimize(gfx_framebuffer()[1000]);
  }
}

void time_plain(benchmark::State& state, void (*window)(), int16_t choice) {
  prepare_bench_map_screen();
  menu_choice = choice;
  window();
  fit_view();
  plain_screen s;
  for (auto _ : state) {
    plain_draw(s);
    benchmark::DoNotOptimize(s.pixels[1000]);
  }
}

void BM_planner_full(benchmark::State& state) {
  time_planner(state, bench_full_window, 1);
  state.counters["links"] = link_count;
}

void BM_planner_links_full(benchmark::State& state) {
  prepare_bench_map_screen();
  menu_choice = 1;
  bench_full_window();
  fit_view();
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  for (auto _ : state) {
    draw_links();
    benchmark::DoNotOptimize(gfx_framebuffer()[1000]);
  }
}

void BM_plain_full(benchmark::State& state) { time_plain(state, bench_full_window, 1); }
void BM_planner_empty_zoom(benchmark::State& state) { time_planner(state, bench_empty_window, 2); }
void BM_plain_empty_zoom(benchmark::State& state) { time_plain(state, bench_empty_window, 2); }
void BM_planner_middle_zoom(benchmark::State& state) { time_planner(state, bench_middle_window, 2); }
void BM_plain_middle_zoom(benchmark::State& state) { time_plain(state, bench_middle_window, 2); }

}  // namespace

BENCHMARK(BM_planner_full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_planner_links_full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plain_full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_planner_empty_zoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plain_empty_zoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_planner_middle_zoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plain_middle_zoom)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
