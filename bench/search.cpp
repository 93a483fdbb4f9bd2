// One-to-all search on a road network: the planner's search against a
// binary-heap Dijkstra and Boost Graph's dijkstra_shortest_paths on the same
// graph and arc costs (pure distance, and pure time).
#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdint>
#include <queue>
#include <vector>

#include "bench_network.h"
#include "route/route.h"
#include "ui/ui.h"

namespace {
struct arc {
  uint32_t from, to, weight;
};

// The arcs the planner's search follows, with the weight of the cost mix at
// 0 % time (length) or 100 % time (length * 50 / speed).
std::vector<arc> planner_arcs(bool by_time) {
  std::vector<arc> arcs;
  for (uint32_t i = 0; i < link_count; i++) {
    const link_record& l = pointer_segment[i];
    uint8_t t = pointer_weg_type[i];
    int cls = road_class(t);
    uint16_t speed = speed_table[road_kind(t)];
    if (speed == 0) continue;
    uint32_t w = by_time ? (uint32_t)l.length * 50 / speed : l.length;
    if (cls == 0 || cls == 1 || cls == 6 || cls == 7) arcs.push_back({l.first_node - 1u, l.second_node - 1u, w});
    if (cls == 1 || cls == 2 || cls == 7 || cls == 8) arcs.push_back({l.second_node - 1u, l.first_node - 1u, w});
  }
  return arcs;
}

struct csr {
  std::vector<uint32_t> offset, to, weight;
};
csr make_csr(const std::vector<arc>& arcs, uint32_t nodes) {
  csr g;
  g.offset.assign(nodes + 1, 0);
  for (const arc& a : arcs) g.offset[a.from + 1]++;
  for (uint32_t n = 0; n < nodes; n++) g.offset[n + 1] += g.offset[n];
  g.to.resize(arcs.size());
  g.weight.resize(arcs.size());
  std::vector<uint32_t> fill(g.offset.begin(), g.offset.end() - 1);
  for (const arc& a : arcs) {
    g.to[fill[a.from]] = a.to;
    g.weight[fill[a.from]++] = a.weight;
  }
  return g;
}

// A textbook binary-heap Dijkstra (lazy deletion) on the CSR graph.
uint32_t heap_dijkstra(const csr& g, uint32_t start, std::vector<uint32_t>& dist) {
  std::fill(dist.begin(), dist.end(), UINT32_MAX);
  using item = std::pair<uint32_t, uint32_t>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
  dist[start] = 0;
  heap.push({0, start});
  uint32_t settled = 0;
  while (!heap.empty()) {
    auto [d, n] = heap.top();
    heap.pop();
    if (d != dist[n]) continue;
    settled++;
    for (uint32_t e = g.offset[n]; e < g.offset[n + 1]; e++) {
      uint32_t nd = d + g.weight[e];
      if (nd < dist[g.to[e]]) {
        dist[g.to[e]] = nd;
        heap.push({nd, g.to[e]});
      }
    }
  }
  return settled;
}

using list_graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint32_t>>;
struct csr_edge {
  uint32_t weight;
};
using csr_graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, csr_edge>;

struct fixture {
  bool loaded = false;
  const char* name = nullptr;
  std::vector<uint16_t> starts;
  void load() {
    if (loaded) return;
    name = load_bench_network();
    menu_choice = 0;
    loaded = true;
    // Starts spread over the network: corners and middle of the node range.
    for (uint32_t k = 0; k < 8; k++) starts.push_back((uint16_t)(1 + (uint64_t)k * (node_count - 1) / 7));
  }
} network;

uint32_t planner_settled() {
  uint32_t count = 0;
  for (uint32_t n = 0; n < node_count; n++) count += pointer_kortste[n].status == STATUS_SETTLED;
  return count;
}

void set_mix(bool by_time) {
  time_percentage = by_time ? 100 : 0;
  distance_percentage = 100 - time_percentage;
}

void BM_planner(benchmark::State& state) {
  network.load();
  bool by_time = state.range(0);
  set_mix(by_time);
  uint64_t settled = 0;
  size_t k = 0;
  for (auto _ : state) {
    search_start = network.starts[k++ % network.starts.size()];
    shortest_path_search();
    benchmark::ClobberMemory();
    state.PauseTiming();
    settled += planner_settled();
    state.ResumeTiming();
  }
  state.counters["ns_per_settled_node"] =
      benchmark::Counter((double)settled, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["nodes"] = node_count;
  state.counters["table_slots"] = table_slots;
  state.SetLabel(network.name);
}

void BM_binary_heap(benchmark::State& state) {
  network.load();
  csr g = make_csr(planner_arcs(state.range(0)), node_count);
  std::vector<uint32_t> dist(node_count);
  uint64_t settled = 0;
  size_t k = 0;
  for (auto _ : state) {
    settled += heap_dijkstra(g, network.starts[k++ % network.starts.size()] - 1u, dist);
    benchmark::DoNotOptimize(dist.data());
  }
  state.counters["ns_per_settled_node"] =
      benchmark::Counter((double)settled, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times Boost's Dijkstra from the same starts as the planner's search, on a
// graph whose arc weights `weights` gives.
template <typename Graph, typename WeightMap>
void time_boost_dijkstra(benchmark::State& state, const Graph& g, WeightMap weights) {
  std::vector<uint32_t> dist(node_count);
  std::vector<typename boost::graph_traits<Graph>::vertex_descriptor> pred(node_count);
  uint64_t settled = 0;
  size_t k = 0;
  for (auto _ : state) {
    boost::dijkstra_shortest_paths(g, network.starts[k++ % network.starts.size()] - 1u,
                                   boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
                                       .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
                                       .weight_map(weights));
    benchmark::DoNotOptimize(dist.data());
    state.PauseTiming();
    for (uint32_t d : dist) settled += d != std::numeric_limits<uint32_t>::max();
    state.ResumeTiming();
  }
  state.counters["ns_per_settled_node"] =
      benchmark::Counter((double)settled, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_boost_adjacency_list(benchmark::State& state) {
  network.load();
  std::vector<arc> arcs = planner_arcs(state.range(0));
  list_graph g(node_count);
  for (const arc& a : arcs) boost::add_edge(a.from, a.to, a.weight, g);
  time_boost_dijkstra(state, g, boost::get(boost::edge_weight, g));
}

void BM_boost_csr(benchmark::State& state) {
  network.load();
  std::vector<arc> arcs = planner_arcs(state.range(0));
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<csr_edge> props;
  std::sort(arcs.begin(), arcs.end(), [](const arc& a, const arc& b) { return a.from < b.from; });
  for (const arc& a : arcs) {
    edges.push_back({a.from, a.to});
    props.push_back({a.weight});
  }
  csr_graph g(boost::edges_are_sorted, edges.begin(), edges.end(), props.begin(), node_count);
  time_boost_dijkstra(state, g, boost::get(&csr_edge::weight, g));
}
}  // namespace

// Argument: 0 = pure distance, 1 = pure time.
BENCHMARK(BM_planner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_binary_heap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_boost_adjacency_list)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_boost_csr)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
