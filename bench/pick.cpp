// Nearest-node picking runs on every poll of the pointer: the binary search
// and the pruned sweeps against a scan of every node, on networks of random
// nodes up to the largest node count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "route/memory_network.h"
#include "route/route.h"

namespace {

// Keeps one network in static storage and rebuilds it only when the count changes, so repeated
// calls cost nothing. The fixed seed gives both benchmarks the same nodes for a given count.
memory_network& network_of(size_t count) {
  static memory_network net;
  static size_t installed = 0;
  if (installed != count) {
    std::mt19937 rng(7);
    // The upper bound must stay within 65535, or the casts to uint16_t would wrap.
    std::uniform_int_distribution<int> coord(0, 60000);
    std::vector<coord_record> nodes(count);
    for (coord_record& c : nodes) c = {static_cast<uint16_t>(coord(rng)), static_cast<uint16_t>(coord(rng))};
    std::sort(nodes.begin(), nodes.end(),
              [](const coord_record& a, const coord_record& b) { return a.x < b.x; });
    net.install(nodes);
    installed = count;
  }
  return net;
}

void BM_FindNearestNode(benchmark::State& state) {
  network_of(static_cast<size_t>(state.range(0)));
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> p(0, 60000);
  for (auto _ : state) {
    // The pointer position is passed through globals, so both must be set before the call; the
    // draws are timed here and in the scan alike.
    pointer_world_x = p(rng);
    pointer_world_y = p(rng);
    find_nearest_node();
    benchmark::DoNotOptimize(picked_node);
  }
}
BENCHMARK(BM_FindNearestNode)->Arg(100)->Arg(4000)->Arg(32767);

void BM_ScanEveryNode(benchmark::State& state) {
  memory_network& net = network_of(static_cast<size_t>(state.range(0)));
  // Same seed and draw order as in BM_FindNearestNode, so both start on the same positions.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> p(0, 60000);
  for (auto _ : state) {
    const double px = p(rng), py = p(rng);
    double best = 1e18;
    size_t at = 0;
    for (size_t i = 0; i < net.coords.size(); ++i) {
      const double dx = px - net.coords[i].x, dy = py - net.coords[i].y;
      // Distances are cut to whole units: offsets (3, 4) and (4, 4) both give 5, and the strict
      // comparison then keeps the lower index.
      const double d = std::trunc(std::sqrt(dx * dx + dy * dy));
      if (d < best) {
        best = d;
        at = i;
      }
    }
    benchmark::DoNotOptimize(at);
  }
}
BENCHMARK(BM_ScanEveryNode)->Arg(100)->Arg(4000)->Arg(32767);

}  // namespace

BENCHMARK_MAIN();
