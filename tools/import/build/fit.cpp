// The fitting phase: the tolerance is raised and then the least important
// kinds are dropped until the network fits the planner's limits; the
// distance unit keeps every path below 65536 units; links too long for the
// LINKS file are cut.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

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
void longest_paths(const graph& g, const int* speed, int time_percentage, double& max_d, double& max_t) {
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
std::string no_roads_message(const options& opt, const data& d, bool dropped_any) {
  if (dropped_any) return "the network cannot be fitted into the planner's limits";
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
uint64_t pieces_beyond(const graph& g, double unit_m) {
  uint64_t extra = 0;
  for (const raw_link& l : g.links) {
    long units = std::lround(l.metres / unit_m);
    if (units > max_link_units)
      extra += static_cast<uint64_t>((units + max_link_units - 1) / max_link_units) - 1;
  }
  return extra;
}

// Drops the least important kind that the graph has (kinds it lacks are
// dropped too); fails when only one is left.
int drop_least_important(const options& opt, const graph& g, bool* kept, uint64_t nodes, uint64_t links,
                         double tol) {
  bool present[kind_count + 1] = {};
  for (const raw_link& l : g.links) present[l.kind] = true;
  int drop = 0, still = 0;
  for (int k = 1; k <= kind_count; ++k) {
    if (!present[k]) {
      kept[k] = false;
      continue;
    }
    ++still;
    if (!drop || kind_of(k).drop_rank < kind_of(drop).drop_rank) drop = k;
  }
  if (still <= 1) {
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "the network cannot be fitted into the planner's limits: %llu nodes and %llu "
                  "links with %s roads alone at a tolerance of %.0f m (at most %d nodes and %d "
                  "links)",
                  static_cast<unsigned long long>(nodes), static_cast<unsigned long long>(links),
                  kind_of(drop).name, tol, opt.max_nodes, opt.max_links);
    tool_fail(buf);
  }
  kept[drop] = false;
  return drop;
}

}  // namespace

void mean_speeds(const options& opt, const data& d, network& net) {
  double sum[kind_count + 1] = {}, len[kind_count + 1] = {};
  for (const way& w : d.ways) {
    if (w.speed <= 0) continue;
    double m = 0;
    for (size_t i = 1; i < w.vertices.size(); ++i) {
      const vertex& a = d.vertices[w.vertices[i - 1]];
      const vertex& b = d.vertices[w.vertices[i]];
      m += geodesic_metres(a.lon, a.lat, b.lon, b.lat);
    }
    sum[w.kind] += w.speed * m, len[w.kind] += m;
  }
  for (int k = 1; k <= kind_count; ++k)
    if (!opt.speed_given[k] && len[k] > 0)
      net.speed[k] = std::max(1, static_cast<int>(std::lround(sum[k] / len[k])));
}

fitted_graph fit_graph(const options& opt, const data& d, network& net) {
  bool kept[kind_count + 1];
  std::copy(std::begin(opt.kept), std::end(opt.kept), std::begin(kept));
  fitted_graph fit;
  fit.tolerance = opt.tolerance;
  while (true) {
    fit.chains = make_chains(d, kept);
    const std::vector<chain>& chains = fit.chains;
    if (chains.empty()) tool_fail(no_roads_message(opt, d, !fit.dropped.empty()));
    fit.f = make_frame(opt, d, chains);
    {
      progress_bar bar(opt, "building", chains.size());
      fit.g = make_graph(opt, d, chains, fit.f, fit.tolerance, bar);
    }
    const graph& g = fit.g;
    if (g.links.empty() && g.cut_off)
      tool_fail(
          "--strongly-connected leaves no link: no two nodes can be reached from each other both ways "
          "(are the roads' directions right?)");
    if (g.links.empty()) tool_fail("the roads make no link: every road lies within one 100 m cell");
    bool fits = static_cast<int64_t>(g.node_vertex.size()) <= opt.max_nodes &&
                static_cast<int64_t>(g.links.size()) <= opt.max_links;
    double max_d = 0, max_t = 0;
    if (fits) {
      longest_paths(g, net.speed, opt.time_percentage, max_d, max_t);
      // The distance unit (tens of metres) keeps every path below 65536
      // units, with room for paths the estimate missed.
      fit.distance_factor =
          std::max(1, static_cast<int>(std::ceil(std::max(max_d, max_t) * 1.25 / (65535.0 * 10))));
    }
    net.longest_path_m = max_d;
    net.longest_time_min = max_t / 1000.0 / 50.0 * 60.0;
    uint64_t extra = pieces_beyond(g, fit.distance_factor * 10.0);
    uint64_t nodes = g.node_vertex.size() + extra, links = g.links.size() + extra;
    if (fits && static_cast<int64_t>(nodes) <= opt.max_nodes && static_cast<int64_t>(links) <= opt.max_links)
      break;
    if (fit.tolerance < opt.max_tolerance) {
      fit.tolerance = std::min(opt.max_tolerance, std::max(10.0, fit.tolerance * 2));
      continue;
    }
    int drop = drop_least_important(opt, g, kept, nodes, links, fit.tolerance);
    fit.dropped.push_back(kind_of(drop).name);
  }
  return fit;
}

void split_long_links(const data& d, const std::vector<chain>& chains, const frame& f, graph& g,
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
