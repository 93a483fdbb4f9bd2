// The fitting phase: the tolerance is raised and then the least important
// kinds are dropped until the network fits the planner's limits; the
// distance unit keeps every path below 65536 units; links too long for the
// LINKS file are cut.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "build/build.h"

namespace importer {

namespace {

// The nodes reached but not settled, least cost first and, between equal
// costs, the lower node number first; a node's cost can be lowered in place.
// Each item holds its cost, so that comparing needs no look-up; four
// children to a parent make fewer levels to sift through.
struct node_heap {
  struct item {
    double cost;
    uint32_t node;
    bool operator<(const item& o) const { return cost < o.cost || (cost == o.cost && node < o.node); }
  };
  std::vector<item> items;
  std::vector<uint32_t> where;  // node -> its place in items + 1; 0 when not there
  explicit node_heap(size_t nodes) : where(nodes, 0) {}
  bool empty() const { return items.empty(); }
  void place(size_t i, const item& x) { items[i] = x, where[x.node] = static_cast<uint32_t>(i + 1); }
  // Adds the node at `cost`, or moves it up to its lowered cost.
  void push_or_lower(uint32_t node, double cost) {
    size_t i = where[node];
    if (i == 0) items.push_back({}), i = items.size();
    --i;
    const item x{cost, node};
    while (i > 0 && x < items[(i - 1) / 4]) place(i, items[(i - 1) / 4]), i = (i - 1) / 4;
    place(i, x);
  }
  uint32_t pop() {
    const uint32_t top = items.front().node;
    const item last = items.back();
    items.pop_back();
    where[top] = 0;
    if (items.empty()) return top;
    size_t i = 0;
    for (;;) {
      const size_t c = 4 * i + 1;
      if (c >= items.size()) break;
      size_t best = c;
      for (size_t k = c + 1; k < std::min(c + 4, items.size()); ++k)
        if (items[k] < items[best]) best = k;
      if (!(items[best] < last)) break;
      place(i, items[best]), i = best;
    }
    place(i, last);
    return top;
  }
};

// The longest distance and time (metres, and metres at 50 km/h) of the
// paths the planner's search finds, estimated from searches out of the
// outermost nodes and out of the farthest nodes those reach.
void longest_paths(const grid_graph& g, const int* speed, int time_percentage, double& max_d, double& max_t) {
  size_t n = g.node_vertex.size();
  max_d = max_t = 0;
  if (n == 0) return;
  const arc_table arcs = make_arc_table(g, speed);
  std::vector<uint32_t> sources;
  auto extreme = [&](auto key) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < n; ++i)
      if (key(i) < key(best)) best = i;
    // A node outermost two ways is searched from once: the same searches
    // give the same maxima.
    if (std::find(sources.begin(), sources.end(), best) == sources.end()) sources.push_back(best);
  };
  extreme([&](uint32_t i) { return g.node_x[i]; });
  extreme([&](uint32_t i) { return -g.node_x[i]; });
  extreme([&](uint32_t i) { return g.node_y[i]; });
  extreme([&](uint32_t i) { return -g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_x[i] + g.node_y[i]; });
  extreme([&](uint32_t i) { return -g.node_x[i] - g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_x[i] - g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_y[i] - g.node_x[i]; });
  // One search from a source and one from the farthest node it reaches, for
  // each cost percentage: the pairs are independent and run on threads.
  // Maxima do not depend on the order they are taken in.
  const std::set<int> percentages{0, 100, time_percentage};
  // The cost of every arc at each percentage.
  std::map<int, std::vector<double>> weight;
  for (int p : percentages) {
    std::vector<double>& w = weight[p];
    w.resize(arcs.to.size());
    for (size_t i = 0; i < w.size(); ++i) w[i] = (arcs.t[i] * p + arcs.d[i] * (100 - p)) / 100;
  }
  struct task {
    const std::vector<double>* weight;
    uint32_t source;
    double max_d = 0, max_t = 0;
  };
  std::vector<task> tasks;
  for (int p : percentages)
    for (uint32_t s : sources) tasks.push_back({&weight[p], s});
  auto search = [&](task& k) {
    const std::vector<double>& w = *k.weight;
    struct reached {
      double cost, dist, time;
    };
    std::vector<reached> at(n);
    node_heap q(n);
    uint32_t s = k.source;
    // The maxima in locals: the tasks lie side by side, and writing them at
    // every node would pass their cache line between the threads.
    double most_d = 0, most_t = 0;
    for (int round = 0; round < 2; ++round) {
      for (reached& r : at) r.cost = INFINITY;
      at[s] = {0, 0, 0};
      q.push_or_lower(s, 0);
      uint32_t far = s;
      while (!q.empty()) {
        const uint32_t u = q.pop();
        const reached here = at[u];
        most_d = std::max(most_d, here.dist);
        most_t = std::max(most_t, here.time);
        if (here.cost > at[far].cost) far = u;
        for (uint32_t i = arcs.first[u]; i < arcs.first[u + 1]; ++i) {
          const double nc = here.cost + w[i];
          reached& there = at[arcs.to[i]];
          if (nc < there.cost) {
            there = {nc, here.dist + arcs.d[i], here.time + arcs.t[i]};
            q.push_or_lower(arcs.to[i], nc);
          }
        }
      }
      s = far;
    }
    k.max_d = most_d, k.max_t = most_t;
  };
  run_on_threads(tasks.size(), [&](size_t i) { search(tasks[i]); });
  for (const task& k : tasks) max_d = std::max(max_d, k.max_d), max_t = std::max(max_t, k.max_t);
}

// Why no chain is left: the kinds kept and the class values that have none.
std::string no_roads_message(const options& opt, const source_data& d) {
  std::vector<std::string> names;
  for (int k = 1; k <= kind_count; ++k)
    if (opt.kept[k]) names.push_back(kind_of(k).name);
  std::string msg = "no roads of the kinds kept (" + join(names, ", ") + ") in the input";
  if (!d.stats.unmapped_classes.empty()) {
    std::vector<std::string> seen;
    for (const auto& [v, n] : d.stats.unmapped_classes)
      if (seen.size() < 12) seen.push_back("'" + v + "' " + std::to_string(n));
    msg += "; class values without a kind: " + join(seen, ", ") + " (map them with --class-map)";
  }
  return msg;
}

// The nodes and links that cutting the long links would add.
uint64_t pieces_beyond(const grid_graph& g, double unit_m) {
  uint64_t extra = 0;
  for (const raw_link& l : g.links) {
    long units = std::lround(l.metres / unit_m);
    if (units > max_link_units)
      extra += static_cast<uint64_t>((units + max_link_units - 1) / max_link_units) - 1;
  }
  return extra;
}

}  // namespace

void mean_speeds(const options& opt, const source_data& d, network& net) {
  double sum[kind_count + 1] = {}, len[kind_count + 1] = {};
  for (uint32_t i = 0; i < d.ways.size(); ++i) {
    const way& w = d.ways[i];
    const double m = way_metres(d, i);
    // A ferry's duration gives its speed over the water and the ways to it.
    const double speed = w.duration_min > 0 ? m / 1000 / (w.duration_min / 60) : w.speed;
    if (speed <= 0) continue;
    sum[w.kind] += speed * m, len[w.kind] += m;
  }
  for (int k = 1; k <= kind_count; ++k)
    if (!opt.speed_given[k] && len[k] > 0)
      net.speed[k] = std::max(1, static_cast<int>(std::lround(sum[k] / len[k])));
}

void measure_ways(source_data& d) {
  d.first_step.assign(d.ways.size() + 1, 0);
  for (size_t w = 0; w < d.ways.size(); ++w) d.first_step[w + 1] = d.first_step[w] + (d.ways[w].count - 1);
  d.steps.assign(d.first_step.back(), 0);
  // The geodesic lengths are most of the work before the graph: on threads.
  constexpr size_t per_job = 512;
  run_in_blocks(d.ways.size(), per_job, [&](size_t begin, size_t end) {
    for (size_t w = begin; w < end; ++w) {
      const std::span<const uint32_t> vs = d.vertices_of(w);
      double* step = d.steps.data() + d.first_step[w];
      for (size_t k = 1; k < vs.size(); ++k) {
        const location& a = d.locations[vs[k - 1]];
        const location& b = d.locations[vs[k]];
        step[k - 1] = geodesic_metres(a.lon(), a.lat(), b.lon(), b.lat());
      }
    }
  });
  // Nothing after needs the longitudes and latitudes: the projected
  // vertices and the steps have what the graph uses.
  std::vector<location>().swap(d.locations);
}

namespace {

// What fitting did, for a test to read: QUORVEL_IMPORT_FIT_TRACE set makes
// the importer tell on standard error how often it measured, chained and
// built.
struct fit_counts {
  uint64_t measured = 0, chained = 0, built = 0;
};

// One network tried: the chains of the ways taken, its extent and graph,
// and what it needs of the planner's limits.
struct attempt {
  chain_list chains;
  grid_extent f{};
  grid_graph g;
  double tolerance = 0;
  int distance_factor = 1;
  double max_d = 0, max_t = 0;
  uint64_t nodes = 0, links = 0;  // with the pieces of long links
  bool fits = false;
};

void fail_without_links(const grid_graph& g) {
  if (g.links.empty() && g.cut_off)
    tool_fail(
        "--strongly-connected leaves no link: no two nodes can be reached from each other both ways "
        "(are the roads' directions right?)");
  if (g.links.empty() && g.positions.merged)
    tool_fail("the roads make no link: they all merge into one junction within a few 100 m cells");
  if (g.links.empty()) tool_fail("the roads make no link: every road lies within one 100 m cell");
}

// The graph of `a.chains` at `a.tolerance`, and whether it fits.
void build_and_check(const options& opt, const source_data& d, const int* speed, attempt& a,
                     fit_counts& counts) {
  {
    progress_bar bar(opt, "building", a.chains.size());
    a.g = grid_graph{};  // a graph built before goes first, not beside the new one
    a.g = make_graph(opt, d, a.chains, a.f, a.tolerance, bar);
  }
  ++counts.built;
  fail_without_links(a.g);
  const grid_graph& g = a.g;
  a.fits = static_cast<int64_t>(g.node_vertex.size()) <= opt.max_nodes &&
           static_cast<int64_t>(g.links.size()) <= opt.max_links;
  a.max_d = a.max_t = 0;
  a.distance_factor = 1;
  if (a.fits) {
    longest_paths(g, speed, opt.time_percentage, a.max_d, a.max_t);
    // The distance unit (tens of metres) keeps every path below 65536
    // units, with room for paths the estimate missed.
    a.distance_factor =
        std::max(1, static_cast<int>(std::ceil(std::max(a.max_d, a.max_t) * 1.25 / (65535.0 * 10))));
  }
  const uint64_t extra = pieces_beyond(g, a.distance_factor * 10.0);
  a.nodes = g.node_vertex.size() + extra, a.links = g.links.size() + extra;
  a.fits = a.fits && static_cast<int64_t>(a.nodes) <= opt.max_nodes &&
           static_cast<int64_t>(a.links) <= opt.max_links;
}

// `a` over the ways of the kinds `kinds` (only those `ways` marks, when
// given) at its tolerance: chained, framed and built; false, and nothing
// built, when no chain is left.
bool chain_and_build(const options& opt, const source_data& d, const int* speed, const bool* kinds,
                     const std::vector<char>* ways, attempt& a, fit_counts& counts) {
  a.chains = make_chains(d, kinds, ways);
  ++counts.chained;
  if (a.chains.empty()) return false;
  a.f = make_extent(opt, d, a.chains);
  build_and_check(opt, d, speed, a, counts);
  return true;
}

// The points every chain keeps between its ends at tolerance `tol` (the
// nodes of degree two that a higher tolerance can save), as chain_links
// keeps them.
uint64_t inner_points(const source_data& d, const chain_list& chains, const grid_extent& f, double tol) {
  std::vector<uint64_t> per_block((chains.size() + 255) / 256, 0);
  run_in_blocks(chains.size(), 256, [&](size_t begin, size_t end) {
    std::vector<char> keep;
    uint64_t n = 0;
    for (size_t ci = begin; ci < end; ++ci) {
      const std::span<const uint32_t> pts = chains[ci].vertices;
      simplify(d.vertices, pts, tol, keep);
      int px = cell(d.vertices[pts[0]].x, f.off_x), py = cell(d.vertices[pts[0]].y, f.off_y);
      for (size_t i = 1; i + 1 < pts.size(); ++i) {
        if (!keep[i]) continue;
        const int x = cell(d.vertices[pts[i]].x, f.off_x), y = cell(d.vertices[pts[i]].y, f.off_y);
        if (x == px && y == py) continue;
        px = x, py = y, ++n;
      }
    }
    per_block[begin / 256] = n;
  });
  uint64_t total = 0;
  for (uint64_t n : per_block) total += n;
  return total;
}

// A road kind and its junction ramps (motorway and motorway_link, ...) are
// kept or given up together: ramps never hang off a road that is gone, nor
// stay without it. The unit is named by its road kind.
int unit_of(int kind) {
  switch (kind) {
    case kind_motorway_link:
    case kind_trunk_link:
    case kind_primary_link:
    case kind_secondary_link:
    case kind_tertiary_link:
      return kind - 1;
    default:
      return kind;
  }
}
bool is_ramp(int kind) { return unit_of(kind) != kind; }

// The ramps of a unit kept in part: each group of ramps that meet one
// another, when every node where it meets other roads is kept (a ramp
// joins kept roads, it does not lead off them) and it fits the budget.
void keep_ramps(const source_data& d, const way_nodes& wn, const std::vector<uint32_t>& ramps,
                budget_use limit, budget_use& used, std::vector<char>& node_kept,
                std::vector<char>& way_kept) {
  if (ramps.empty()) return;
  // Nodes of the ramps, and whether anything else than a ramp lies there.
  std::vector<uint32_t> ramps_at(wn.nodes, 0);
  for (uint32_t w : ramps)
    for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) ++ramps_at[wn.node[k]];
  std::vector<char> other(wn.nodes, 0);
  for (uint32_t w = 0; w < d.ways.size(); ++w)
    if (!is_ramp(d.ways[w].kind))
      for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) other[wn.node[k]] = 1;
  // Ramps that share a node are one group.
  union_find groups(ramps.size());
  std::vector<uint32_t> first_ramp(wn.nodes, UINT32_MAX);
  for (uint32_t i = 0; i < ramps.size(); ++i)
    for (uint64_t k = wn.start[ramps[i]]; k < wn.start[ramps[i] + 1]; ++k) {
      uint32_t& f = first_ramp[wn.node[k]];
      if (f == UINT32_MAX)
        f = i;
      else
        groups.unite(f, i);
    }
  struct group_state {
    bool complete = true, attached = false, any_new = false;
    budget_use cost;
  };
  std::unordered_map<uint32_t, group_state> state;
  for (uint32_t i = 0; i < ramps.size(); ++i) {
    const uint32_t w = ramps[i];
    group_state& g = state[groups.find(i)];
    if (way_kept[w]) continue;
    g.any_new = true;
    for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) {
      const uint32_t n = wn.node[k];
      if (other[n]) {
        g.attached = true;
        if (!node_kept[n]) g.complete = false;
      }
    }
  }
  // Nodes of a group counted once: those only ramps have.
  for (uint32_t i = 0; i < ramps.size(); ++i) {
    const uint32_t w = ramps[i];
    group_state& g = state[groups.find(i)];
    if (way_kept[w]) continue;
    const uint64_t b = wn.start[w], e = wn.start[w + 1];
    if (b == e) continue;
    g.cost.links += std::max<uint64_t>(1, e - b - 1);
    for (uint64_t k = b; k < e; ++k) {
      const uint32_t n = wn.node[k];
      if (!node_kept[n] && !other[n] && first_ramp[n] == i) ++g.cost.nodes;
    }
  }
  // Groups in the order of their first ramp; each one's ramps together.
  std::vector<uint32_t> members(ramps.size());
  for (uint32_t i = 0; i < ramps.size(); ++i) members[i] = i;
  std::stable_sort(members.begin(), members.end(),
                   [&](uint32_t a, uint32_t b) { return groups.find(a) < groups.find(b); });
  for (size_t m = 0; m < members.size();) {
    const uint32_t root = groups.find(members[m]);
    size_t end = m;
    while (end < members.size() && groups.find(members[end]) == root) ++end;
    group_state& g = state[root];
    if (g.any_new && g.attached && g.complete && used.nodes + g.cost.nodes <= limit.nodes &&
        used.links + g.cost.links <= limit.links) {
      used.nodes += g.cost.nodes, used.links += g.cost.links;
      for (size_t j = m; j < end; ++j) {
        way_kept[ramps[members[j]]] = 1;
        for (uint64_t k = wn.start[ramps[members[j]]]; k < wn.start[ramps[members[j]] + 1]; ++k)
          node_kept[wn.node[k]] = 1;
      }
    }
    m = end;
  }
}

// Which ways to keep for a selection budget: units whole, most important
// first, while they fit; then the most important ways of the next unit,
// and of the units after it while the budget has room.
struct partial_unit {
  int unit;
  double share;  // of its length
  uint64_t ways, ways_kept;
};
struct selection {
  std::vector<char> way_kept;
  bool kept_kinds[kind_count + 1] = {};
  std::vector<int> whole, dropped;    // units
  std::vector<partial_unit> partial;  // units kept in part, in order
  size_t whole_chosen = 0;            // units kept whole before the network was kept whole
  bool passed_over = false;           // some way did not fit the budget
};

// The network kept as one: while the largest strongly connected part of
// what is kept holds less than 95 % of its nodes, what lies outside it goes
// and the budget freed is filled again from the ways of `units` that join
// the part, the more important units first; the last time only with ways
// that keep it strongly connected. (Motorways that end at the data's edge
// as one-way stubs go; roads of a kind kept in part that join the kinds
// kept come back.)
void keep_network_whole(const source_data& d, const way_nodes& wn, const std::vector<int>& units,
                        const std::vector<char>& allowed, budget_use limit, budget_use& used,
                        std::vector<char>& node_kept, std::vector<char>& way_kept) {
  std::vector<int> rank_of_unit(kind_count + 1, -1);
  for (size_t u = 0; u < units.size(); ++u) rank_of_unit[units[u]] = static_cast<int>(units.size() - u);
  constexpr int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    std::vector<char> in_part;
    if (strong_part_of_ways(d, wn, way_kept, in_part) >= 0.95) return;
    keep_only_part(d, wn, in_part, way_kept, node_kept, used);
    std::vector<uint32_t> candidates;
    std::vector<int> rank;
    for (uint32_t w = 0; w < d.ways.size(); ++w) {
      const int r = rank_of_unit[unit_of(d.ways[w].kind)];
      if (r >= 0 && allowed[w] && !way_kept[w]) candidates.push_back(w), rank.push_back(r);
    }
    keep_within_budget(d, wn, candidates, limit, used, node_kept, way_kept,
                       round + 1 < rounds ? growth::joined : growth::strongly, &rank);
  }
}

selection select_ways(const source_data& d, const way_nodes& wn, const std::vector<int>& units,
                      const std::vector<char>& allowed, budget_use limit, size_t whole_cap,
                      bool whole_network) {
  selection s;
  s.way_kept.assign(d.ways.size(), 0);
  std::vector<char> node_kept(wn.nodes, 0);
  budget_use used;
  std::vector<std::vector<uint32_t>> partial_ramps;
  for (size_t u = 0; u < units.size(); ++u) {
    const int unit = units[u];
    // Once the budget is all but used, the units after go.
    if (used.nodes * 100 >= limit.nodes * 99 || used.links * 100 >= limit.links * 99) {
      s.dropped.push_back(unit);
      s.passed_over = true;
      continue;
    }
    std::vector<uint32_t> roads, ramps;
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (allowed[w] && unit_of(d.ways[w].kind) == unit)
        (is_ramp(d.ways[w].kind) ? ramps : roads).push_back(w);
    // The unit whole: the nodes it adds, and its links.
    budget_use whole;
    std::vector<uint32_t> added;
    for (const std::vector<uint32_t>* list : {&roads, &ramps})
      for (uint32_t w : *list) {
        for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k)
          if (!node_kept[wn.node[k]]) node_kept[wn.node[k]] = 1, added.push_back(wn.node[k]), ++whole.nodes;
        if (wn.start[w + 1] > wn.start[w])
          whole.links += std::max<uint64_t>(1, wn.start[w + 1] - wn.start[w] - 1);
      }
    if (s.partial.empty() && s.whole.size() < whole_cap && used.nodes + whole.nodes <= limit.nodes &&
        used.links + whole.links <= limit.links) {
      used.nodes += whole.nodes, used.links += whole.links;
      for (const std::vector<uint32_t>* list : {&roads, &ramps})
        for (uint32_t w : *list) s.way_kept[w] = 1;
      s.whole.push_back(unit);
      continue;
    }
    for (uint32_t n : added) node_kept[n] = 0;
    // In part: the roads first, leaving room for the ramps in their share
    // of the unit's nodes; then the ramps that join kept roads at every
    // end; then roads again in what is left.
    uint64_t ramp_nodes = 0;
    {
      std::vector<char> on_road(wn.nodes, 0);
      for (uint32_t w : roads)
        for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) on_road[wn.node[k]] = 1;
      for (uint32_t w : ramps)
        for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) ramp_nodes += on_road[wn.node[k]] ? 0 : 1;
    }
    const double ramp_share = whole.nodes ? std::min(0.5, static_cast<double>(ramp_nodes) / whole.nodes) : 0;
    budget_use roads_limit = limit;
    roads_limit.nodes = used.nodes + static_cast<uint64_t>((limit.nodes - used.nodes) * (1 - ramp_share));
    roads_limit.links = used.links + static_cast<uint64_t>((limit.links - used.links) * (1 - ramp_share));
    keep_within_budget(d, wn, roads, roads_limit, used, node_kept, s.way_kept);
    keep_ramps(d, wn, ramps, limit, used, node_kept, s.way_kept);
    std::vector<uint32_t> rest;
    for (uint32_t w : roads)
      if (!s.way_kept[w]) rest.push_back(w);
    keep_within_budget(d, wn, rest, limit, used, node_kept, s.way_kept);
    keep_ramps(d, wn, ramps, limit, used, node_kept, s.way_kept);
    partial_unit p{unit, 0, 0, 0};
    for (const std::vector<uint32_t>* list : {&roads, &ramps})
      for (uint32_t w : *list) p.ways += 1, p.ways_kept += s.way_kept[w] ? 1 : 0;
    s.passed_over = s.passed_over || p.ways_kept < p.ways;
    if (p.ways_kept == 0) {
      s.dropped.push_back(unit);
      continue;
    }
    s.partial.push_back(p);
    partial_ramps.push_back(std::move(ramps));
  }
  // Ramps of a unit kept in part that join roads of units kept after it.
  for (const std::vector<uint32_t>& ramps : partial_ramps)
    keep_ramps(d, wn, ramps, limit, used, node_kept, s.way_kept);
  s.whole_chosen = s.whole.size();
  if (whole_network && s.passed_over) {
    keep_network_whole(d, wn, units, allowed, limit, used, node_kept, s.way_kept);
    // The units whole, in part and given up as they are now.
    std::vector<uint64_t> ways(kind_count + 1, 0), kept(kind_count + 1, 0);
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (allowed[w] && wn.start[w] < wn.start[w + 1]) {
        ++ways[unit_of(d.ways[w].kind)];
        kept[unit_of(d.ways[w].kind)] += s.way_kept[w] ? 1 : 0;
      }
    // Ways with no node of their own in the graph (within a merged
    // junction) join what is kept there: they go with their units.
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (allowed[w] && wn.start[w] == wn.start[w + 1] && kept[unit_of(d.ways[w].kind)]) s.way_kept[w] = 1;
    s.whole.clear(), s.partial.clear(), s.dropped.clear();
    std::vector<int> by_rank = units;
    std::stable_sort(by_rank.begin(), by_rank.end(),
                     [](int x, int y) { return kind_of(x).drop_rank > kind_of(y).drop_rank; });
    for (int u : by_rank) {
      if (kept[u] == ways[u] && ways[u] > 0)
        s.whole.push_back(u);
      else if (kept[u] == 0)
        s.dropped.push_back(u);
      else
        s.partial.push_back({u, 0, 0, 0});
    }
  }
  for (partial_unit& p : s.partial) {
    double total = 0, kept = 0;
    p.ways = p.ways_kept = 0;
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (unit_of(d.ways[w].kind) == p.unit) {
        const double m = way_metres(d, w);
        total += m, ++p.ways;
        if (s.way_kept[w]) kept += m, ++p.ways_kept;
      }
    p.share = total > 0 ? kept / total : 0;
  }
  for (uint32_t w = 0; w < d.ways.size(); ++w)
    if (s.way_kept[w]) s.kept_kinds[d.ways[w].kind] = true;
  return s;
}

// The true places of the nodes without a cell within max_node_shift_m:
// those that found none, and those of crowded junctions placed further.
// (A few crowded nodes are let be where no node finds a cell; once a
// region is thinned, it is thinned until every node lies within a cell's
// diagonal of its place.)
std::vector<point_m> dense_places(const grid_graph& g, const grid_extent& f) {
  std::vector<point_m> far = g.dense_places;
  auto check = [&](point_m at, uint32_t n) {
    if (std::hypot(cell_centre(g.node_x[n], f.off_x) - at.x, cell_centre(g.node_y[n], f.off_y) - at.y) >
        max_node_shift_m)
      far.push_back(at);
  };
  for (uint32_t n = 0; n < g.node_vertex.size(); ++n)
    if (!g.node_merged[n]) check(g.node_m[n], n);
  for (const merged_member& m : g.members) check(m.at, m.node);
  return far;
}

// The share of the nodes on the allowed ways that their largest piece
// holds (the pieces the ways make, whichever way they run).
double largest_piece_share(const source_data& d, const way_nodes& wn, const std::vector<char>& allowed) {
  union_find pieces(wn.nodes);
  std::vector<char> on_way(wn.nodes, 0);
  for (uint32_t w = 0; w < d.ways.size(); ++w) {
    if (!allowed[w]) continue;
    for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) {
      on_way[wn.node[k]] = 1;
      if (k > wn.start[w]) pieces.unite(wn.node[k - 1], wn.node[k]);
    }
  }
  std::vector<uint32_t> size(wn.nodes, 0);
  uint64_t nodes = 0, largest = 0;
  for (uint32_t n = 0; n < wn.nodes; ++n)
    if (on_way[n]) ++nodes, largest = std::max<uint64_t>(largest, ++size[pieces.find(n)]);
  return nodes ? static_cast<double>(largest) / static_cast<double>(nodes) : 1;
}

// Thins the regions too dense for the 100 m cells (nodes that found no
// free cell within max_node_shift_m): the cells within near_m of those
// nodes are the budget, and the ways with nodes there the candidates,
// chosen as for the node limit (select_ways on the nodes in the region):
// kinds whole while they fit, the next in part where a kind before it is
// kept whole, the rest given up there. The graph is built again, each round
// with a budget smaller by one more time the nodes without a cell, until
// every node has one.
void thin_dense_regions(const options& opt, const source_data& d, const int* speed, attempt& a,
                        fit_counts& counts, std::vector<char>& way_kept, bool* dropped_kind) {
  constexpr double near_m = 2 * grid_m;
  constexpr int reach = 2;  // cells each side of a dense place that near_m can reach
  const bool trace = std::getenv("QUORVEL_IMPORT_FIT_TRACE") != nullptr;
  // Once anything was thinned (here or in a network chosen before), crowded
  // junctions count as well.
  std::vector<point_m> dense;
  if (!a.g.dense_places.empty() ||
      std::find(dropped_kind, dropped_kind + kind_count + 1, true) != dropped_kind + kind_count + 1)
    dense = dense_places(a.g, a.f);
  for (int round = 0; !dense.empty() && round < 8; ++round) {
    const grid_graph& g = a.g;
    // The region: the cells whose centre lies within near_m of a dense place.
    std::unordered_map<uint64_t, char> region;
    auto key = [](int x, int y) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    };
    for (const point_m& p : dense) {
      const int cx = cell(p.x, a.f.off_x), cy = cell(p.y, a.f.off_y);
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
          if (std::hypot(cell_centre(cx + dx, a.f.off_x) - p.x, cell_centre(cy + dy, a.f.off_y) - p.y) <=
              near_m)
            region[key(cx + dx, cy + dy)] = 1;
    }
    // The nodes in it (by their true places), and each way's nodes there.
    std::vector<char> inside(g.node_vertex.size(), 0);
    uint64_t nodes_inside = 0;
    for (uint32_t n = 0; n < g.node_vertex.size(); ++n)
      if (region.count(key(cell(g.node_m[n].x, a.f.off_x), cell(g.node_m[n].y, a.f.off_y))))
        inside[n] = 1, ++nodes_inside;
    const way_nodes all = nodes_of_ways(d, a.chains, a.g);
    way_nodes wn;
    wn.nodes = all.nodes;
    wn.start.assign(d.ways.size() + 1, 0);
    std::vector<char> candidate(d.ways.size(), 0);
    bool present[kind_count + 1] = {};
    for (uint32_t w = 0; w < d.ways.size(); ++w) {
      wn.start[w] = wn.node.size();
      for (uint64_t k = all.start[w]; k < all.start[w + 1]; ++k)
        if (inside[all.node[k]]) wn.node.push_back(all.node[k]);
      if (wn.node.size() > wn.start[w] && way_kept[w] && opt.kept[d.ways[w].kind])
        candidate[w] = 1, present[unit_of(d.ways[w].kind)] = true;
    }
    wn.start[d.ways.size()] = wn.node.size();
    std::vector<int> units;
    for (int k = 1; k <= kind_count; ++k)
      if (present[k]) units.push_back(k);
    if (units.empty()) break;
    std::stable_sort(units.begin(), units.end(),
                     [](int x, int y) { return kind_of(x).drop_rank > kind_of(y).drop_rank; });
    const uint64_t over = static_cast<uint64_t>(dense.size()) * (round + 1);
    const uint64_t fits = nodes_inside > over ? nodes_inside - over : 0;
    const budget_use limit{std::min(fits, static_cast<uint64_t>(region.size())), UINT64_MAX / 4};
    if (trace)
      std::fprintf(stderr, "fit: thinning %llu nodes without a cell: %llu nodes in %zu cells, budget %llu\n",
                   static_cast<unsigned long long>(dense.size()),
                   static_cast<unsigned long long>(nodes_inside), region.size(),
                   static_cast<unsigned long long>(limit.nodes));
    const selection s = select_ways(d, wn, units, way_kept, limit, units.size(), false);
    bool any = false;
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (candidate[w] && !s.way_kept[w]) way_kept[w] = 0, dropped_kind[d.ways[w].kind] = true, any = true;
    if (!any) break;
    if (!chain_and_build(opt, d, speed, opt.kept, &way_kept, a, counts)) break;
    dense = dense_places(a.g, a.f);
  }
  if (!dense.empty() || a.chains.empty()) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the roads are too dense for 100 m cells: %llu nodes find no free cell within %.0f m of "
                  "their place, even with the roads near them thinned",
                  static_cast<unsigned long long>(dense.size()), max_node_shift_m);
    tool_fail(buf);
  }
}

// The kinds thinned where regions were too dense, the least important first.
std::vector<std::string> kinds_thinned(const bool* dropped_kind) {
  std::vector<int> kinds;
  for (int k = 1; k <= kind_count; ++k)
    if (dropped_kind[k]) kinds.push_back(k);
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](int x, int y) { return kind_of(x).drop_rank < kind_of(y).drop_rank; });
  std::vector<std::string> names;
  for (int k : kinds) names.push_back(kind_of(k).name);
  return names;
}

}  // namespace

fitted_graph fit_graph(const options& opt, const source_data& d, network& net) {
  fit_counts counts;
  const bool trace = std::getenv("QUORVEL_IMPORT_FIT_TRACE") != nullptr;
  counts.measured = d.steps.size();
  const int* speed = net.speed;
  // The one build: every kept kind at the tolerance asked for.
  attempt base;
  base.tolerance = opt.tolerance;
  if (!chain_and_build(opt, d, speed, opt.kept, nullptr, base, counts)) tool_fail(no_roads_message(opt, d));
  fitted_graph fit;
  // The ways left where regions were too dense. The build of every way is
  // thinned where that can bring it within the limits (it fits, or is at
  // most a quarter over them); else the choice is made among every way and
  // the network chosen is thinned.
  std::vector<char> allowed(d.ways.size(), 1);
  bool thinned[kind_count + 1] = {};
  if (static_cast<double>(base.nodes) <= opt.max_nodes * 1.25 &&
      static_cast<double>(base.links) <= opt.max_links * 1.25)
    thin_dense_regions(opt, d, speed, base, counts, allowed, thinned);
  fit.too_dense = kinds_thinned(thinned);
  if (trace)
    std::fprintf(stderr, "fit: every way, %llu nodes and %llu links\n",
                 static_cast<unsigned long long>(base.nodes), static_cast<unsigned long long>(base.links));
  auto finish = [&](attempt& a) {
    net.longest_path_m = a.max_d;
    net.longest_time_min = a.max_t / 1000.0 / 50.0 * 60.0;
    fit.chains = std::move(a.chains);
    fit.g = std::move(a.g);
    fit.f = a.f;
    fit.tolerance = a.tolerance;
    fit.distance_factor = a.distance_factor;
    // The lengths along the chains were for building: the links have theirs.
    fit.chains.drop_along();
    if (trace)
      std::fprintf(stderr, "fit: measured %llu steps once; chains made %llu times, graphs %llu times\n",
                   static_cast<unsigned long long>(counts.measured),
                   static_cast<unsigned long long>(counts.chained),
                   static_cast<unsigned long long>(counts.built));
    return fit;
  };
  if (base.fits) return finish(base);
  const uint64_t base_nodes = base.nodes, base_links = base.links;

  // A higher tolerance saves only nodes of degree two between junctions:
  // each tolerance is tried on the same chains where the points it keeps
  // say that it can fit.
  const uint64_t inner_at_base = inner_points(d, base.chains, base.f, opt.tolerance);
  double tol = opt.tolerance;
  uint64_t saved_at_most = 0;
  while (tol < opt.max_tolerance) {
    tol = std::min(opt.max_tolerance, std::max(10.0, tol * 2));
    const uint64_t inner = inner_points(d, base.chains, base.f, tol);
    const uint64_t saved = inner_at_base > inner ? inner_at_base - inner : 0;
    saved_at_most = std::max(saved_at_most, saved);
    const double nodes = static_cast<double>(base_nodes - std::min(base_nodes, saved));
    const double links = static_cast<double>(base_links - std::min(base_links, saved));
    if (nodes > opt.max_nodes * 1.02 || links > opt.max_links * 1.02) continue;
    attempt a;
    a.chains = base.chains;
    a.f = base.f;
    a.tolerance = tol;
    build_and_check(opt, d, speed, a, counts);
    if (a.fits) {
      std::vector<char> all = allowed;
      thin_dense_regions(opt, d, speed, a, counts, all, thinned);
      fit.too_dense = kinds_thinned(thinned);
      return finish(a);
    }
  }

  // Ways must go: the most important within the budget, at the highest
  // tolerance where it saves a share worth having.
  const double select_tol =
      saved_at_most * 20 >= static_cast<uint64_t>(opt.max_nodes) ? opt.max_tolerance : opt.tolerance;
  // The estimate is made on the build of every way as it is: the tries,
  // at select_tol, measure what a higher tolerance saves.
  const way_nodes wn = nodes_of_ways(d, base.chains, base.g);
  // The build of every way has given what the choice needs: its chains and
  // graph, the largest of all, go before the tries are built.
  base = attempt{};
  std::vector<int> units;
  {
    bool present[kind_count + 1] = {};
    for (const way& w : d.ways) present[unit_of(w.kind)] = true;
    for (int k = 1; k <= kind_count; ++k)
      if (present[k]) units.push_back(k);
    std::stable_sort(units.begin(), units.end(),
                     [](int a, int b) { return kind_of(a).drop_rank > kind_of(b).drop_rank; });
  }
  // The counts on the graph of every way are an estimate: junctions of
  // ways left out merge away, and chains that join anew keep other points.
  // The selection's budget is the limits times a factor, found by halving
  // the interval between a factor that fits and one that does not, on the
  // nodes and links each try measures; the fullest network that fits is
  // kept. Where the source is one network (its largest piece holds 95 %
  // of its nodes), the network chosen is kept whole: each try keeps only
  // its largest strongly connected part (as --strongly-connected does), so
  // that what is measured is what is kept. A source of pieces that no road
  // joins (islands without their ferries) keeps its pieces, and the summary
  // names them.
  const bool one_network = largest_piece_share(d, wn, allowed) >= 0.95;
  options try_opt = opt;
  try_opt.strongly_connected = opt.strongly_connected || one_network;
  attempt best;
  selection best_choice;
  bool have_best = false;
  double factor = 1;
  size_t whole_cap = units.size();  // units that may be kept whole
  // The network chosen is thinned where its junctions crowd; where that
  // leaves the budget less than 90 % full, the ways thinned are left out
  // and the budget filled again.
  // The estimates on the graph of the kinds kept, by the units kept whole
  // and in part: made once, also for the passes after ways were thinned
  // (those are no candidates then; their junctions make the estimate a
  // little high).
  std::map<std::vector<int>, std::unique_ptr<way_nodes>> narrowed;
  for (int pass = 0; pass < 3; ++pass) {
    // After a pass whose network thinning emptied, the budget is filled to
    // the brim before it is thinned again.
    const double full = pass == 0 ? 0.95 : 0.99;
    double fits_at = 0, over_at = 0;        // 0: not known yet
    size_t whole_fits = 0, whole_over = 0;  // the units kept whole at fits_at and at over_at
    attempt tried;
    selection tried_choice;
    bool have_try = false;
    for (int round = 0; round < 14; ++round) {
      const budget_use limit{static_cast<uint64_t>(opt.max_nodes * factor),
                             static_cast<uint64_t>(opt.max_links * factor)};
      selection s = select_ways(d, wn, units, allowed, limit, whole_cap, one_network);
      if (!s.partial.empty()) {
        // The units kept in part are chosen again on the graph of the kinds
        // kept: there the junctions with the kinds given up are gone, and a
        // way's nodes are near what it costs.
        std::vector<int> kept_units = s.whole;
        for (const partial_unit& p : s.partial) kept_units.push_back(p.unit);
        std::unique_ptr<way_nodes>& n = narrowed[kept_units];
        if (!n) {
          bool kinds[kind_count + 1] = {};
          for (int k = 1; k <= kind_count; ++k)
            kinds[k] = opt.kept[k] &&
                       std::find(kept_units.begin(), kept_units.end(), unit_of(k)) != kept_units.end();
          attempt a;
          a.tolerance = select_tol;
          chain_and_build(opt, d, speed, kinds, &allowed, a, counts);
          n = std::make_unique<way_nodes>(nodes_of_ways(d, a.chains, a.g));
        }
        s = select_ways(d, *n, kept_units, allowed, limit, whole_cap, one_network);
        s.dropped.clear();
        for (int u : units)
          if (std::find(s.whole.begin(), s.whole.end(), u) == s.whole.end() &&
              std::none_of(s.partial.begin(), s.partial.end(),
                           [u](const partial_unit& p) { return p.unit == u; }))
            s.dropped.push_back(u);
        s.passed_over = s.passed_over || !s.dropped.empty();
      }
      if (s.whole.empty() && s.partial.empty()) break;
      attempt a;
      a.tolerance = select_tol;
      if (!chain_and_build(try_opt, d, speed, s.kept_kinds, &s.way_kept, a, counts)) break;
      const uint64_t n = a.nodes, l = a.links;
      if (trace)
        std::fprintf(stderr, "fit: try %d, budget %llu nodes and %llu links: %llu nodes and %llu links%s\n",
                     round, static_cast<unsigned long long>(limit.nodes),
                     static_cast<unsigned long long>(limit.links), static_cast<unsigned long long>(n),
                     static_cast<unsigned long long>(l), s.passed_over ? "" : " (every way kept)");
      const bool passed_over = s.passed_over;
      const double fill =
          std::max(static_cast<double>(n) / opt.max_nodes, static_cast<double>(l) / opt.max_links);
      const size_t whole_now = s.whole_chosen;
      if (a.fits) {
        if (!have_try || n > tried.nodes) tried = std::move(a), tried_choice = std::move(s), have_try = true;
        if (fill >= full || !passed_over) break;
        fits_at = factor, whole_fits = whole_now;
        factor = over_at > 0 ? (fits_at + over_at) / 2 : factor / std::max(fill, 0.05);
      } else {
        over_at = factor, whole_over = whole_now;
        factor = fits_at > 0 ? (fits_at + over_at) / 2 : factor / fill * 0.98;
      }
      if (fits_at > 0 && over_at > 0 && over_at - fits_at < 0.01 * fits_at) {
        // Where a unit kept whole on an estimate overran, it is kept in part
        // from then on, and the budget may grow past that estimate.
        if (whole_over <= whole_fits || whole_cap <= whole_fits) break;
        whole_cap = whole_fits;
        over_at = 0;
        factor = fits_at / std::max(static_cast<double>(tried.nodes) / opt.max_nodes, 0.05);
      }
    }
    if (!have_try) break;
    std::vector<char> chosen = tried_choice.way_kept;
    thin_dense_regions(try_opt, d, speed, tried, counts, chosen, thinned);
    bool any_thinned = false;
    for (uint32_t w = 0; w < d.ways.size(); ++w)
      if (tried_choice.way_kept[w] && !chosen[w]) allowed[w] = 0, any_thinned = true;
    if (!have_best || tried.nodes > best.nodes)
      best = std::move(tried), best_choice = std::move(tried_choice), have_best = true;
    const double fill = std::max(static_cast<double>(best.nodes) / opt.max_nodes,
                                 static_cast<double>(best.links) / opt.max_links);
    if (!any_thinned || fill >= 0.9) break;
  }
  // What is kept must be worth a network: at least half the limit the
  // source goes beyond.
  const bool nodes_hit = static_cast<int64_t>(base_nodes) > opt.max_nodes;
  const bool remnant = have_best && (nodes_hit ? best.nodes * 2 < static_cast<uint64_t>(opt.max_nodes)
                                               : best.links * 2 < static_cast<uint64_t>(opt.max_links));
  if (!have_best || remnant) {
    char buf[600];
    std::snprintf(
        buf, sizeof buf,
        "the network cannot be fitted into the planner's limits: its roads make %llu nodes and %llu "
        "links at a tolerance of %.0f m, %llu %s more than the %d the planner takes; %s. Import a "
        "smaller area (--bbox W,S,E,N or --polygon FILE) or fewer road kinds (--roads)",
        static_cast<unsigned long long>(base_nodes), static_cast<unsigned long long>(base_links),
        opt.tolerance,
        static_cast<unsigned long long>(nodes_hit ? base_nodes - opt.max_nodes : base_links - opt.max_links),
        nodes_hit ? "nodes" : "links", nodes_hit ? opt.max_nodes : opt.max_links,
        have_best ? ("the most important ways that fit make only " +
                     std::to_string(nodes_hit ? best.nodes : best.links) + (nodes_hit ? " nodes" : " links") +
                     ", less than half of that")
                        .c_str()
                  : "no way of the most important kind fits on its own");
    tool_fail(buf);
  }
  auto names_of_unit = [&](int u) {
    std::string s = kind_of(u).name;
    if (u < kind_count && unit_of(u + 1) == u)
      for (const way& w : d.ways)
        if (w.kind == u + 1) {
          s += std::string(", ") + kind_of(u + 1).name;
          break;
        }
    return s;
  };
  for (int u : best_choice.whole) fit.whole.push_back(names_of_unit(u));
  for (int u : best_choice.dropped) fit.dropped.push_back(names_of_unit(u));
  for (const partial_unit& p : best_choice.partial) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s: %.0f %% of its length (%llu of %llu ways)",
                  names_of_unit(p.unit).c_str(), 100 * p.share, static_cast<unsigned long long>(p.ways_kept),
                  static_cast<unsigned long long>(p.ways));
    fit.partial.push_back(buf);
  }
  fit.selected = true;
  fit.too_dense = kinds_thinned(thinned);
  // The written network is the strongly connected part that each try kept.
  if (one_network) best.g.nodes_before_strong = best.g.strong_nodes = best.g.node_vertex.size();
  return finish(best);
}

std::string strong_part_note(const grid_graph& g) {
  if (!g.nodes_before_strong || g.strong_nodes * 100 >= g.nodes_before_strong * 95) return "";
  // The pieces the links make, whichever way they run.
  union_find pieces(g.node_vertex.size());
  for (const raw_link& l : g.links) pieces.unite(l.a, l.b);
  std::vector<uint32_t> size(g.node_vertex.size(), 0);
  uint32_t largest = 0, count = 0;
  for (uint32_t n = 0; n < g.node_vertex.size(); ++n) {
    const uint32_t r = pieces.find(n);
    if (size[r]++ == 0) ++count;
    largest = std::max(largest, size[r]);
  }
  char buf[300];
  const double share = 100.0 * g.strong_nodes / g.nodes_before_strong;
  if (static_cast<uint64_t>(largest) * 100 < g.node_vertex.size() * 95)
    std::snprintf(
        buf, sizeof buf,
        "the largest strongly connected part holds %.0f %% of the nodes: the roads kept make %u pieces "
        "that no road joins (islands, or parts whose joining roads were given up), the largest "
        "with %u nodes",
        share, count, largest);
  else
    std::snprintf(
        buf, sizeof buf,
        "the largest strongly connected part holds %.0f %% of the nodes: one-way roads whose way back "
        "was given up or is not in the data",
        share);
  return buf;
}

void split_long_links(const source_data& d, const chain_list& chains, const grid_extent& f, grid_graph& g,
                      double unit_m, network& net) {
  std::vector<raw_link> links;
  links.reserve(g.links.size());
  for (const raw_link& l : g.links) {
    long units = std::lround(l.metres / unit_m);
    if (units <= max_link_units) {
      links.push_back(l);
      continue;
    }
    int pieces = static_cast<int>((units + max_link_units - 1) / max_link_units);
    const std::vector<point_m> road = link_points(d, chains, l);
    uint32_t prev = l.a;
    for (int k = 1; k <= pieces; ++k) {
      uint32_t to = l.b;
      const double share = static_cast<double>(k) / pieces;
      if (k < pieces) {
        to = static_cast<uint32_t>(g.node_vertex.size());
        g.node_vertex.push_back(g.node_vertex[l.a]);
        // On the road, where the piece ends.
        const point_m at = point_along(road, share);
        g.node_x.push_back(cell(at.x, f.off_x));
        g.node_y.push_back(cell(at.y, f.off_y));
        g.node_m.push_back(at);
      }
      raw_link piece = l;
      piece.a = prev, piece.b = to, piece.metres = l.metres / pieces;
      piece.piece_from = l.piece_from + (l.piece_to - l.piece_from) * (k - 1) / pieces;
      piece.piece_to = l.piece_from + (l.piece_to - l.piece_from) * share;
      links.push_back(piece);
      prev = to;
    }
    ++net.split_links;
  }
  g.links = std::move(links);
}

}  // namespace importer
