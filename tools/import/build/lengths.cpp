// The lengths a merged junction's contracted links leave to the links that
// reach it, so that the routes through it keep the lengths the roads give.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "build/build.h"

namespace importer {

namespace {

// A link's end at a junction: the link, the junction's node it reaches, and
// whether a route enters (in) or leaves (out) the junction by it.
struct link_end {
  uint32_t link, at;
  bool in, out;
};

// A route entering by end x and leaving by end y (not the same link, whose
// far ends differ: a route back to where it came from is never the
// shortest) went way[x][y] metres within the junction.
struct through {
  uint32_t x, y;
  double metres;
};

// Whether the carried lengths c (one per end) can keep every route through
// the junction within `slack` metres of its way, with every c between 0
// and its `most`. The sums c[x] + c[y] bounded both ways, two variables of
// coefficient +1 each: the system of differences over the values c and -c
// (node 2x holds c[x], node 2x+1 holds -c[x]), which has a solution exactly
// when its graph has no negative cycle (Bellman and Ford from a virtual
// source at 0); then c[x] is half the difference of its two nodes.
bool carried_within(const std::vector<through>& routes, const std::vector<double>& most, double slack,
                    std::vector<double>& c) {
  const size_t n = 2 * most.size();
  struct edge {
    uint32_t from, to;
    double w;  // p[to] - p[from] <= w
  };
  std::vector<edge> edges;
  edges.reserve(4 * routes.size() + 2 * most.size());
  for (const through& r : routes) {
    const uint32_t xp = 2 * r.x, xm = xp + 1, yp = 2 * r.y, ym = yp + 1;
    // c[x] + c[y] <= metres + slack
    edges.push_back({ym, xp, r.metres + slack});
    edges.push_back({xm, yp, r.metres + slack});
    // c[x] + c[y] >= metres - slack
    edges.push_back({yp, xm, slack - r.metres});
    edges.push_back({xp, ym, slack - r.metres});
  }
  for (uint32_t x = 0; x < most.size(); ++x) {
    edges.push_back({2 * x + 1, 2 * x, 2 * most[x]});  // c[x] <= most[x]
    edges.push_back({2 * x, 2 * x + 1, 0});            // c[x] >= 0
  }
  std::vector<double> p(n, 0);
  for (size_t round = 0; round <= n; ++round) {
    bool changed = false;
    for (const edge& e : edges)
      if (p[e.from] + e.w < p[e.to] - 1e-9) p[e.to] = p[e.from] + e.w, changed = true;
    if (!changed) {
      c.resize(most.size());
      for (size_t x = 0; x < most.size(); ++x) c[x] = (p[2 * x] - p[2 * x + 1]) / 2;
      return true;
    }
  }
  return false;
}

// Among the carried lengths that keep every route within `slack` (c one
// such), the nearest in the mean of the squared differences: each c in
// turn to the mean of what its routes ask of it, within what keeps its
// routes within `slack` and within 0 and its `most`, until none moves.
void centre(const std::vector<through>& routes, const std::vector<double>& most, double slack,
            std::vector<double>& c) {
  for (int round = 0; round < 200; ++round) {
    double moved = 0;
    for (uint32_t x = 0; x < c.size(); ++x) {
      double low = 0, high = most[x], sum = 0;
      int count = 0;
      for (const through& r : routes) {
        if (r.x != x && r.y != x) continue;
        const double other = r.x == x ? c[r.y] : c[r.x];
        low = std::max(low, r.metres - slack - other);
        high = std::min(high, r.metres + slack - other);
        sum += r.metres - other, ++count;
      }
      if (!count) continue;
      const double want = std::clamp(sum / count, std::min(low, c[x]), std::max(high, c[x]));
      moved = std::max(moved, std::fabs(want - c[x]));
      c[x] = want;
    }
    if (moved < 0.001) break;
  }
}

}  // namespace

// Between a link that enters a junction at node m and one that leaves it at
// node m' a route went the way from m to m' over the links within the
// junction; once merged, it goes the two links' added lengths. So every
// link end gets a length c, chosen so that c of the end a route enters by
// plus c of the end it leaves by is as near the way it went as can be for
// all the routes through the junction at once: the largest difference as
// small as it can be (found to a centimetre by halving). c lies between 0
// and the farthest way from any of the junction's nodes to the end's
// (from the end's to any), so that a route that starts or ends at the
// junction is as long as one from some place within it.
std::vector<double> lengths_carried(const grid_graph& g, const std::vector<uint32_t>& junction,
                                    uint32_t count) {
  const size_t n = g.node_vertex.size();
  std::vector<double> carried(g.links.size(), 0);
  std::vector<std::vector<uint32_t>> nodes(count);
  for (uint32_t v = 0; v < n; ++v) nodes[junction[v]].push_back(v);
  // The links at every node of a junction of more than one.
  std::unordered_map<uint32_t, std::vector<uint32_t>> at;
  for (uint32_t i = 0; i < g.links.size(); ++i)
    for (uint32_t v : {g.links[i].a, g.links[i].b})
      if (nodes[junction[v]].size() > 1) at[v].push_back(i);
  auto enters = [](const raw_link& l, uint32_t x) {
    return l.direction == 0 || (l.direction > 0) == (l.b == x);
  };
  auto leaves = [](const raw_link& l, uint32_t x) {
    return l.direction == 0 || (l.direction > 0) == (l.a == x);
  };
  auto far_end = [&](const raw_link& l, uint32_t x) { return junction[l.a == x ? l.b : l.a]; };
  std::unordered_map<uint32_t, uint32_t> index;
  std::vector<link_end> ends;
  std::vector<through> routes;
  std::vector<double> most, c, best;
  for (uint32_t j = 0; j < count; ++j) {
    const std::vector<uint32_t>& m = nodes[j];
    if (m.size() < 2) continue;
    // The ways between the junction's nodes over its own links (Floyd and
    // Warshall: a junction has a few nodes).
    const size_t k = m.size();
    index.clear();
    for (uint32_t i = 0; i < k; ++i) index[m[i]] = i;
    std::vector<double> way(k * k, INFINITY);
    for (size_t i = 0; i < k; ++i) way[i * k + i] = 0;
    ends.clear();
    for (uint32_t v : m)
      for (uint32_t i : at[v]) {
        const raw_link& l = g.links[i];
        if (junction[l.a] != junction[l.b]) {
          ends.push_back({i, index[v], enters(l, v), leaves(l, v)});
          continue;
        }
        if (l.a != v) continue;
        const size_t a = index[l.a], b = index[l.b];
        const double metres = l.metres + l.carried;
        if (l.direction >= 0) way[a * k + b] = std::min(way[a * k + b], metres);
        if (l.direction <= 0) way[b * k + a] = std::min(way[b * k + a], metres);
      }
    for (size_t c = 0; c < k; ++c)
      for (size_t a = 0; a < k; ++a)
        for (size_t b = 0; b < k; ++b)
          way[a * k + b] = std::min(way[a * k + b], way[a * k + c] + way[c * k + b]);
    if (ends.empty()) continue;
    routes.clear();
    double longest = 0;
    for (uint32_t x = 0; x < ends.size(); ++x)
      for (uint32_t y = 0; y < ends.size(); ++y) {
        const link_end &ex = ends[x], &ey = ends[y];
        if (!ex.in || !ey.out || ex.link == ey.link) continue;
        if (far_end(g.links[ex.link], m[ex.at]) == far_end(g.links[ey.link], m[ey.at])) continue;
        const double w = way[ex.at * k + ey.at];
        if (w == INFINITY) continue;
        routes.push_back({x, y, w});
        longest = std::max(longest, w);
      }
    // The farthest way to (and from) each end's node from any of the
    // junction's nodes; an end both ways keeps to the nearer of the two.
    most.assign(ends.size(), 0);
    for (uint32_t x = 0; x < ends.size(); ++x) {
      double to = 0, from = 0;
      for (size_t o = 0; o < k; ++o) {
        if (way[o * k + ends[x].at] < INFINITY) to = std::max(to, way[o * k + ends[x].at]);
        if (way[ends[x].at * k + o] < INFINITY) from = std::max(from, way[ends[x].at * k + o]);
      }
      most[x] = ends[x].in && ends[x].out ? std::min(to, from) : ends[x].out ? to : from;
    }
    // Every c at 0 keeps every route within `longest`; halve from there.
    double low = 0, high = longest;
    best.assign(ends.size(), 0);
    if (!routes.empty() && carried_within(routes, most, 0, c)) {
      best = c, high = 0;
    } else {
      while (high - low > 0.01) {
        const double mid = (low + high) / 2;
        if (carried_within(routes, most, mid, c))
          high = mid, best = c;
        else
          low = mid;
      }
    }
    // Then as near every route as can be, no route more than half as far
    // again off as the least largest difference lets it be.
    centre(routes, most, high * 1.5, best);
    for (uint32_t x = 0; x < ends.size(); ++x) carried[ends[x].link] += best[x];
  }
  return carried;
}

std::vector<long> link_units(const grid_graph& g, double unit_m) {
  const size_t n = g.node_vertex.size();
  std::vector<uint32_t> first(n + 1, 0), link(2 * g.links.size());
  for (const raw_link& l : g.links) ++first[l.a + 1], ++first[l.b + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (uint32_t i = 0; i < g.links.size(); ++i)
    link[next[g.links[i].a]++] = i, link[next[g.links[i].b]++] = i;
  auto degree = [&](uint32_t v) { return first[v + 1] - first[v]; };
  std::vector<long> units(g.links.size(), -1);
  // From node v along link i and on through the nodes of two links.
  auto run = [&](uint32_t i, uint32_t v) {
    double sum = 0;
    long given = 0;
    while (units[i] < 0) {
      sum += g.links[i].metres / unit_m;
      units[i] = std::clamp(std::lround(sum) - given, 0L, static_cast<long>(max_link_units));
      given += units[i];
      v = g.links[i].a == v ? g.links[i].b : g.links[i].a;
      if (degree(v) != 2) break;
      i = link[first[v]] == i ? link[first[v] + 1] : link[first[v]];
    }
  };
  for (uint32_t v = 0; v < n; ++v)
    if (degree(v) != 2)
      for (uint32_t k = first[v]; k < first[v + 1]; ++k) run(link[k], v);
  // Rings of nodes of two links each.
  for (uint32_t i = 0; i < g.links.size(); ++i) run(i, g.links[i].a);
  return units;
}

}  // namespace importer
