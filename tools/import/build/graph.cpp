// The graph phase: the roads read become chains between junctions, links
// between the points that simplification keeps, and nodes on the 100 m grid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "build/build.h"

namespace importer {

// Douglas-Peucker: marks the points of pts[first..last] that must stay.
void simplify(const std::vector<vertex>& vs, std::span<const uint32_t> pts, double tol,
              std::vector<char>& keep) {
  keep.assign(pts.size(), 0);
  keep.front() = keep.back() = 1;
  if (pts.size() <= 2) return;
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
      if (len2 <= 0) {
        d2 = px * px + py * py;
      } else {
        double t = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
        double ex = px - t * dx, ey = py - t * dy;
        d2 = ex * ex + ey * ey;
      }
      if (d2 > best) best = d2, at = k;
    }
    if (best > tol2 || (len2 <= 0 && best > 0)) {
      keep[at] = 1;
      stack.push_back({i, at});
      stack.push_back({at, j});
    }
  }
}

namespace {
// A piece of a way between junctions: its vertices first to last.
struct way_piece {
  uint32_t way, first, last;
};

// The ends of the pieces at every vertex, for the vertices where exactly
// two meet: there two pieces can join. An end is piece * 2 + side (0 its
// first vertex, 1 its last).
struct piece_ends {
  std::vector<uint8_t> count;  // ends at the vertex, at most 3 counted
  std::vector<uint32_t> ends;  // the first two ends at vertex v: 2 v, 2 v + 1
  explicit piece_ends(size_t vertices) : count(vertices, 0), ends(2 * vertices, 0) {}
  void add(uint32_t v, uint32_t end) {
    if (count[v] < 2) ends[2 * v + count[v]] = end;
    if (count[v] < 3) ++count[v];
  }
};

// The pieces of the roads of the kept kinds, split at shared vertices and
// at the ends of ways.
std::vector<way_piece> split_ways(const source_data& d, const bool* kept,
                                  const std::vector<char>* ways_kept) {
  size_t nv = d.vertices.size();
  std::vector<uint8_t> occ(nv, 0);
  std::vector<char> end(nv, 0);
  size_t vertices = 0;
  auto taken = [&](uint32_t wi) { return kept[d.ways[wi].kind] && (!ways_kept || (*ways_kept)[wi]); };
  for (uint32_t wi = 0; wi < d.ways.size(); ++wi) {
    if (!taken(wi)) continue;
    const std::span<const uint32_t> vs = d.vertices_of(wi);
    for (uint32_t v : vs)
      if (occ[v] < 255) ++occ[v];
    end[vs.front()] = end[vs.back()] = 1;
    vertices += vs.size();
  }
  std::vector<way_piece> pieces;
  pieces.reserve(vertices / 4 + 16);
  for (uint32_t wi = 0; wi < d.ways.size(); ++wi) {
    if (!taken(wi)) continue;
    const std::span<const uint32_t> vs = d.vertices_of(wi);
    uint32_t first = 0;
    for (uint32_t i = 1; i < vs.size(); ++i) {
      uint32_t v = vs[i];
      if (occ[v] >= 2 || end[v] || i + 1 == vs.size()) {
        pieces.push_back({wi, first, i});
        first = i;
      }
    }
  }
  return pieces;
}
}  // namespace

// Splits the roads at shared vertices and merges runs that agree.
chain_list make_chains(const source_data& d, const bool* kept, const std::vector<char>* ways_kept) {
  const std::vector<way_piece> pieces = split_ways(d, kept, ways_kept);
  auto vertex_at = [&](const way_piece& p, bool last) {
    return d.vertices_of(p.way)[last ? p.last : p.first];
  };
  piece_ends at(d.vertices.size());
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    at.add(vertex_at(pieces[i], false), 2 * i);
    at.add(vertex_at(pieces[i], true), 2 * i + 1);
  }
  auto same = [&](const way_piece& a, const way_piece& b) {
    const way &x = d.ways[a.way], &y = d.ways[b.way];
    return x.kind == y.kind && x.name == y.name && x.ref == y.ref;
  };
  std::vector<char> used(pieces.size(), 0);
  chain_list chains;
  {
    // Room for every piece's vertices: a chain of several shares one a join.
    size_t vertices = 0;
    for (const way_piece& p : pieces) vertices += p.last - p.first + 1;
    chains.vertex.reserve(vertices);
    chains.along.reserve(vertices);
  }
  // The pieces joined at either end, each with whether it runs backwards.
  std::vector<std::pair<uint32_t, bool>> before, after;
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    used[i] = 1;
    const way& w = d.ways[pieces[i].way];
    // The other piece at junction v, if exactly two piece ends meet there
    // and the other piece has not been taken.
    auto next = [&](uint32_t v, uint32_t self) -> int64_t {
      if (at.count[v] != 2) return -1;
      for (int k = 0; k < 2; ++k) {
        const uint32_t e = at.ends[2 * v + k];
        if (e / 2 != self && !used[e / 2]) return e;
      }
      return -1;
    };
    uint32_t head = vertex_at(pieces[i], false), tail = vertex_at(pieces[i], true);
    uint32_t head_piece = i, tail_piece = i;
    before.clear(), after.clear();
    // Extends the chain at one of its ends (`end`, reached through piece
    // `end_piece`) while the next piece agrees and does not close it on
    // `other_end`. At the tail the next piece must start at `end`, at the
    // head it must end there; `joined` gets each piece taken.
    auto extend = [&](uint32_t& end, uint32_t& end_piece, uint32_t other_end, bool at_tail,
                      std::vector<std::pair<uint32_t, bool>>& joined) {
      while (true) {
        int64_t n = next(end, end_piece);
        if (n < 0) break;
        const way_piece& e = pieces[n / 2];
        const bool backwards = (n % 2 == 1) == at_tail;
        const int direction = backwards ? -d.ways[e.way].direction : d.ways[e.way].direction;
        const uint32_t far = vertex_at(e, backwards != at_tail);
        if (!same(pieces[i], e) || direction != w.direction || far == other_end) break;
        used[n / 2] = 1;
        end_piece = static_cast<uint32_t>(n / 2), end = far;
        joined.push_back({end_piece, backwards});
      }
    };
    extend(tail, tail_piece, head, true, after);
    extend(head, head_piece, tail, false, before);
    chain c{chains.vertex.size(), 0, w.kind, w.direction, w.name, w.ref};
    // A piece's vertices in the chain's order, but for the one shared with
    // the piece before it (`skip_first`); the metres along the
    // chain from the way's measured steps (the length between two vertices
    // is the same either way).
    auto append = [&](uint32_t p, bool backwards, bool skip_first) {
      const std::span<const uint32_t> vs = d.vertices_of(pieces[p].way);
      const double* step = d.steps.data() + d.first_step[pieces[p].way];  // step k: vertex k to k + 1
      uint32_t lo = pieces[p].first, hi = pieces[p].last;
      if (skip_first) backwards ? --hi : ++lo;
      auto put = [&](uint32_t k, double metres) {
        chains.along.push_back(c.count == 0 ? 0 : chains.along.back() + metres);
        chains.vertex.push_back(vs[k]);
        ++c.count;
      };
      if (backwards)
        for (uint32_t k = hi + 1; k-- > lo;) put(k, c.count == 0 ? 0 : step[k]);
      else
        for (uint32_t k = lo; k <= hi; ++k) put(k, k > 0 ? step[k - 1] : 0);
    };
    // Each piece after the first leaves out the vertex it shares with the
    // one before, so that the step into every vertex is its own way's.
    for (size_t k = before.size(); k-- > 0;) append(before[k].first, before[k].second, k + 1 < before.size());
    append(i, false, !before.empty());
    for (const auto& [p, b] : after) append(p, b, true);
    chains.items.push_back(c);
  }
  chains.items.shrink_to_fit();
  return chains;
}

void set_clip(const options& opt, grid_extent& f) {
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  double cx = (f.min_x + f.max_x) / 2, cy = (f.min_y + f.max_y) / 2;
  double vw = std::max(w, h * 4 / 3), vh = std::max(h, w * 3 / 4);
  double m = std::max(vw, vh) * opt.border_margin;
  vw = vw / 2 + m, vh = vh / 2 + m;
  f.clip_x0 = cx - vw, f.clip_x1 = cx + vw, f.clip_y0 = cy - vh, f.clip_y1 = cy + vh;
}

grid_extent make_extent(const options& opt, const source_data& d, const chain_list& chains) {
  grid_extent f{1e18, 1e18, -1e18, -1e18, 0, 0, 0, 0, 0, 0};
  for (uint32_t v : chains.vertex) {
    f.min_x = std::min(f.min_x, d.vertices[v].x), f.max_x = std::max(f.max_x, d.vertices[v].x);
    f.min_y = std::min(f.min_y, d.vertices[v].y), f.max_y = std::max(f.max_y, d.vertices[v].y);
  }
  set_clip(opt, f);
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  // With a named CRS its own coordinates are kept when the roads fit them;
  // the padding for border and places is what gives way (clip_to_grid).
  const double limit = 65535 * grid_m;
  if (!opt.crs.empty() && f.min_x >= 0 && f.min_y >= 0 && f.max_x < limit && f.max_y < limit) {
    f.off_x = f.off_y = 0;
  } else {
    // The padding's corner, unless the roads would then not fit.
    auto offset = [limit](double clip0, double lo, double hi) {
      double off = std::floor(clip0 / 1000) * 1000;
      if (hi - off >= limit) off = std::floor(lo / 1000) * 1000;
      return off;
    };
    f.off_x = offset(f.clip_x0, f.min_x, f.max_x);
    f.off_y = offset(f.clip_y0, f.min_y, f.max_y);
  }
  clip_to_grid(f);
  if (f.max_x - f.off_x >= limit || f.max_y - f.off_y >= limit) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the roads span %.0f km by %.0f km; the planner's coordinates hold at most "
                  "6553 km in 100 m units",
                  w / 1000, h / 1000);
    tool_fail(buf);
  }
  return f;
}

int cell(double metres, double offset) {
  return static_cast<int>(std::clamp(std::lround((metres - offset) / grid_m), 0L, 65535L));
}

void clip_to_grid(grid_extent& f) {
  const double limit = 65535 * grid_m;
  f.clip_x0 = std::max(f.clip_x0, f.off_x), f.clip_y0 = std::max(f.clip_y0, f.off_y);
  f.clip_x1 = std::min(f.clip_x1, f.off_x + limit), f.clip_y1 = std::min(f.clip_y1, f.off_y + limit);
}

namespace {

// The links of the chains between their kept points (in vertices and metres
// along the road); chain ends that meet on the grid with nothing between
// them are joined in `uf` instead.
std::vector<raw_link> chain_links(const source_data& d, const chain_list& chains, const grid_extent& f,
                                  double tol, union_find& uf, progress_bar& bar) {
  // Every chain on threads first: the points it keeps, none when its ends
  // become one node.
  std::vector<std::vector<uint32_t>> emitted_of(chains.size());
  constexpr size_t per_job = 256;
  run_in_blocks(chains.size(), per_job, [&](size_t begin, size_t end) {
    std::vector<char> keep;
    for (size_t ci = begin; ci < end; ++ci) {
      const chain_view c = chains[ci];
      const std::span<const uint32_t> pts = c.vertices;
      const std::span<const double> along = c.along;
      simplify(d.vertices, pts, tol, keep);
      // Kept points that fall on the cell of the point before them are left
      // out; the end of the chain always stays.
      std::vector<uint32_t>& emitted = emitted_of[ci];
      emitted.assign(1, 0);
      auto cx = [&](size_t i) { return cell(d.vertices[pts[i]].x, f.off_x); };
      auto cy = [&](size_t i) { return cell(d.vertices[pts[i]].y, f.off_y); };
      for (uint32_t i = 1; i < pts.size(); ++i) {
        if (!keep[i]) continue;
        bool last = i + 1 == pts.size();
        size_t prev = emitted.back();
        bool same_cell = cx(i) == cx(prev) && cy(i) == cy(prev);
        if (!last) {
          if (!same_cell) emitted.push_back(i);
          continue;
        }
        if (same_cell && emitted.size() > 1) emitted.pop_back();
        emitted.push_back(i);
      }
      // The ends meet on the grid and nothing lies between them: one node.
      // Ends joined by a real road (or a one-way one) stay two nodes at the
      // same point, so that no length and no direction is lost.
      if (emitted.size() == 2 && cx(0) == cx(emitted[1]) && cy(0) == cy(emitted[1]) && c.direction == 0 &&
          along.back() < 5.0)
        emitted.clear();
    }
  });
  size_t count = 0;
  for (const std::vector<uint32_t>& e : emitted_of) count += e.empty() ? 0 : e.size() - 1;
  std::vector<raw_link> links;
  links.reserve(count);
  for (size_t ci = 0; ci < chains.size(); ++ci) {
    if ((ci & 1023) == 0) bar.update(ci);
    const chain_view c = chains[ci];
    const std::span<const uint32_t> pts = c.vertices;
    const std::span<const double> along = c.along;
    const std::vector<uint32_t>& emitted = emitted_of[ci];
    if (emitted.empty()) {
      uf.unite(pts.front(), pts.back());
      continue;
    }
    for (size_t k = 1; k < emitted.size(); ++k) {
      uint32_t i = emitted[k - 1], j = emitted[k];
      raw_link l{pts[i], pts[j], along[j] - along[i], c.kind, c.direction, c.name, c.ref};
      l.chain = static_cast<uint32_t>(ci), l.from = i, l.to = j;
      links.push_back(l);
    }
  }
  return links;
}

// Nodes: the roots of the vertices the links use; a link whose ends became
// one node is a self-loop and left out. The links kept are moved up in
// `chained` itself, which becomes the graph's: one copy of them, not two.
grid_graph make_nodes(const source_data& d, std::vector<raw_link>&& chained, union_find& uf,
                      const grid_extent& f) {
  grid_graph g;
  constexpr uint32_t none = UINT32_MAX;
  std::vector<uint32_t> node_of(d.vertices.size(), none);  // vertex -> node
  size_t kept = 0;
  for (size_t i = 0; i < chained.size(); ++i) {
    raw_link l = chained[i];
    l.a = uf.find(l.a), l.b = uf.find(l.b);
    if (l.a == l.b) {
      ++g.self_loops;
      continue;
    }
    for (uint32_t* end : {&l.a, &l.b}) {
      const uint32_t v = *end;
      if (node_of[v] == none) {
        node_of[v] = static_cast<uint32_t>(g.node_vertex.size());
        g.node_vertex.push_back(v);
        g.node_x.push_back(cell(d.vertices[v].x, f.off_x));
        g.node_y.push_back(cell(d.vertices[v].y, f.off_y));
        g.node_m.push_back({d.vertices[v].x, d.vertices[v].y});
      }
      *end = node_of[v];
    }
    chained[kept++] = l;
  }
  chained.resize(kept);
  g.links = std::move(chained);
  return g;
}

// Only the largest part in which every node reaches every other: `best`
// in `component`, as strongly_connected_components found them.
void keep_strongly_connected(grid_graph& g, const std::vector<uint32_t>& component, uint32_t best) {
  std::vector<raw_link> kept_links;
  for (const raw_link& l : g.links) {
    if (component[l.a] == best && component[l.b] == best)
      kept_links.push_back(l);
    else
      ++g.cut_off;
  }
  g.links = std::move(kept_links);
}

// Pieces of network with fewer than --min-component nodes are dropped and
// the nodes still used are numbered anew.
void drop_small_pieces(const options& opt, grid_graph& g) {
  union_find comp(g.node_vertex.size());
  for (const raw_link& l : g.links) comp.unite(l.a, l.b);
  std::vector<uint32_t> size(g.node_vertex.size(), 0);
  for (uint32_t n = 0; n < g.node_vertex.size(); ++n) ++size[comp.find(n)];
  std::vector<raw_link> kept_links;
  for (const raw_link& l : g.links) {
    if (static_cast<int>(size[comp.find(l.a)]) >= opt.min_component)
      kept_links.push_back(l);
    else
      ++g.small_components;
  }
  // Renumber the nodes still used.
  std::vector<int64_t> renum(g.node_vertex.size(), -1);
  grid_graph h;
  for (raw_link& l : kept_links) {
    for (uint32_t* n : {&l.a, &l.b}) {
      if (renum[*n] < 0) {
        renum[*n] = static_cast<int64_t>(h.node_vertex.size());
        h.node_vertex.push_back(g.node_vertex[*n]);
        h.node_x.push_back(g.node_x[*n]);
        h.node_y.push_back(g.node_y[*n]);
        h.node_m.push_back(g.node_m[*n]);
        h.node_merged.push_back(g.node_merged[*n]);
      }
      *n = static_cast<uint32_t>(renum[*n]);
    }
  }
  for (const merged_member& m : g.members)
    if (renum[m.node] >= 0) h.members.push_back({static_cast<uint32_t>(renum[m.node]), m.at});
  h.positions = g.positions;
  h.dense_places = g.dense_places;
  h.links = std::move(kept_links);
  h.self_loops = g.self_loops;
  h.small_components = g.small_components;
  h.cut_off = g.cut_off;
  h.strong_nodes = g.strong_nodes, h.nodes_before_strong = g.nodes_before_strong;
  g = std::move(h);
}

}  // namespace

grid_graph make_graph(const options& opt, const source_data& d, const chain_list& chains,
                      const grid_extent& f, double tol, progress_bar& bar) {
  union_find uf(d.vertices.size());
  std::vector<raw_link> chained = chain_links(d, chains, f, tol, uf, bar);
  grid_graph g = make_nodes(d, std::move(chained), uf, f);
  generalise_junctions(g, f);
  if (!g.links.empty()) {
    uint32_t best = 0;
    std::vector<uint32_t> component = strongly_connected_components(g, &best);
    g.nodes_before_strong = g.node_vertex.size();
    g.strong_nodes = static_cast<uint64_t>(std::count(component.begin(), component.end(), best));
    if (opt.strongly_connected) keep_strongly_connected(g, component, best);
  }
  if (opt.min_component > 1 || opt.strongly_connected) drop_small_pieces(opt, g);
  return g;
}

arc_table make_arc_table(const grid_graph& g, const int* speed) {
  const size_t n = g.node_vertex.size();
  arc_table a;
  a.first.assign(n + 1, 0);
  for (const raw_link& l : g.links) {
    if (l.direction >= 0) ++a.first[l.a + 1];
    if (l.direction <= 0) ++a.first[l.b + 1];
  }
  std::partial_sum(a.first.begin(), a.first.end(), a.first.begin());
  a.to.resize(a.first[n]);
  if (speed) a.d.resize(a.first[n]), a.t.resize(a.first[n]);
  std::vector<uint32_t> next(a.first.begin(), a.first.end() - 1);
  auto put = [&](uint32_t from, uint32_t to, double d, double t) {
    const uint32_t i = next[from]++;
    a.to[i] = to;
    if (speed) a.d[i] = d, a.t[i] = t;
  };
  for (const raw_link& l : g.links) {
    const double t = speed ? l.metres * 50.0 / std::max(1, speed[l.kind]) : 0;
    if (l.direction >= 0) put(l.a, l.b, l.metres, t);
    if (l.direction <= 0) put(l.b, l.a, l.metres, t);
  }
  return a;
}

std::vector<uint32_t> strongly_connected_components(const grid_graph& g, uint32_t* largest) {
  const size_t n = g.node_vertex.size();
  const arc_table arcs = make_arc_table(g);
  // Tarjan's algorithm without recursion.
  std::vector<int64_t> index(n, -1), low(n, 0);
  std::vector<char> on_stack(n, 0);
  std::vector<uint32_t> stack, component(n, 0);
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
      if (next < arcs.first[v + 1] - arcs.first[v]) {
        uint32_t w = arcs.to[arcs.first[v] + next++];
        if (index[w] < 0)
          call.push_back({w, 0});
        else if (on_stack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      if (low[v] == index[v]) {
        uint32_t size = 0, w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = 0;
          component[w] = components;
          ++size;
        } while (w != v);
        if (size > best_size) best_size = size, best = components;
        ++components;
      }
      uint32_t done = v;
      call.pop_back();
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
    }
  }
  *largest = best;
  return component;
}

namespace {
double line_length(const std::vector<point_m>& line) {
  double m = 0;
  for (size_t i = 1; i < line.size(); ++i)
    m += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return m;
}
}  // namespace

point_m point_along(const std::vector<point_m>& line, double share) {
  if (line.empty()) return {0, 0};
  double want = line_length(line) * std::clamp(share, 0.0, 1.0), at = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    double step = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    if (at + step >= want && step > 0) {
      double t = (want - at) / step;
      return {line[i - 1].x + (line[i].x - line[i - 1].x) * t,
              line[i - 1].y + (line[i].y - line[i - 1].y) * t};
    }
    at += step;
  }
  return line.back();
}

std::vector<point_m> link_points(const source_data& d, const chain_list& chains, const raw_link& l) {
  std::vector<point_m> whole;
  const std::span<const uint32_t> pts = chains.at(l.chain).vertices;
  for (uint32_t i = l.from; i <= l.to && i < pts.size(); ++i)
    whole.push_back({d.vertices[pts[i]].x, d.vertices[pts[i]].y});
  if (l.piece_from <= 0 && l.piece_to >= 1) return whole;
  // A piece of a long link: the part between its two shares of the length.
  const double total = line_length(whole), from = total * l.piece_from, to = total * l.piece_to;
  std::vector<point_m> piece{point_along(whole, l.piece_from)};
  double at = 0;
  for (size_t i = 1; i < whole.size(); ++i) {
    at += std::hypot(whole[i].x - whole[i - 1].x, whole[i].y - whole[i - 1].y);
    if (at > from && at < to) piece.push_back(whole[i]);
  }
  piece.push_back(point_along(whole, l.piece_to));
  return piece;
}

}  // namespace importer
