// matrix: the cost of a source against one search from it, and the matrix
// on one thread against eight and against every core, for 100 x 100 and
// 1000 x 1000 places on the sample (scripts/sample) and on every road of
// the sample's export (imported as bench_search does); and the snapping
// of 100 000 positions (longitude and latitude) to their nearest nodes on
// the sample, through the query's own spatial index.
//
// Printed: the cores, per network and size the time of the matrix on 1, 8
// and all threads, the time per source on one thread over that of one
// search, and the speed-up of 8 threads over 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_network.h"
#include "query.h"
#include "route/route.h"
#include "state/command.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

const std::string sample_qvl = std::string(QUORVEL_SOURCE_DIR) + "/build/sample/gothenburg.qvl";

// The best of three runs of `run` in seconds.
template <typename F>
double best_of_three(F run) {
  double best = 1e30;
  for (int i = 0; i < 3; i++) {
    const auto start = clock_type::now();
    run();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

void matrix_on(benchmark::State& state, const std::string& qvl, const char* name) {
  if (qvl.empty() || !std::filesystem::exists(qvl)) {
    state.SkipWithError("no network: run scripts/sample first");
    return;
  }
  if (pointer_segment) free_work_arrays();
  read_network_parameters(qvl);
  load_network();
  menu_choice = 0;
  const size_t size = static_cast<size_t>(state.range(0));
  std::mt19937 random(24);
  std::uniform_int_distribution<int> node(1, node_count);
  std::vector<uint16_t> places(size);
  for (uint16_t& p : places) p = static_cast<uint16_t>(node(random));

  // One search from each source on the planner's own thread and state.
  const double searches = best_of_three([&] {
    for (uint16_t p : places) {
      search_start = p;
      shortest_path_search();
    }
  });
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double one = 0, eight = 0, all = 0;
  for (auto _ : state) {
    one = best_of_three([&] { benchmark::DoNotOptimize(query_matrix_search(places, places, 1)); });
    eight = best_of_three([&] { benchmark::DoNotOptimize(query_matrix_search(places, places, 8)); });
    all = best_of_three([&] { benchmark::DoNotOptimize(query_matrix_search(places, places, cores)); });
  }
  const double per_source = one / static_cast<double>(size),
               per_search = searches / static_cast<double>(size);
  std::printf(
      "%s (%u nodes), %zu x %zu, %u cores: 1 thread %.1f ms, 8 threads %.1f ms, %u threads %.1f ms; "
      "per source %.1f us, one search %.1f us (%.3fx); 8 threads %.2fx faster than 1\n",
      name, static_cast<unsigned>(node_count), size, size, cores, one * 1e3, eight * 1e3, cores, all * 1e3,
      per_source * 1e6, per_search * 1e6, per_source / per_search, one / eight);
  state.counters["nodes"] = node_count;
  state.counters["cores"] = cores;
  state.counters["ms_1_thread"] = one * 1e3;
  state.counters["ms_8_threads"] = eight * 1e3;
  state.counters["ms_all_threads"] = all * 1e3;
  state.counters["source_over_search"] = per_source / per_search;
  state.counters["speedup_8"] = one / eight;
}

void BM_matrix_sample(benchmark::State& state) { matrix_on(state, sample_qvl, "sample"); }
void BM_matrix_all_roads(benchmark::State& state) {
  static const std::string qvl = all_roads_network("bench_matrix_all_roads");
  matrix_on(state, qvl, "Gothenburg, all roads");
}

// 100 000 positions within the sample's extent snapped to their nodes:
// longitude and latitude into the projection, then the grid.
void BM_snap_sample(benchmark::State& state) {
  if (!std::filesystem::exists(sample_qvl)) {
    state.SkipWithError("no sample network: run scripts/sample first");
    return;
  }
  static bool opened = false;
  if (!opened) {
    const std::string here = std::filesystem::current_path().string();
    query_open_network(sample_qvl);
    query_prepare();
    std::filesystem::current_path(here);
    opened = true;
  }
  // Positions up to some 300 m from random nodes.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> node(1, node_count);
  std::uniform_real_distribution<double> jitter(-0.004, 0.004);
  std::vector<std::pair<double, double>> at(100000);
  for (auto& p : at) {
    const query_xy lon_lat = query_geo_output(query_node_metres(static_cast<uint16_t>(node(random))));
    p = {lon_lat.x + jitter(random), lon_lat.y + jitter(random) / 2};
  }
  double seconds = 0;
  for (auto _ : state) {
    seconds = best_of_three([&] {
      for (const auto& [x, y] : at) benchmark::DoNotOptimize(query_nearest_nodes("bench", x, y, 1));
    });
  }
  std::printf("sample: %zu positions snapped in %.1f ms (%.2f us each)\n", at.size(), seconds * 1e3,
              seconds * 1e6 / static_cast<double>(at.size()));
  state.counters["ms_100000"] = seconds * 1e3;
}

}  // namespace

BENCHMARK(BM_snap_sample)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_matrix_sample)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_matrix_all_roads)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
