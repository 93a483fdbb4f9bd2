// Writing a PNG snapshot of a dense map: the largest network the files hold
// (65535 links) drawn in the full view on the headless 640 x 480 screen,
// then written by the planner's snapshot writer into a temporary file.
#include "platform/snapshot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_network.h"
#include "frame/frame.h"
#include "in_process.h"
#include "map/map.h"
#include "platform/graphics.h"
#include "ui/ui.h"

namespace {
void BM_snapshot_dense_map(benchmark::State& state) {
  load_bench_network();
  place_count = added_place_count = 0;
  border_count = 0;
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  aspect_factor = 1.0;
  // The window of Clear: the whole network, raised for the menu bar.
  view_x_min = map_x_min;
  view_y_min = map_y_min;
  view_x_max = map_x_max;
  view_y_max = map_y_max + (map_y_max - map_y_min) * cell_height / video_config.y_pixels;
  menu_choice = 0;
  draw_map();
  const std::string path = std::getenv("QUORVEL_BENCH_SNAPSHOT")
                               ? std::getenv("QUORVEL_BENCH_SNAPSHOT")
                               : maximal_network_directory() + "/snapshot.png";
  for (auto _ : state) {
    if (!platform_snapshot_png(path)) {
      state.SkipWithError("the snapshot was not written");
      break;
    }
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
}  // namespace

BENCHMARK(BM_snapshot_dense_map)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
