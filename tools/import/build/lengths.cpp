// The lengths a merged junction's contracted links leave to the links that
// reach it, so that the routes through it keep the lengths the roads give;
// and the lengths as stored, in whole units.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>

#include "build/build.h"
#include "workers.h"

namespace importer {

namespace {

// A link's end at a junction: the link, the junction's node it reaches (by
// its place among the junction's nodes), and whether a route enters (in)
// or leaves (out) the junction by it.
struct link_end {
  uint32_t link, at;
  bool in, out;
};

// A route entering by end x and leaving by end y (not the same link, whose
// far ends differ: a route back to where it came from is never the
// shortest) went way[x][y] metres within the junction. Where the roads
// give a shorter way between the two links' far ends than this one, it is
// never the shortest: then the sum needs only to be at least what keeps it
// from becoming shorter than that way (`at_least`, metres so much).
struct through {
  uint32_t x, y;
  double metres;
  bool at_least = false;
  double weight = 1;  // in the mean (centre)
};

// The system of bounds on the carried lengths c (one per end) that keeps
// every route through the junction within a slack of its way, with every c
// between 0 and its `most`. The sums c[x] + c[y] bounded both ways, two
// variables of coefficient +1 each: the system of differences over the
// values c and -c (node 2x holds c[x], node 2x+1 holds -c[x]), which has a
// solution exactly when its graph has no negative cycle; then c[x] is half
// the difference of its two nodes. Each edge bounds p[to] - p[from] by
// w, plus the slack where `slack` is set. The buffers are kept from one
// junction to the next.
struct bound_system {
  struct edge {
    uint32_t to;
    double w;
    bool slack;
  };
  struct from_edge {
    uint32_t from;
    edge e;
  };
  std::vector<from_edge> all;
  std::vector<uint32_t> first, next;  // node -> its first edge, by the node it leaves
  std::vector<edge> edges;
  std::vector<double> p;
  std::vector<uint32_t> queue, relaxed;
  std::vector<char> queued;
  size_t ends = 0;
  void make(const std::vector<through>& routes, const std::vector<double>& most) {
    ends = most.size();
    all.clear();
    for (const through& r : routes) {
      const uint32_t xp = 2 * r.x, xm = xp + 1, yp = 2 * r.y, ym = yp + 1;
      if (!r.at_least) {  // c[x] + c[y] <= metres + slack
        all.push_back({ym, {xp, r.metres, true}});
        all.push_back({xm, {yp, r.metres, true}});
      }
      // c[x] + c[y] >= metres - slack
      all.push_back({yp, {xm, -r.metres, true}});
      all.push_back({xp, {ym, -r.metres, true}});
    }
    for (uint32_t x = 0; x < ends; ++x) {
      all.push_back({2 * x + 1, {2 * x, 2 * most[x], false}});  // c[x] <= most[x]
      all.push_back({2 * x, {2 * x + 1, 0, false}});            // c[x] >= 0
    }
    first.assign(2 * ends + 1, 0);
    for (const from_edge& f : all) ++first[f.from + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    edges.resize(all.size());
    next.assign(first.begin(), first.end() - 1);
    for (const from_edge& f : all) edges[next[f.from]++] = f.e;
  }
  // Whether there is a solution within `slack`, and c one: shortest
  // distances from a virtual source at 0 to every node (Bellman and Ford,
  // a queue of the nodes whose distance fell); a node whose distance fell
  // as often as there are nodes lies on a negative cycle.
  bool solve(double slack, std::vector<double>& c) {
    const size_t n = 2 * ends;
    p.assign(n, 0);
    relaxed.assign(n, 0);
    queued.assign(n, 1);
    queue.resize(n);
    std::iota(queue.begin(), queue.end(), 0u);
    for (size_t q = 0; q < queue.size(); ++q) {
      const uint32_t u = queue[q];
      queued[u] = 0;
      for (uint32_t i = first[u]; i < first[u + 1]; ++i) {
        const edge& e = edges[i];
        const double d = p[u] + (e.slack ? e.w + slack : e.w);
        if (d >= p[e.to] - 1e-9) continue;
        p[e.to] = d;
        if (++relaxed[e.to] > n) return false;
        if (!queued[e.to]) queued[e.to] = 1, queue.push_back(e.to);
      }
    }
    c.resize(ends);
    for (size_t x = 0; x < ends; ++x) c[x] = (p[2 * x] - p[2 * x + 1]) / 2;
    return true;
  }
};

// Among the carried lengths that keep every route within `slack` (c one
// such), the nearest in the mean of the squared differences: each c in
// turn to the mean of what its routes ask of it, within what keeps its
// routes within `slack` and within 0 and its `most`, until none moves.
// `first` and `of` are buffers.
void centre(const std::vector<through>& routes, const std::vector<double>& most, double slack,
            std::vector<double>& c, std::vector<uint32_t>& first, std::vector<uint32_t>& of) {
  first.assign(c.size() + 2, 0);
  for (const through& r : routes) ++first[r.x + 2], ++first[r.y + 2];
  std::partial_sum(first.begin(), first.end(), first.begin());
  of.resize(2 * routes.size());
  for (uint32_t i = 0; i < routes.size(); ++i)
    of[first[routes[i].x + 1]++] = i, of[first[routes[i].y + 1]++] = i;
  for (int round = 0; round < 200; ++round) {
    double moved = 0;
    for (uint32_t x = 0; x < c.size(); ++x) {
      double low = 0, high = most[x], sum = 0, count = 0;
      for (uint32_t k = first[x]; k < first[x + 1]; ++k) {
        const through& r = routes[of[k]];
        const double other = r.x == x ? c[r.y] : c[r.x];
        low = std::max(low, r.metres - slack - other);
        if (r.at_least) continue;
        high = std::min(high, r.metres + slack - other);
        sum += r.weight * (r.metres - other), count += r.weight;
      }
      if (!count) continue;
      const double want = std::clamp(sum / count, std::min(low, c[x]), std::max(high, c[x]));
      moved = std::max(moved, std::fabs(want - c[x]));
      c[x] = want;
    }
    if (moved < 0.001) break;
  }
}

// How much more the way on along the same road counts than a turn when the
// carried lengths are brought near on the mean.
constexpr double straight_on = 5;

// How far the search for a shorter way than through a junction goes.
constexpr double alternatives_within = 1000;

// The links' arcs with what they carry, for the searches below.
arc_table carrying_arcs(const grid_graph& g) {
  static const int metres_only[kind_count + 1] = {};
  arc_table arcs = make_arc_table(g, metres_only);
  // make_arc_table gives each link's arcs in link order.
  std::vector<uint32_t> next(arcs.first.begin(), arcs.first.end() - 1);
  for (const raw_link& l : g.links) {
    if (l.direction >= 0) arcs.d[next[l.a]++] += l.carried;
    if (l.direction <= 0) arcs.d[next[l.b]++] += l.carried;
  }
  return arcs;
}

}  // namespace

namespace {

bool enters(const raw_link& l, uint32_t x) { return l.direction == 0 || (l.direction > 0) == (l.b == x); }
bool leaves(const raw_link& l, uint32_t x) { return l.direction == 0 || (l.direction > 0) == (l.a == x); }

// What fitting one junction after another needs: the graph, each node's
// junction and the links at every node, shared; and the buffers of one
// thread, kept from one junction to the next.
struct junction_fitter {
  const grid_graph& g;
  const std::vector<uint32_t>& junction;
  const incidence& at;
  local_search search;
  bound_system bounds;
  std::vector<uint32_t> centre_first, centre_of;
  std::vector<link_end> ends;
  std::vector<through> routes;
  std::vector<double> way, most, c, best;
  junction_fitter(const grid_graph& graph, const std::vector<uint32_t>& junction_of,
                  const incidence& links_at, const arc_table& arcs)
      : g(graph), junction(junction_of), at(links_at), search(arcs) {}
  // The lengths carried by the ends of the junction of the k nodes m, as
  // (link, length) in `out`.
  void fit(const uint32_t* m, size_t k, std::vector<std::pair<uint32_t, double>>& out);
};

void junction_fitter::fit(const uint32_t* m, size_t k, std::vector<std::pair<uint32_t, double>>& out) {
  // The ways between the junction's nodes over its own links (Floyd and
  // Warshall: a junction has a few nodes).
  // A node's place among the junction's few nodes.
  auto place = [&](uint32_t v) { return static_cast<uint32_t>(std::find(m, m + k, v) - m); };
  way.assign(k * k, INFINITY);
  for (size_t i = 0; i < k; ++i) way[i * k + i] = 0;
  ends.clear();
  for (size_t o = 0; o < k; ++o) {
    const uint32_t v = m[o];
    for (uint32_t e = at.first[v]; e < at.first[v + 1]; ++e) {
      const raw_link& l = g.links[at.link[e]];
      if (junction[l.a] != junction[l.b]) {
        ends.push_back({at.link[e], static_cast<uint32_t>(o), enters(l, v), leaves(l, v)});
        continue;
      }
      if (l.a != v) continue;
      const size_t a = place(l.a), b = place(l.b);
      const double metres = l.metres + l.carried;
      if (l.direction >= 0) way[a * k + b] = std::min(way[a * k + b], metres);
      if (l.direction <= 0) way[b * k + a] = std::min(way[b * k + a], metres);
    }
  }
  for (size_t c = 0; c < k; ++c)
    for (size_t a = 0; a < k; ++a)
      for (size_t b = 0; b < k; ++b)
        way[a * k + b] = std::min(way[a * k + b], way[a * k + c] + way[c * k + b]);
  if (ends.empty()) return;
  routes.clear();
  for (uint32_t x = 0; x < ends.size(); ++x)
    for (uint32_t y = 0; y < ends.size(); ++y) {
      const link_end &ex = ends[x], &ey = ends[y];
      if (!ex.in || !ey.out || ex.link == ey.link) continue;
      const uint32_t fx = other_end(g.links[ex.link], m[ex.at]), fy = other_end(g.links[ey.link], m[ey.at]);
      if (junction[fx] == junction[fy]) continue;
      const double w = way[ex.at * k + ey.at];
      if (w < INFINITY) routes.push_back({x, y, w});
    }
  // Where the roads between two ends' far nodes give a shorter way than
  // through the junction (searched as far as that way, at most
  // alternatives_within), the route through it is held only to stay no
  // shorter. (The routes are in the order of the ends they enter by.)
  for (size_t begin = 0, end = 0; begin < routes.size(); begin = end) {
    const uint32_t x = routes[begin].x;
    while (end < routes.size() && routes[end].x == x) ++end;
    const raw_link& lx = g.links[ends[x].link];
    auto via = [&](const through& r) {
      const raw_link& ly = g.links[ends[r.y].link];
      return lx.metres + lx.carried + r.metres + ly.metres + ly.carried;
    };
    // No way between two places is shorter than the straight line, and
    // roads seldom run much straighter than within a tenth of it: only
    // ways through that are longer are looked into.
    const uint32_t fx = other_end(lx, m[ends[x].at]);
    auto straight = [&](const through& r) {
      const point_m &p = g.node_m[fx], &q = g.node_m[other_end(g.links[ends[r.y].link], m[ends[r.y].at])];
      return std::hypot(p.x - q.x, p.y - q.y);
    };
    double radius = 0;
    for (size_t i = begin; i < end; ++i)
      if (via(routes[i]) > 1.1 * straight(routes[i]) + 10) radius = std::max(radius, via(routes[i]));
    if (radius == 0) continue;
    search.from(fx, std::min(radius, alternatives_within));
    for (size_t i = begin; i < end; ++i) {
      through& r = routes[i];
      const double around = search.dist(other_end(g.links[ends[r.y].link], m[ends[r.y].at]));
      if (around >= via(r) - 1) continue;
      r.at_least = true;
      r.metres -= via(r) - around;
    }
  }
  double longest = 0;
  for (const through& r : routes) longest = std::max(longest, std::fabs(r.metres));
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
  bounds.make(routes, most);
  if (!routes.empty() && bounds.solve(0, c)) {
    best = c, high = 0;
  } else {
    while (high - low > std::max(0.5, high / 20)) {
      const double mid = (low + high) / 2;
      if (bounds.solve(mid, c))
        high = mid, best = c;
      else
        low = mid;
    }
  }
  // Routes go straight on more often than they turn: the way on along
  // the same road, the straightest, counts straight_on times in the mean.
  for (size_t begin = 0, end = 0; begin < routes.size(); begin = end) {
    const uint32_t x = routes[begin].x;
    while (end < routes.size() && routes[end].x == x) ++end;
    const raw_link& lx = g.links[ends[x].link];
    double best_cos = -2;
    through* pick = nullptr;
    for (size_t i = begin; i < end; ++i) {
      through& r = routes[i];
      if (r.at_least) continue;
      const raw_link& ly = g.links[ends[r.y].link];
      if (lx.kind != ly.kind || lx.name != ly.name || lx.ref != ly.ref) continue;
      const point_m& from = g.node_m[other_end(lx, m[ends[x].at])];
      const point_m& to = g.node_m[other_end(ly, m[ends[r.y].at])];
      const point_m &p = g.node_m[m[ends[x].at]], &q = g.node_m[m[ends[r.y].at]];
      const double ix = p.x - from.x, iy = p.y - from.y, ox = to.x - q.x, oy = to.y - q.y;
      const double norm = std::hypot(ix, iy) * std::hypot(ox, oy);
      const double cs = norm > 0 ? (ix * ox + iy * oy) / norm : 0;
      if (cs > best_cos) best_cos = cs, pick = &r;
    }
    if (pick) pick->weight = straight_on;
  }
  centre(routes, most, high * 1.5, best, centre_first, centre_of);
  for (uint32_t x = 0; x < ends.size(); ++x) out.push_back({ends[x].link, best[x]});
}

}  // namespace

// Between a link that enters a junction at node m and one that leaves it at
// node m' a route went the way from m to m' over the links within the
// junction; once merged, it goes the two links' added lengths. So every
// link end gets a length c, chosen so that c of the end a route enters by
// plus c of the end it leaves by is as near the way it went as can be for
// all the routes through the junction at once: the largest difference as
// small as it can be (found to half a metre, or a twentieth, by halving),
// then as near on the mean as that allows (the way on along the road
// counting more), no route more than half as far again off. Ways through the junction that the roads around
// it beat count only as far as they must not become shorter. c lies between 0 and the farthest way from any
// of the junction's nodes to the end's (from the end's to any), so that a route that starts or ends at the
// junction is as long as one from some place within it.
std::vector<double> lengths_carried(const grid_graph& g, const std::vector<uint32_t>& junction,
                                    uint32_t count) {
  const uint32_t n = static_cast<uint32_t>(g.node_vertex.size());
  std::vector<double> carried(g.links.size(), 0);
  // The nodes of every junction, and the links at every node.
  std::vector<uint32_t> first_node(count + 1, 0), nodes(n);
  for (uint32_t v = 0; v < n; ++v) ++first_node[junction[v] + 1];
  std::partial_sum(first_node.begin(), first_node.end(), first_node.begin());
  {
    std::vector<uint32_t> next(first_node.begin(), first_node.end() - 1);
    for (uint32_t v = 0; v < n; ++v) nodes[next[junction[v]]++] = v;
  }
  const incidence links_at(g);
  const arc_table arcs = carrying_arcs(g);
  // The junctions are fitted apart, in blocks over the threads, each
  // thread with buffers of its own; what they carry is added up in the
  // order of the junctions.
  constexpr size_t block = 64;
  std::vector<std::vector<std::pair<uint32_t, double>>> out((count + block - 1) / block);
  std::mutex free_lock;
  std::vector<std::unique_ptr<junction_fitter>> free;
  run_in_blocks(count, block, [&](size_t begin, size_t end) {
    std::unique_ptr<junction_fitter> f;
    {
      std::lock_guard<std::mutex> hold(free_lock);
      if (!free.empty()) f = std::move(free.back()), free.pop_back();
    }
    if (!f) f = std::make_unique<junction_fitter>(g, junction, links_at, arcs);
    for (size_t j = begin; j < end; ++j) {
      const size_t k = first_node[j + 1] - first_node[j];
      if (k >= 2) f->fit(nodes.data() + first_node[j], k, out[begin / block]);
    }
    std::lock_guard<std::mutex> hold(free_lock);
    free.push_back(std::move(f));
  });
  for (const auto& o : out)
    for (const auto& [link, c] : o) carried[link] += c;
  return carried;
}

std::vector<long> link_units(const grid_graph& g, double unit_m) {
  const size_t n = g.node_vertex.size();
  const incidence at(g);
  const std::vector<uint32_t>&first = at.first, &link = at.link;
  std::vector<long> units(g.links.size(), -1);
  // From node v along link i and on through the nodes of two links.
  auto run = [&](uint32_t i, uint32_t v) {
    double sum = 0;
    long given = 0;
    while (units[i] < 0) {
      sum += g.links[i].metres / unit_m;
      units[i] = std::clamp(std::lround(sum) - given, 0L, static_cast<long>(max_link_units));
      given += units[i];
      v = other_end(g.links[i], v);
      if (at.degree(v) != 2) break;
      i = link[first[v]] == i ? link[first[v] + 1] : link[first[v]];
    }
  };
  for (uint32_t v = 0; v < n; ++v)
    if (at.degree(v) != 2)
      for (uint32_t k = first[v]; k < first[v + 1]; ++k) run(link[k], v);
  // Rings of nodes of two links each.
  for (uint32_t i = 0; i < g.links.size(); ++i) run(i, g.links[i].a);
  return units;
}

}  // namespace importer
