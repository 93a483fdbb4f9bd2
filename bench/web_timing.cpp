// The search and the map drawing timed the same way in the native build and
// in the web build (WebAssembly under Node), for bench/web_speed. Google
// Benchmark is not built for the web, so this is a small harness of its own
// with bench_search's and bench_draw_map's cases: the planner's
// shortest_path_search from 32 starts spread over the nodes, at 0 % and 100 %
// time, and draw_map on the headless 640 x 480 screen in the full view
// (Clear), zoomed in 256 times beside the network and 16 times in its
// middle. Each network is a parameter file, loaded by the planner's loader.
//
//   bench_web_timing ROUNDS PARAMETER_FILE...
//
// Prints one line per network and case: its name, the median and the least
// of ROUNDS times in microseconds (of all 32 searches, or of one drawing), and a checksum of what the case
// computed (the settled costs, the framebuffer), which must be the same in both builds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_views.h"
#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "route/route.h"
#include "state/command.h"
#include "state/parameters.h"
#include "state/screen.h"

namespace {

using clock_type = std::chrono::steady_clock;

uint32_t fnv(uint32_t hash, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const std::string& network, const char* name, const std::vector<double>& us, uint32_t checksum) {
  std::printf("%s %s %.1f %.1f %08x\n", network.c_str(), name, median(us),
              *std::min_element(us.begin(), us.end()), checksum);
}

// All 32 searches of one cost mix, `rounds` times.
void time_searches(const std::string& network, const char* name, int32_t time_percent, int rounds) {
  menu_choice = 0;
  time_percentage = time_percent;
  distance_percentage = 100 - time_percent;
  std::vector<uint16_t> starts;
  for (uint32_t k = 0; k < 32; k++) starts.push_back(static_cast<uint16_t>(1 + k * (node_count - 1u) / 31));
  uint32_t checksum = 2166136261u;
  for (uint16_t s : starts) {
    search_start = s;
    shortest_path_search();
    for (uint32_t n = 0; n < node_count; n++) {
      const work_record& w = pointer_kortste[n];
      const uint32_t cost = w.status != STATUS_SETTLED ? UINT32_MAX : time_percent ? w.time : w.distance;
      checksum = fnv(checksum, reinterpret_cast<const uint8_t*>(&cost), sizeof cost);
    }
  }
  std::vector<double> us;
  for (int r = 0; r < rounds; r++) {
    const auto begin = clock_type::now();
    for (uint16_t s : starts) {
      search_start = s;
      shortest_path_search();
    }
    us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - begin).count());
  }
  report(network, name, us, checksum);
}

// draw_map from `window`, `rounds` times draws_per_round drawings (the
// short ones would be lost in the clock's own cost); menu_choice 1 refits the
// view as a redraw after Shrink does, 2 keeps it.
constexpr int draws_per_round = 20;
void time_drawing(const std::string& network, const char* name, void (*window)(), int16_t choice,
                  int rounds) {
  menu_choice = choice;
  window();
  draw_map();
  const uint32_t checksum = fnv(2166136261u, gfx_framebuffer(),
                                static_cast<size_t>(gfx_width()) * static_cast<size_t>(gfx_height()));
  std::vector<double> us;
  for (int r = 0; r < rounds; r++) {
    const auto begin = clock_type::now();
    for (int k = 0; k < draws_per_round; k++) {
      window();
      draw_map();
    }
    us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - begin).count() /
                 draws_per_round);
  }
  report(network, name, us, checksum);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 3 ? std::atoi(argv[1]) : 0;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: bench_web_timing ROUNDS PARAMETER_FILE...\n");
    return 2;
  }
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  for (int a = 2; a < argc; a++) {
    if (pointer_segment) free_work_arrays();
    read_network_parameters(argv[a]);
    load_network();
    // The map of links alone, as bench_draw_map draws it.
    place_count = 0;
    added_place_count = 0;
    border_count = 0;
    std::string network = argv[a];
    network = network.substr(network.find_last_of('/') + 1);
    time_searches(network, "search_distance", 0, rounds);
    time_searches(network, "search_time", 100, rounds);
    time_drawing(network, "draw_full", bench_full_window, 1, rounds);
    time_drawing(network, "draw_empty_zoom", bench_empty_window, 2, rounds);
    time_drawing(network, "draw_middle_zoom", bench_middle_window, 2, rounds);
  }
  return 0;
}
