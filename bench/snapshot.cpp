// Writing a PNG snapshot of a dense map: the largest network the files hold
// (65535 links) drawn in the full view on the headless 640 x 480 screen,
// then written by the planner's snapshot writer into a temporary file.
#include "platform/snapshot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_network.h"
#include "map/map.h"
#include "state/command.h"

namespace {
void BM_snapshot_dense_map(benchmark::State& state) {
  prepare_bench_map_screen();
  bench_full_window();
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
