// From roads to the planner's network: topology, generalisation, the 100 m
// grid, node numbering, names, and fitting the planner's limits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <queue>
#include <set>
#include <unordered_map>

#include "import.h"

namespace importer {

// Returns the id of a string, which is its index in strings, adding it on first sight. The empty
// string gives 0, and build_network takes a zero name or ref to mean that a road has none. The map
// and the vector must grow together, since the vector's size at the moment of insertion becomes
// the id.
uint32_t data::intern(const std::string& s) {
  if (s.empty()) return 0;
  auto [it, inserted] = string_index.try_emplace(s, (uint32_t)strings.size());
  if (inserted) strings.push_back(s);
  return it->second;
}

namespace {

constexpr double grid_m = 100.0;     // one coordinate unit
// Lengths are written as units times ten in 16 bits: 6553 gives 65530, which fits, while 6554
// would give 65540 and wrap.
constexpr int max_link_units = 6553;  // a link's length in whole units, stored in tenths

struct union_find {
  std::vector<uint32_t> parent;
  explicit union_find(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  // Halves the path while walking up: nodes passed on the way are pointed at their grandparent, so
  // later lookups are shorter.
  uint32_t find(uint32_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  }
  void unite(uint32_t a, uint32_t b) {
    a = find(a), b = find(b);
    // The smaller index becomes the root. A parent is thus never larger than its child, which
    // rules out cycles and makes the root independent of the order of the unions.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// A maximal run of road between junctions, with one kind, direction and name.
struct chain {
  std::vector<uint32_t> vertices;
  uint8_t kind;
  int8_t direction;  // relative to the order of vertices
  uint32_t name, ref;
};

// A link before numbering: vertices (union-find roots) and metres.
struct raw_link {
  // In make_graph's local list these are vertex indices; in graph::links they have become indices
  // into node_vertex.
  uint32_t a, b;
  // Measured along the full line of the road, including the points that simplify drops, so
  // generalising the shape does not shorten the link.
  double metres;
  uint8_t kind;
  int8_t direction;  // +1 a to b only, -1 b to a only, 0 both
  uint32_t name, ref;
};

struct frame {
  double min_x, min_y, max_x, max_y;  // the roads, metres
  double clip_x0, clip_y0, clip_x1, clip_y1;  // border and places are kept inside
  // Metres subtracted before dividing by grid_m. Every grid coordinate depends on it, so it must
  // stay the same once nodes have been given their cells.
  double off_x, off_y;
};

// Douglas-Peucker: marks the points of pts[first..last] that must stay.
void simplify(const std::vector<vertex>& vs, const std::vector<uint32_t>& pts, double tol,
              std::vector<char>& keep) {
  // The list must not be empty, as its first and last points are marked at once. Chains hold at
  // least two points, and emit_piece turns away shorter pieces.
  keep.assign(pts.size(), 0);
  keep.front() = keep.back() = 1;
  if (pts.size() <= 2) return;
  // Ranges still to be examined, kept on an explicit stack so that a very long road cannot exhaust
  // the call stack. The ends of a range on it are already marked to stay.
  std::vector<std::pair<size_t, size_t>> stack{{0, pts.size() - 1}};
  double tol2 = tol * tol;
  while (!stack.empty()) {
    auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    const vertex& a = vs[pts[i]];
    const vertex& b = vs[pts[j]];
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double best = -1;
    size_t at = i;
    for (size_t k = i + 1; k < j; ++k) {
      const vertex& p = vs[pts[k]];
      double px = p.x - a.x, py = p.y - a.y, d2;
      // The range starts and ends at the same place, so there is no line to measure against and
      // the distance to that point is used.
      if (len2 <= 0) {
        d2 = px * px + py * py;
      } else {
        // Clamping measures to the segment and not to the endless line through it. From (0,0) to
        // (10,0), the point (13,4) gets t = 1 and a squared distance of 9 + 16 = 25.
        double t = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
        double ex = px - t * dx, ey = py - t * dy;
        d2 = ex * ex + ey * ey;
      }
      if (d2 > best) best = d2, at = k;
    }
    // A closed range is split at its farthest point even within the tolerance; otherwise a small
    // ring would shrink to a start and an end on the same spot.
    if (best > tol2 || (len2 <= 0 && best > 0)) {
      keep[at] = 1;
      stack.push_back({i, at});
      stack.push_back({at, j});
    }
  }
}

// Splits the roads at shared vertices and merges runs that agree.
std::vector<chain> make_chains(const data& d, const bool* kept) {
  size_t nv = d.vertices.size();
  // How many times kept roads pass through a vertex. The count stops at 255 to avoid wrapping to
  // 0; the code below asks just whether it is at least 2.
  std::vector<uint8_t> occ(nv, 0);
  std::vector<char> end(nv, 0);
  for (const way& w : d.ways) {
    // Roads of kinds not kept must not count here, so that their crossings no longer cut the
    // remaining roads and these can merge into longer chains.
    if (!kept[w.kind]) continue;
    for (uint32_t v : w.vertices)
      if (occ[v] < 255) ++occ[v];
    end[w.vertices.front()] = end[w.vertices.back()] = 1;
  }
  // Edges: pieces of ways between junctions.
  std::vector<chain> edges;
  for (const way& w : d.ways) {
    if (!kept[w.kind]) continue;
    chain e{{w.vertices.front()}, w.kind, w.direction, w.name, w.ref};
    for (size_t i = 1; i < w.vertices.size(); ++i) {
      uint32_t v = w.vertices[i];
      e.vertices.push_back(v);
      // Cut where roads share a vertex, where any kept road ends, and at the last vertex. Way
      // 1-2-3-4 with 3 shared gives 1-2-3 and 3-4; both hold vertex 3, which keeps them connected.
      if (occ[v] >= 2 || end[v] || i + 1 == w.vertices.size()) {
        edges.push_back(e);
        e.vertices.assign(1, v);
      }
    }
  }
  // Ends of edges at each junction.
  std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, int>>> at;
  at.reserve(edges.size() * 2);
  for (uint32_t i = 0; i < edges.size(); ++i) {
    // Side 0 means that the edge starts at this vertex, side 1 that it ends there. An edge that is
    // a loop is entered twice under the same vertex.
    at[edges[i].vertices.front()].push_back({i, 0});
    at[edges[i].vertices.back()].push_back({i, 1});
  }
  // Direction is left out because it depends on which way an edge is stored; the callers compare
  // it after turning the edge.
  auto same = [](const chain& a, const chain& b) {
    return a.kind == b.kind && a.name == b.name && a.ref == b.ref;
  };
  std::vector<char> used(edges.size(), 0);
  std::vector<chain> chains;
  for (uint32_t i = 0; i < edges.size(); ++i) {
    if (used[i]) continue;
    used[i] = 1;
    chain c = edges[i];
    // The other edge at junction v, if exactly two edge ends meet there and
    // the other edge has not been taken; oriented to start at v.
    auto next = [&](uint32_t v, uint32_t self) -> int64_t {
      // The result packs edge and side into one number: edge 7 met at its end is 7 * 2 + 1 = 15.
      // With three or more ends the vertex is a real junction, and with one it is a dead end, so
      // the chain stops in both cases.
      const auto& ends = at[v];
      if (ends.size() != 2) return -1;
      for (const auto& [e, side] : ends)
        if (e != self && !used[e]) return (int64_t)e * 2 + side;
      return -1;
    };
    uint32_t tail_edge = i, head_edge = i;
    while (true) {  // extend at the end
      int64_t n = next(c.vertices.back(), tail_edge);
      if (n < 0) break;
      chain e = edges[n / 2];
      // The edge ends at the junction, so it is turned round to continue from there. Its direction
      // changes sign with it: one-way +1 in the old order is -1 in the new.
      if (n % 2 == 1) {
        std::reverse(e.vertices.begin(), e.vertices.end());
        e.direction = (int8_t)-e.direction;
      }
      // The last test stops a merge that would close the chain into a ring. An edge refused here
      // is not marked used, so it still becomes part of another chain later.
      if (!same(c, e) || e.direction != c.direction || e.vertices.back() == c.vertices.front()) break;
      used[n / 2] = 1;
      tail_edge = (uint32_t)(n / 2);
      // The first vertex of the added edge is the one the chain already ends with, so it is
      // skipped.
      c.vertices.insert(c.vertices.end(), e.vertices.begin() + 1, e.vertices.end());
    }
    while (true) {  // extend at the start
      int64_t n = next(c.vertices.front(), head_edge);
      if (n < 0) break;
      chain e = edges[n / 2];
      if (n % 2 == 0) {  // it starts here: reverse it so that it ends here
        std::reverse(e.vertices.begin(), e.vertices.end());
        e.direction = (int8_t)-e.direction;
      }
      if (!same(c, e) || e.direction != c.direction || e.vertices.front() == c.vertices.back()) break;
      used[n / 2] = 1;
      head_edge = (uint32_t)(n / 2);
      // Mirrors the extension at the end: here the added edge's last vertex is the chain's present
      // first one and is left out.
      c.vertices.insert(c.vertices.begin(), e.vertices.begin(), e.vertices.end() - 1);
    }
    chains.push_back(std::move(c));
  }
  return chains;
}

// Border and places fill the planner's first view: the roads' box widened
// to the screen's 4:3 shape, plus the margin.
void set_clip(const options& opt, frame& f) {
  // Needs the min and max fields set. Roads 100 km by 30 km give a view of 100 by 75; with a
  // margin of 0.05 that adds 5 km on each side, so the half sizes end at 55 and 42.5 km.
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  double cx = (f.min_x + f.max_x) / 2, cy = (f.min_y + f.max_y) / 2;
  double vw = std::max(w, h * 4 / 3), vh = std::max(h, w * 3 / 4);
  double m = std::max(vw, vh) * opt.border_margin;
  vw = vw / 2 + m, vh = vh / 2 + m;
  f.clip_x0 = cx - vw, f.clip_x1 = cx + vw, f.clip_y0 = cy - vh, f.clip_y1 = cy + vh;
}

frame make_frame(const options& opt, const data& d, const std::vector<chain>& chains) {
  // The limits start inside out so that the first vertex sets them all. The chains must not be
  // empty; build_network checks that before calling.
  frame f{1e18, 1e18, -1e18, -1e18, 0, 0, 0, 0, 0, 0};
  for (const chain& c : chains)
    for (uint32_t v : c.vertices) {
      f.min_x = std::min(f.min_x, d.vertices[v].x), f.max_x = std::max(f.max_x, d.vertices[v].x);
      f.min_y = std::min(f.min_y, d.vertices[v].y), f.max_y = std::max(f.max_y, d.vertices[v].y);
    }
  set_clip(opt, f);
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  // With a named CRS its own coordinates are kept when they fit.
  double limit = 65535 * grid_m;
  if (!opt.crs.empty() && f.clip_x0 >= 0 && f.clip_y0 >= 0 && f.clip_x1 < limit && f.clip_y1 < limit) {
    f.off_x = f.off_y = 0;
  } else {
    // Rounding down to a whole kilometre keeps the offset at or below the clip box, also for
    // negative coordinates: -1500 becomes -2000, so the box starts at cell 5.
    f.off_x = std::floor(f.clip_x0 / 1000) * 1000;
    f.off_y = std::floor(f.clip_y0 / 1000) * 1000;
  }
  if (f.clip_x1 - f.off_x >= limit || f.clip_y1 - f.off_y >= limit) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the roads span %.0f km by %.0f km; the planner's coordinates hold at most "
                  "6553 km in 100 m units",
                  w / 1000, h / 1000);
    tool_fail(buf);
  }
  return f;
}

// Rounds to the nearest cell: 1260 m with an offset of 1000 m is 2.6 units, thus cell 3. The clamp
// pins points beyond the grid to its edge, so that the result fits 16 bits.
int cell(double metres, double offset) {
  return (int)std::clamp(std::lround((metres - offset) / grid_m), 0L, 65535L);
}

// The network in metres with nodes as union-find roots of vertices.
struct graph {
  std::vector<raw_link> links;
  std::vector<uint32_t> node_vertex;  // node index -> representative vertex
  // Runs parallel to node_vertex: a node added to one must be added to all three.
  std::vector<int> node_x, node_y;     // grid
  // All three count links that were left out, not nodes.
  uint64_t self_loops = 0, small_components = 0, cut_off = 0;
};

graph make_graph(const options& opt, const data& d, const std::vector<chain>& chains,
                 const frame& f, double tol, progress_bar& bar) {
  graph g;
  union_find uf(d.vertices.size());
  std::vector<raw_link> links;
  std::vector<char> keep;
  std::vector<double> along;
  std::vector<size_t> emitted;
  for (size_t ci = 0; ci < chains.size(); ++ci) {
    if ((ci & 1023) == 0) bar.update(ci);
    const chain& c = chains[ci];
    const auto& pts = c.vertices;
    // Running length in metres from the start of the chain, taken from longitude and latitude,
    // whereas simplify measures in projected x and y.
    along.assign(pts.size(), 0);
    for (size_t i = 1; i < pts.size(); ++i) {
      const vertex& a = d.vertices[pts[i - 1]];
      const vertex& b = d.vertices[pts[i]];
      along[i] = along[i - 1] + geodesic_metres(a.lon, a.lat, b.lon, b.lat);
    }
    simplify(d.vertices, pts, tol, keep);
    // Kept points that fall on the cell of the point before them are left out;
    // the end of the chain always stays.
    emitted.assign(1, 0);
    auto cx = [&](size_t i) { return cell(d.vertices[pts[i]].x, f.off_x); };
    auto cy = [&](size_t i) { return cell(d.vertices[pts[i]].y, f.off_y); };
    for (size_t i = 1; i < pts.size(); ++i) {
      if (!keep[i]) continue;
      bool last = i + 1 == pts.size();
      size_t prev = emitted.back();
      bool same_cell = cx(i) == cx(prev) && cy(i) == cy(prev);
      if (!last) {
        if (!same_cell) emitted.push_back(i);
        continue;
      }
      // The end takes the place of the kept point before it when both share a cell: {0, 4} with
      // end 7 becomes {0, 7}. The size test protects the start of the chain, which must stay too.
      if (same_cell && emitted.size() > 1) emitted.pop_back();
      emitted.push_back(i);
    }
    if (emitted.size() == 2 && cx(0) == cx(emitted[1]) && cy(0) == cy(emitted[1]) &&
        c.direction == 0 && along.back() < 5.0) {
      // The ends meet on the grid and nothing lies between them: one node.
      // Ends joined by a real road (or a one-way one) stay two nodes at the
      // same point, so that no length and no direction is lost.
      uf.unite(pts.front(), pts.back());
      continue;
    }
    for (size_t k = 1; k < emitted.size(); ++k) {
      size_t i = emitted[k - 1], j = emitted[k];
      // The difference of the running lengths covers the dropped points in between, so the pieces
      // of a chain add up to its full length.
      links.push_back({pts[i], pts[j], along[j] - along[i], c.kind, c.direction, c.name, c.ref});
    }
  }
  // Nodes: the roots of the vertices the links use.
  std::unordered_map<uint32_t, uint32_t> node_of;
  for (raw_link& l : links) {
    // Roots are looked up after all chains have been handled, because a later union can still
    // change the root of a vertex that an earlier link uses.
    l.a = uf.find(l.a), l.b = uf.find(l.b);
    if (l.a == l.b) {
      ++g.self_loops;
      continue;
    }
    for (uint32_t v : {l.a, l.b}) {
      auto [it, inserted] = node_of.try_emplace(v, (uint32_t)g.node_vertex.size());
      if (inserted) {
        g.node_vertex.push_back(v);
        // Vertices are united only when they fall on the same cell, so the root's cell holds for
        // the whole group.
        g.node_x.push_back(cell(d.vertices[v].x, f.off_x));
        g.node_y.push_back(cell(d.vertices[v].y, f.off_y));
      }
    }
    g.links.push_back({node_of[l.a], node_of[l.b], l.metres, l.kind, l.direction, l.name, l.ref});
  }
  // Only the largest part in which every node reaches every other.
  if (opt.strongly_connected && !g.links.empty()) {
    size_t n = g.node_vertex.size();
    std::vector<std::vector<uint32_t>> out(n);
    for (const raw_link& l : g.links) {
      // Direction 0 passes both tests and gives an arc each way; +1 gives just a to b, and -1 just
      // b to a.
      if (l.direction >= 0) out[l.a].push_back(l.b);
      if (l.direction <= 0) out[l.b].push_back(l.a);
    }
    // Tarjan's algorithm without recursion.
    std::vector<int64_t> index(n, -1), low(n, 0);
    std::vector<char> on_stack(n, 0);
    std::vector<uint32_t> stack, component(n, 0);
    // Stands in for the call stack: a node and the position of the next outgoing arc to follow.
    std::vector<std::pair<uint32_t, size_t>> call;
    int64_t counter = 0;
    uint32_t components = 0, best = 0, best_size = 0;
    for (uint32_t root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      call.push_back({root, 0});
      while (!call.empty()) {
        auto& [v, next] = call.back();
        if (next == 0 && index[v] < 0) {
          index[v] = low[v] = counter++;
          stack.push_back(v);
          on_stack[v] = 1;
        }
        if (next < out[v].size()) {
          uint32_t w = out[v][next++];
          // Pushing can move the stack's storage, after which v and next no longer refer to
          // anything valid. They must not be touched between this push and the next turn of the
          // loop.
          if (index[w] < 0) call.push_back({w, 0});
          else if (on_stack[w]) low[v] = std::min(low[v], index[w]);
          continue;
        }
        // No arc from here or below leads to an earlier node still on the stack, so everything
        // above v on the stack, with v itself, forms one component.
        if (low[v] == index[v]) {
          uint32_t size = 0, w;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[w] = 0;
            component[w] = components;
            ++size;
          } while (w != v);
          // The strict comparison keeps the first component found when two are equally large.
          if (size > best_size) best_size = size, best = components;
          ++components;
        }
        // A copy is needed, since v refers into the entry that is about to be popped. The finished
        // node's low value is then handed to its parent, as a recursive call would do on return.
        uint32_t done = v;
        call.pop_back();
        if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
      }
    }
    std::vector<raw_link> kept_links;
    for (const raw_link& l : g.links) {
      if (component[l.a] == best && component[l.b] == best) kept_links.push_back(l);
      else ++g.cut_off;
    }
    g.links = std::move(kept_links);
  }
  // Small pieces of network.
  if (opt.min_component > 1 || opt.strongly_connected) {
    // Pieces are formed here without regard to direction. The block also runs after the strongly
    // connected cut, because the renumbering below is what removes the nodes that lost all their
    // links.
    union_find comp(g.node_vertex.size());
    for (const raw_link& l : g.links) comp.unite(l.a, l.b);
    std::vector<uint32_t> size(g.node_vertex.size(), 0);
    for (uint32_t n = 0; n < g.node_vertex.size(); ++n) ++size[comp.find(n)];
    std::vector<raw_link> kept_links;
    for (const raw_link& l : g.links) {
      // Testing one end is enough: the link itself has put both ends into the same piece.
      if ((int)size[comp.find(l.a)] >= opt.min_component) kept_links.push_back(l);
      else ++g.small_components;
    }
    // Renumber the nodes still used.
    std::vector<int64_t> renum(g.node_vertex.size(), -1);
    graph h;
    for (raw_link& l : kept_links) {
      for (uint32_t* n : {&l.a, &l.b}) {
        // Nodes get new numbers in the order the remaining links use them; nodes without a link
        // are never reached and so drop out.
        if (renum[*n] < 0) {
          renum[*n] = (int64_t)h.node_vertex.size();
          h.node_vertex.push_back(g.node_vertex[*n]);
          h.node_x.push_back(g.node_x[*n]);
          h.node_y.push_back(g.node_y[*n]);
        }
        *n = (uint32_t)renum[*n];
      }
    }
    h.links = std::move(kept_links);
    // The new graph replaces g as a whole, so the counts gathered so far have to be carried over.
    h.self_loops = g.self_loops;
    h.small_components = g.small_components;
    h.cut_off = g.cut_off;
    g = std::move(h);
  }
  return g;
}

// The longest distance and time (metres, and metres at 50 km/h) of the
// paths the planner's search finds, estimated from searches out of the
// outermost nodes and out of the farthest nodes those reach.
void longest_paths(const graph& g, const int* speed, int time_percentage, double& max_d,
                   double& max_t) {
  size_t n = g.node_vertex.size();
  max_d = max_t = 0;
  if (n == 0) return;
  struct arc {
    uint32_t to;
    double d, t;
  };
  std::vector<std::vector<arc>> out(n);
  for (const raw_link& l : g.links) {
    // Time is expressed as the metres covered at 50 km/h: 1000 m at 100 km/h counts as 500. A
    // speed below 1 is raised to 1 to avoid dividing by zero.
    double t = l.metres * 50.0 / std::max(1, speed[l.kind]);
    if (l.direction >= 0) out[l.a].push_back({l.b, l.metres, t});
    if (l.direction <= 0) out[l.b].push_back({l.a, l.metres, t});
  }
  std::vector<uint32_t> sources;
  // Adds the node with the smallest key. The calls below use negated keys to find the largest, and
  // sums and differences for the four diagonal corners; one node may be added more than once.
  auto extreme = [&](auto key) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < n; ++i)
      if (key(i) < key(best)) best = i;
    sources.push_back(best);
  };
  extreme([&](uint32_t i) { return g.node_x[i]; });
  extreme([&](uint32_t i) { return -g.node_x[i]; });
  extreme([&](uint32_t i) { return g.node_y[i]; });
  extreme([&](uint32_t i) { return -g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_x[i] + g.node_y[i]; });
  extreme([&](uint32_t i) { return -g.node_x[i] - g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_x[i] - g.node_y[i]; });
  extreme([&](uint32_t i) { return g.node_y[i] - g.node_x[i]; });
  std::vector<double> cost(n), dist(n), time(n);
  // 0 weighs distance alone, 100 time alone, and the third is the blend set in the options. The
  // set drops a repeated value, which saves a round of searches.
  std::set<int> percentages{0, 100, time_percentage};
  for (int p : percentages) {
    std::vector<uint32_t> todo = sources;
    // The list grows while it is walked: the eight searches from the sources each add their
    // farthest node, giving sixteen searches per percentage. Access is by index because growth may
    // move the elements.
    for (size_t round = 0; round < todo.size(); ++round) {
      uint32_t s = todo[round];
      // Resetting the cost is enough, as dist and time are written together with it and read just
      // for nodes reached in this search.
      std::fill(cost.begin(), cost.end(), INFINITY);
      using item = std::pair<double, uint32_t>;
      std::priority_queue<item, std::vector<item>, std::greater<item>> q;
      cost[s] = dist[s] = time[s] = 0;
      q.push({0, s});
      uint32_t far = s;
      while (!q.empty()) {
        auto [c, u] = q.top();
        q.pop();
        // A node is queued again whenever a cheaper way is found; entries with an older, higher
        // cost are skipped here.
        if (c > cost[u]) continue;
        max_d = std::max(max_d, dist[u]);
        max_t = std::max(max_t, time[u]);
        if (c > cost[far]) far = u;
        for (const arc& a : out[u]) {
          // With p = 60, an arc of 1000 m that takes 500 in time units costs (500 * 60 + 1000 *
          // 40) / 100 = 700.
          double nc = c + (a.t * p + a.d * (100 - p)) / 100;
          if (nc < cost[a.to]) {
            // Distance and time follow the cheapest path by cost and are not minimised themselves,
            // so a time-based route can yield a longer distance than the shortest one.
            cost[a.to] = nc, dist[a.to] = dist[u] + a.d, time[a.to] = time[u] + a.t;
            q.push({nc, a.to});
          }
        }
      }
      if (round < sources.size()) todo.push_back(far);
    }
  }
}

std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
  return s;
}

// Shortens a population for a six-character field: 850 stays 850, 3456 becomes 3.5k, 45600 becomes
// 46k and 1234567 becomes 1.2M. Zero or less gives an empty text.
std::string compact_population(int64_t p) {
  char buf[16];
  if (p <= 0) return "";
  if (p < 1000) std::snprintf(buf, sizeof buf, "%d", (int)p);
  else if (p < 10000) std::snprintf(buf, sizeof buf, "%.1fk", (double)p / 1000);
  else if (p < 1000000) std::snprintf(buf, sizeof buf, "%dk", (int)std::lround((double)p / 1000));
  else std::snprintf(buf, sizeof buf, "%.1fM", (double)p / 1e6);
  return buf;
}

// A lower rank is placed earlier among places of equal population; kinds not in the list share the
// last rank, 5.
int place_rank(const std::string& kind) {
  static const char* const order[] = {"city", "town", "suburb", "village", "hamlet"};
  for (int i = 0; i < 5; ++i)
    if (kind == order[i]) return i;
  return 5;
}

}  // namespace

// Rebuilds the graph with a growing tolerance and then fewer kinds until it fits, and afterwards
// turns it into the numbered tables. The later steps depend on their order: the view before places
// and border, the cutting of long links before numbering, and sorted links before the place
// records.
network build_network(const options& opt, data& d, const projection& proj) {
  (void)proj;
  network net;
  for (int k = 1; k <= kind_count; ++k) net.speed[k] = opt.speed[k];
  // Speeds from a speed field: the length-weighted mean per kind.
  {
    double sum[kind_count + 1] = {}, len[kind_count + 1] = {};
    for (const way& w : d.ways) {
      if (w.speed <= 0) continue;
      double m = 0;
      for (size_t i = 1; i < w.vertices.size(); ++i) {
        const vertex& a = d.vertices[w.vertices[i - 1]];
        const vertex& b = d.vertices[w.vertices[i]];
        m += geodesic_metres(a.lon, a.lat, b.lon, b.lat);
      }
      // Weighted by length: 1 km at 50 and 3 km at 90 give 80. Roads without a speed were skipped
      // above and do not pull the mean down.
      sum[w.kind] += w.speed * m, len[w.kind] += m;
    }
    for (int k = 1; k <= kind_count; ++k)
      if (!opt.speed_given[k] && len[k] > 0) net.speed[k] = std::max(1, (int)std::lround(sum[k] / len[k]));
  }

  // A working copy that loses kinds as the network is fitted; opt.kept stays as given and is what
  // the error message lists.
  bool kept[kind_count + 1];
  std::copy(std::begin(opt.kept), std::end(opt.kept), std::begin(kept));
  double tol = opt.tolerance;
  std::vector<std::string> dropped;
  graph g;
  frame f{};
  int factor = 1;
  // Ends because a pass that does not fit either raises the tolerance towards its maximum or, once
  // there, removes a kind. Chains are made anew each time, since a removed kind lets other roads
  // merge.
  while (true) {
    std::vector<chain> chains = make_chains(d, kept);
    if (chains.empty()) {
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
      if (!dropped.empty()) msg = "the network cannot be fitted into the planner's limits";
      tool_fail(msg);
    }
    f = make_frame(opt, d, chains);
    {
      progress_bar bar(opt, "building", chains.size());
      g = make_graph(opt, d, chains, f, tol, bar);
    }
    if (g.links.empty()) tool_fail("the roads make no link: every road lies within one 100 m cell");
    // A first test without the extra nodes of cut links, so that the costly path searches are not
    // run on a network that is too large anyway.
    bool fits = (int64_t)g.node_vertex.size() <= opt.max_nodes && (int64_t)g.links.size() <= opt.max_links;
    double max_d = 0, max_t = 0;
    if (fits) {
      // A longest path of 2000 km gives 2000000 * 1.25 / 655350 = 3.8, so the factor becomes 4 and
      // one distance unit 40 m.
      longest_paths(g, net.speed, opt.time_percentage, max_d, max_t);
      // The distance unit (tens of metres) keeps every path below 65536
      // units, with room for paths the estimate missed.
      factor = std::max(1, (int)std::ceil(std::max(max_d, max_t) * 1.25 / (65535.0 * 10)));
    }
    net.longest_path_m = max_d;
    // Turns metres at 50 km/h into minutes: 100000 is 100 km, two hours, thus 120.
    net.longest_time_min = max_t / 1000.0 / 50.0 * 60.0;
    double unit_m = factor * 10.0;
    uint64_t extra = 0;
    for (const raw_link& l : g.links) {
      long units = std::lround(l.metres / unit_m);
      // Cutting a link into k pieces adds k - 1 nodes and as many links. With 10 m units, 150 km
      // is 15000 units: three pieces, two extra.
      if (units > max_link_units) extra += (uint64_t)((units + max_link_units - 1) / max_link_units) - 1;
    }
    uint64_t nodes = g.node_vertex.size() + extra, links = g.links.size() + extra;
    if (fits && (int64_t)nodes <= opt.max_nodes && (int64_t)links <= opt.max_links) break;
    if (tol < opt.max_tolerance) {
      // Starting from 0 the tolerance goes 10, 20, 40 and so on, and ends exactly at the maximum.
      tol = std::min(opt.max_tolerance, std::max(10.0, tol * 2));
      continue;
    }
    // Drop the least important kind that the network has.
    bool present[kind_count + 1] = {};
    for (const raw_link& l : g.links) present[l.kind] = true;
    int drop = 0, still = 0;
    for (int k = 1; k <= kind_count; ++k) {
      // A kind without links in the graph is switched off here and not counted, since dropping it
      // would not make the network smaller.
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
                    (unsigned long long)nodes, (unsigned long long)links, kind_of(drop).name, tol,
                    opt.max_nodes, opt.max_links);
      tool_fail(buf);
    }
    // The tolerance stays at its maximum from here on; it is not lowered again for the smaller
    // network.
    kept[drop] = false;
    dropped.push_back(kind_of(drop).name);
  }
  net.tolerance = tol;
  net.distance_factor = factor;
  net.offset_x = f.off_x, net.offset_y = f.off_y;
  net.self_loops = g.self_loops;
  net.small_components = g.small_components;
  net.cut_off = g.cut_off;
  if (tol > opt.tolerance) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "raised the tolerance from %.0f m to %.0f m to fit", opt.tolerance, tol);
    net.notes.push_back(buf);
  }
  if (!dropped.empty()) net.notes.push_back("dropped " + join(dropped, ", ") + " to fit");

  // The extent of what was kept (pieces may have been dropped) decides the
  // first view, which places and border fill.
  {
    int x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
    for (size_t i = 0; i < g.node_x.size(); ++i) {
      x0 = std::min(x0, g.node_x[i]), x1 = std::max(x1, g.node_x[i]);
      y0 = std::min(y0, g.node_y[i]), y1 = std::max(y1, g.node_y[i]);
    }
    // Back from cells to metres, with the offsets left alone: the nodes already have their cells,
    // and places and border must land on the same grid.
    f.min_x = f.off_x + x0 * grid_m, f.max_x = f.off_x + x1 * grid_m;
    f.min_y = f.off_y + y0 * grid_m, f.max_y = f.off_y + y1 * grid_m;
    set_clip(opt, f);
  }

  // Long links are cut into pieces the LINKS file can hold.
  double unit_m = factor * 10.0;
  {
    std::vector<raw_link> links;
    for (const raw_link& l : g.links) {
      long units = std::lround(l.metres / unit_m);
      if (units <= max_link_units) {
        links.push_back(l);
        continue;
      }
      // Rounds up, so that no piece is longer than a link may be; 6554 units already make two
      // pieces.
      int pieces = (int)((units + max_link_units - 1) / max_link_units);
      uint32_t prev = l.a;
      for (int k = 1; k <= pieces; ++k) {
        uint32_t to = l.b;
        if (k < pieces) {
          to = (uint32_t)g.node_vertex.size();
          // A cut point has no vertex of its own; the start's vertex is entered to keep the three
          // node lists equally long.
          g.node_vertex.push_back(g.node_vertex[l.a]);
          // Cut points lie on the straight line between the ends: from x = 100 to 400 in three
          // pieces they fall at 200 and 300.
          g.node_x.push_back((int)std::lround(g.node_x[l.a] + (g.node_x[l.b] - g.node_x[l.a]) * (double)k / pieces));
          g.node_y.push_back((int)std::lround(g.node_y[l.a] + (g.node_y[l.b] - g.node_y[l.a]) * (double)k / pieces));
        }
        links.push_back({prev, to, l.metres / pieces, l.kind, l.direction, l.name, l.ref});
        prev = to;
      }
      ++net.split_links;
    }
    g.links = std::move(links);
  }

  // Nodes numbered in ascending x (then y, then the order they were made).
  size_t n = g.node_vertex.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (g.node_x[a] != g.node_x[b]) return g.node_x[a] < g.node_x[b];
    if (g.node_y[a] != g.node_y[b]) return g.node_y[a] < g.node_y[b];
    // The order of creation settles nodes on the same cell, which makes the numbering the same on
    // every run.
    return a < b;
  });
  std::vector<uint32_t> number(n);
  // Inverts the order and counts from 1: the order {2, 0, 1} gives node 2 the number 1, node 0 the
  // number 2 and node 1 the number 3.
  for (uint32_t i = 0; i < n; ++i) number[order[i]] = i + 1;
  net.nodes.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    net.nodes[i].x = (uint16_t)g.node_x[order[i]];
    net.nodes[i].y = (uint16_t)g.node_y[order[i]];
  }

  // Links: larger node first, the direction class turned to match.
  struct numbered {
    net_link l;
    // Index into g.links. It survives the sort below and leads back to the road's name and number.
    uint32_t source;
  };
  std::vector<numbered> links;
  links.reserve(g.links.size());
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& r = g.links[i];
    uint32_t a = number[r.a], b = number[r.b];
    int dir = r.direction;  // relative to a -> b
    // A one-way road from node 3 to node 8 is stored as first 8, second 3; its direction turns
    // from +1 to -1 and so becomes class 2, second to first.
    if (a < b) std::swap(a, b), dir = -dir;
    // Now a is the first node: dir +1 means first to second only.
    int cls = dir > 0 ? 0 : dir < 0 ? 2 : 1;
    long units = std::lround(r.metres / unit_m);
    net_link l;
    l.first = (uint16_t)a;
    l.second = (uint16_t)b;
    l.length = (uint16_t)std::min<long>(65530, units * 10);
    // The class sits above the low four bits: a two-way road of kind 5 becomes 16 + 5 = 21. Kinds
    // must stay below 16 or they would spill into the class.
    l.road_type = (uint8_t)(16 * cls + r.kind);
    links.push_back({l, i});
    ++net.links_per_kind[r.kind];
    net.km_per_kind[r.kind] += r.metres / 1000;
  }
  std::sort(links.begin(), links.end(), [](const numbered& x, const numbered& y) {
    if (x.l.first != y.l.first) return x.l.first < y.l.first;
    if (x.l.second != y.l.second) return x.l.second < y.l.second;
    if (x.l.road_type != y.l.road_type) return x.l.road_type < y.l.road_type;
    if (x.l.length != y.l.length) return x.l.length < y.l.length;
    // Links alike in all stored fields keep a fixed order, so the same input gives the same
    // output.
    return x.source < y.source;
  });
  for (const numbered& x : links) net.links.push_back(x.l);

  // PLACES: the road number, then the names of the roads meeting at the node.
  {
    struct seen {
      uint8_t kind;
      uint32_t link;
      uint32_t name, ref;
    };
    // One more than the nodes, because node numbers start at 1.
    std::vector<std::vector<seen>> at(n + 1);
    for (const numbered& x : links) {
      const raw_link& r = g.links[x.source];
      at[x.l.first].push_back({r.kind, x.source, r.name, r.ref});
      at[x.l.second].push_back({r.kind, x.source, r.name, r.ref});
    }
    std::map<std::string, uint16_t> records;
    for (uint32_t node = 1; node <= n; ++node) {
      auto& s = at[node];
      // The lowest kind number comes first and decides which road number is shown. Being stable,
      // the sort leaves roads of one kind in the order of the sorted links.
      std::stable_sort(s.begin(), s.end(), [](const seen& a, const seen& b) { return a.kind < b.kind; });
      std::vector<std::string> names, refs;
      for (const seen& x : s) {
        if (x.name) {
          std::string nm = to_latin1(d.strings[x.name]);
          // Compared after conversion, so that names which become equal in Latin-1 are listed
          // once.
          if (std::find(names.begin(), names.end(), nm) == names.end()) names.push_back(nm);
        }
        if (x.ref) {
          std::string rf = to_latin1(d.strings[x.ref]);
          if (std::find(refs.begin(), refs.end(), rf) == refs.end()) refs.push_back(rf);
        }
      }
      if (names.empty() && refs.empty()) continue;
      // A road number longer than its six characters loses its blanks
      // first ("E 45.01" shows as E45.01, not as the other number E 45.0).
      std::string number = refs.empty() ? "" : refs.front();
      if (number.size() > 6) number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
      std::string text = fit(number, 6) +
                         fit(names.empty() ? join(refs, "/") : join(names, "/"), 20);
      // Nodes with the same text share one record. Records are numbered from 1 in order of first
      // use, and nodes skipped above keep the default value of place_record.
      auto [it, inserted] = records.try_emplace(text, (uint16_t)(net.place_records.size() + 1));
      if (inserted) net.place_records.push_back(text);
      net.nodes[node - 1].place_record = it->second;
    }
  }

  // The place list: inside the first view, largest first, labels that would
  // overlap on the full map left out.
  {
    struct candidate {
      const place* p;
      int x, y;
    };
    std::vector<candidate> cands;
    for (const place& p : d.places) {
      if (p.x < f.clip_x0 || p.x > f.clip_x1 || p.y < f.clip_y0 || p.y > f.clip_y1) continue;
      cands.push_back({&p, cell(p.x, f.off_x), cell(p.y, f.off_y)});
    }
    net.places_offered = cands.size();
    // The order matters because the loop below is greedy: a place accepted earlier keeps its spot
    // and pushes out later ones whose labels would overlap it.
    std::stable_sort(cands.begin(), cands.end(), [](const candidate& a, const candidate& b) {
      if (a.p->population != b.p->population) return a.p->population > b.p->population;
      int ra = place_rank(a.p->kind), rb = place_rank(b.p->kind);
      if (ra != rb) return ra < rb;
      if (a.p->name != b.p->name) return a.p->name < b.p->name;
      if (a.x != b.x) return a.x < b.x;
      return a.y < b.y;
    });
    // The planner's first view on a 640 x 480 screen: the roads' extent with
    // room for the menu bar above, widened to the map area's shape. Labels
    // (96 x 8 pixels, right of and above their place) must lie inside it.
    double w = f.max_x - f.min_x, h = (f.max_y - f.min_y) * (1 + 16.0 / 480);
    // The tighter direction decides. Roads 63.6 km wide and 30 km high give 100 m per pixel from
    // the width against 68 from the height, so a label of 96 pixels covers 9.6 km.
    double mpp = std::max(w / 636.0, h / 456.0);  // metres per pixel
    if (mpp <= 0) mpp = grid_m;
    double cx = (f.min_x + f.max_x) / 2, cy = f.min_y + h / 2;
    double vx0 = cx - 318 * mpp, vx1 = cx + 318 * mpp;
    double vy0 = cy - 236 * mpp, vy1 = cy + 236 * mpp - 16 * mpp;
    double upp = mpp / grid_m;  // units per pixel
    struct box {
      double x0, y0, x1, y1;
    };
    std::vector<box> taken;
    std::set<std::pair<std::string, std::pair<int, int>>> same;
    for (const candidate& c : cands) {
      std::string name = to_latin1(c.p->name);
      // Same name within the same block of 20 by 20 units, 2 km each way. The name is recorded
      // before the tests below, so a place hidden by them still hides its later duplicates.
      if (!same.insert({name, {c.x / 20, c.y / 20}}).second) {
        ++net.places_hidden;  // the same place from two sources
        continue;
      }
      if (opt.declutter &&
          (c.p->x < vx0 || c.p->x + 96 * mpp > vx1 || c.p->y < vy0 || c.p->y + 8 * mpp > vy1)) {
        ++net.places_hidden;  // its label would be cut at the edge of the map
        continue;
      }
      // The label's area in grid units, with 4 pixels of room at the sides and 2 above and below.
      box b{c.x - 4 * upp, c.y - 2 * upp, c.x + (96 + 4) * upp, c.y + (8 + 2) * upp};
      if (opt.declutter) {
        bool overlap = false;
        for (const box& t : taken)
          overlap |= b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1;
        if (overlap) {
          ++net.places_hidden;
          continue;
        }
      }
      // A maximum of 0 means no limit. The loop goes on past the limit so that the places left out
      // are still counted.
      if (opt.max_places && (int)net.place_list.size() >= opt.max_places) {
        ++net.places_hidden;
        continue;
      }
      taken.push_back(b);
      std::string field = c.p->population > 0 ? compact_population(c.p->population) : to_latin1(c.p->kind);
      net.place_list.push_back({fit(field, 6) + fit(name, 20), (uint16_t)c.x, (uint16_t)c.y});
    }
  }

  // Border: clipped to the first view, simplified, on the grid.
  {
    std::set<std::array<uint16_t, 4>> seen_segments;
    auto add = [&](int x1, int y1, int x2, int y2) {
      if (x1 == x2 && y1 == y2) return;
      std::array<uint16_t, 4> k{(uint16_t)x1, (uint16_t)y1, (uint16_t)x2, (uint16_t)y2};
      std::array<uint16_t, 4> r{(uint16_t)x2, (uint16_t)y2, (uint16_t)x1, (uint16_t)y1};
      // A line shared by two neighbouring areas often comes twice, in opposite directions; it is
      // written once.
      if (seen_segments.count(k) || seen_segments.count(r)) return;
      seen_segments.insert(k);
      net.border.push_back({k[0], k[1], k[2], k[3]});
    };
    auto emit_piece = [&](std::vector<vertex>& piece) {
      if (piece.size() < 2) return;
      std::vector<uint32_t> idx(piece.size());
      // simplify works on indices into a vertex list, so the piece is passed with the plain
      // sequence 0, 1, 2 and so on.
      std::iota(idx.begin(), idx.end(), 0u);
      std::vector<char> keep;
      simplify(piece, idx, tol, keep);
      int px = -1, py = -1;
      for (size_t i = 0; i < piece.size(); ++i) {
        if (!keep[i]) continue;
        int x = cell(piece[i].x, f.off_x), y = cell(piece[i].y, f.off_y);
        if (px >= 0) add(px, py, x, y);
        px = x, py = y;
      }
    };
    // Liang-Barsky clipping of one segment to the view.
    auto clip = [&](vertex a, vertex b, vertex& ca, vertex& cb) {
      double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
      double p[4] = {-dx, dx, -dy, dy};
      double q[4] = {a.x - f.clip_x0, f.clip_x1 - a.x, a.y - f.clip_y0, f.clip_y1 - a.y};
      for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge sets no
        // limit.
        if (p[i] == 0) {
          if (q[i] < 0) return false;
        } else {
          double t = q[i] / p[i];
          // Entering an edge raises the start and leaving lowers the end. For x from -100 to 300
          // in a view from 0 to 200, t0 becomes 0.25 and t1 0.75, which gives the points 0 and
          // 200.
          if (p[i] < 0) t0 = std::max(t0, t);
          else t1 = std::min(t1, t);
        }
      }
      if (t0 > t1) return false;
      ca = a, cb = b;
      ca.x = a.x + t0 * dx, ca.y = a.y + t0 * dy;
      cb.x = a.x + t1 * dx, cb.y = a.y + t1 * dy;
      return true;
    };
    for (const line& l : d.border) {
      std::vector<vertex> piece;
      for (size_t i = 1; i < l.points.size(); ++i) {
        vertex ca, cb;
        if (!clip(l.points[i - 1], l.points[i], ca, cb)) {
          emit_piece(piece);
          piece.clear();
          continue;
        }
        // The line left the view and came back elsewhere. Without a new piece, a false border line
        // would be drawn between the two points.
        if (!piece.empty() && (piece.back().x != ca.x || piece.back().y != ca.y)) {
          emit_piece(piece);
          piece.clear();
        }
        if (piece.empty()) piece.push_back(ca);
        piece.push_back(cb);
      }
      // The piece still open at the end of the line has to be written as well; an empty one is
      // ignored.
      emit_piece(piece);
    }
  }
  return net;
}

}  // namespace importer
