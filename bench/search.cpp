// One-to-all search: the planner's search against its standard peers on the
// same graph and arc costs, for pure distance (0 % time) and pure time
// (100 % time), on two networks:
//  - grid: the largest road-like network the files hold (a perturbed grid of
//    32761 nodes and 65535 links with mixed road kinds and one-way links);
//  - real: the roads of the sample's OpenStreetMap export of Gothenburg
//    (every road kind), imported by quorvel-import; run scripts/sample once
//    to fetch it. QUORVEL_BENCH_NETWORK (a parameter file) replaces it.
// The peers: a lazy binary-heap Dijkstra on a CSR array with one packed
// 64-bit key (cost << 32 | node), the same with std::pair entries, and Boost
// Graph's dijkstra_shortest_paths on compressed_sparse_row_graph and on
// adjacency_list. Before timing, every peer's cost of every node is checked
// against the planner's work records from every start.
//
// The contenders are interleaved: each round runs every contender from all
// 32 starts, in an order that rotates from round to round, so that drift of
// the machine moves all of them alike. Printed per contender: the median and
// the min-max over the rounds of the time per settled node, and the median
// and min-max of the planner's time over the peer's within the same round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "bench_network.h"
#include "route/route.h"
#include "state/command.h"
#include "support.h"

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
    uint32_t w = by_time ? static_cast<uint32_t>(l.length) * 50 / speed : l.length;
    if (cls == 0 || cls == 1 || cls == 6 || cls == 7)
      arcs.push_back({l.first_node - 1u, l.second_node - 1u, w});
    if (cls == 1 || cls == 2 || cls == 7 || cls == 8)
      arcs.push_back({l.second_node - 1u, l.first_node - 1u, w});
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

// A lazy binary-heap Dijkstra on the CSR graph, its entries one 64-bit key:
// the cost in the high half, the node in the low half.
void packed_heap_dijkstra(const csr& g, uint32_t start, std::vector<uint32_t>& dist,
                          std::vector<uint64_t>& heap) {
  std::fill(dist.begin(), dist.end(), UINT32_MAX);
  heap.clear();
  dist[start] = 0;
  heap.push_back(start);
  const auto later = std::greater<uint64_t>();
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const uint64_t key = heap.back();
    heap.pop_back();
    const uint32_t d = static_cast<uint32_t>(key >> 32), n = static_cast<uint32_t>(key);
    if (d != dist[n]) continue;
    for (uint32_t e = g.offset[n]; e < g.offset[n + 1]; e++) {
      const uint32_t nd = d + g.weight[e], to = g.to[e];
      if (nd < dist[to]) {
        dist[to] = nd;
        heap.push_back(static_cast<uint64_t>(nd) << 32 | to);
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
}

// The same with std::pair entries in a std::priority_queue.
void pair_heap_dijkstra(const csr& g, uint32_t start, std::vector<uint32_t>& dist) {
  std::fill(dist.begin(), dist.end(), UINT32_MAX);
  using item = std::pair<uint32_t, uint32_t>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
  dist[start] = 0;
  heap.push({0, start});
  while (!heap.empty()) {
    auto [d, n] = heap.top();
    heap.pop();
    if (d != dist[n]) continue;
    for (uint32_t e = g.offset[n]; e < g.offset[n + 1]; e++) {
      uint32_t nd = d + g.weight[e];
      if (nd < dist[g.to[e]]) {
        dist[g.to[e]] = nd;
        heap.push({nd, g.to[e]});
      }
    }
  }
}

using list_graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint32_t>>;
struct csr_edge {
  uint32_t weight;
};
using csr_graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, csr_edge>;

template <typename Graph, typename WeightMap>
void boost_dijkstra(const Graph& g, WeightMap weights, uint32_t start, std::vector<uint32_t>& dist,
                    std::vector<typename boost::graph_traits<Graph>::vertex_descriptor>& pred) {
  auto index = boost::get(boost::vertex_index, g);
  boost::dijkstra_shortest_paths(
      g, start,
      boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), index))
          .distance_map(boost::make_iterator_property_map(dist.begin(), index))
          .weight_map(weights));
}

// The network of a benchmark, loaded by the planner's own loader.
void unload() {
  if (pointer_segment) free_work_arrays();
}
const char* load_grid() {
  unload();
  return load_bench_network();
}

const char* load_real() {
  unload();
  if (std::getenv("QUORVEL_BENCH_NETWORK")) return load_bench_network();
  static const std::string qvl = all_roads_network("bench_search_real");
  if (qvl.empty()) return nullptr;
  read_network_parameters(qvl);
  load_network();
  return "Gothenburg, all roads";
}

struct contender {
  const char* name;
  std::function<void(uint16_t start)> run;
  std::vector<double> ns;  // per round: nanoseconds per settled node
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void compare_searches(benchmark::State& state, const char* (*load)(), bool by_time) {
  const char* name = load();
  if (!name) {
    state.SkipWithError("no real-shaped network: run scripts/sample first, or set QUORVEL_BENCH_NETWORK");
    return;
  }
  menu_choice = 0;
  time_percentage = by_time ? 100 : 0;
  distance_percentage = 100 - time_percentage;
  const uint32_t nodes = node_count;
  std::vector<uint16_t> starts;
  for (uint32_t k = 0; k < 32; k++) starts.push_back(static_cast<uint16_t>(1 + k * (nodes - 1) / 31));

  std::vector<arc> arcs = planner_arcs(by_time);
  const csr g = make_csr(arcs, nodes);
  list_graph lg(nodes);
  for (const arc& a : arcs) boost::add_edge(a.from, a.to, a.weight, lg);
  std::sort(arcs.begin(), arcs.end(), [](const arc& a, const arc& b) { return a.from < b.from; });
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<csr_edge> props;
  for (const arc& a : arcs) {
    edges.push_back({a.from, a.to});
    props.push_back({a.weight});
  }
  const csr_graph cg(boost::edges_are_sorted, edges.begin(), edges.end(), props.begin(), nodes);

  std::vector<uint32_t> dist(nodes);
  std::vector<uint64_t> heap;
  heap.reserve(4 * nodes);
  std::vector<boost::graph_traits<csr_graph>::vertex_descriptor> cpred(nodes);
  std::vector<boost::graph_traits<list_graph>::vertex_descriptor> lpred(nodes);
  std::vector<contender> contenders = {
      {"planner",
       [](uint16_t s) {
         search_start = s;
         shortest_path_search();
       },
       {}},
      {"packed-key heap", [&](uint16_t s) { packed_heap_dijkstra(g, s - 1u, dist, heap); }, {}},
      {"pair heap", [&](uint16_t s) { pair_heap_dijkstra(g, s - 1u, dist); }, {}},
      {"Boost CSR",
       [&](uint16_t s) { boost_dijkstra(cg, boost::get(&csr_edge::weight, cg), s - 1u, dist, cpred); },
       {}},
      {"Boost adjacency_list",
       [&](uint16_t s) { boost_dijkstra(lg, boost::get(boost::edge_weight, lg), s - 1u, dist, lpred); },
       {}},
  };

  // Every peer gives the planner's cost of every node, from every start.
  uint64_t settled = 0;
  for (uint16_t s : starts) {
    contenders[0].run(s);
    std::vector<uint32_t> expected(nodes);
    for (uint32_t n = 0; n < nodes; n++) {
      const work_record& w = pointer_kortste[n];
      settled += w.status == STATUS_SETTLED;
      expected[n] = w.status != STATUS_SETTLED ? UINT32_MAX : by_time ? w.time : w.distance;
    }
    for (size_t c = 1; c < contenders.size(); c++) {
      contenders[c].run(s);
      for (uint32_t n = 0; n < nodes; n++) {
        if (dist[n] != expected[n]) {
          state.SkipWithError((std::string(contenders[c].name) + " differs from the planner").c_str());
          return;
        }
      }
    }
  }

  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int round = 0; round < rounds; round++) {
      for (size_t k = 0; k < contenders.size(); k++) {
        contender& c = contenders[(k + round) % contenders.size()];
        auto begin = std::chrono::steady_clock::now();
        for (uint16_t s : starts) c.run(s);
        auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(dist.data());
        benchmark::ClobberMemory();
        c.ns.push_back(std::chrono::duration<double, std::nano>(end - begin).count() /
                       static_cast<double>(settled));
      }
    }
  }

  std::printf(
      "\n%s, %s, %u nodes, %u links, %zu starts, %d rounds (ns per settled node; planner / peer in the same "
      "round)\n",
      name, by_time ? "time 100 %" : "distance 100 %", nodes, static_cast<unsigned>(link_count),
      starts.size(), rounds);
  const std::vector<double>& mine = contenders[0].ns;
  for (contender& c : contenders) {
    std::vector<double> ratio;
    for (size_t r = 0; r < mine.size(); r++) ratio.push_back(mine[r] / c.ns[r]);
    std::printf("  %-22s %7.1f ns (%6.1f - %6.1f)", c.name, median(c.ns),
                *std::min_element(c.ns.begin(), c.ns.end()), *std::max_element(c.ns.begin(), c.ns.end()));
    if (&c != &contenders[0])
      std::printf("   planner %.2fx (%.2f - %.2f)", median(ratio),
                  *std::min_element(ratio.begin(), ratio.end()),
                  *std::max_element(ratio.begin(), ratio.end()));
    std::printf("\n");
    std::string key = c.name;
    std::replace(key.begin(), key.end(), ' ', '_');
    state.counters[key + "_ns"] = median(c.ns);
    if (&c != &contenders[0]) state.counters["vs_" + key] = median(ratio);
  }
  std::fflush(stdout);
  state.counters["table_slots"] = table_slots;
  state.SetLabel(name);
}

void BM_search_grid(benchmark::State& state) { compare_searches(state, load_grid, state.range(1)); }
void BM_search_real(benchmark::State& state) { compare_searches(state, load_real, state.range(1)); }
}  // namespace

// Arguments: rounds, then 0 = pure distance, 1 = pure time.
BENCHMARK(BM_search_grid)->Args({9, 0})->Args({9, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_real)->Args({9, 0})->Args({9, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
