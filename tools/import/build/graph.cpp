// The graph phase: the roads read become chains between junctions, links
// between the points that simplification keeps, and nodes on the 100 m grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "build/build.h"

namespace importer {

// Douglas-Peucker: marks the points of pts[first..last] that must stay.
void simplify(const std::vector<vertex>& vs, const std::vector<uint32_t>& pts, double tol,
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
std::vector<way_piece> split_ways(const data& d, const bool* kept, const std::vector<char>* ways_kept) {
  size_t nv = d.vertices.size();
  std::vector<uint8_t> occ(nv, 0);
  std::vector<char> end(nv, 0);
  size_t vertices = 0;
  auto taken = [&](uint32_t wi) { return kept[d.ways[wi].kind] && (!ways_kept || (*ways_kept)[wi]); };
  for (uint32_t wi = 0; wi < d.ways.size(); ++wi) {
    if (!taken(wi)) continue;
    const way& w = d.ways[wi];
    for (uint32_t v : w.vertices)
      if (occ[v] < 255) ++occ[v];
    end[w.vertices.front()] = end[w.vertices.back()] = 1;
    vertices += w.vertices.size();
  }
  std::vector<way_piece> pieces;
  pieces.reserve(vertices / 4 + 16);
  for (uint32_t wi = 0; wi < d.ways.size(); ++wi) {
    if (!taken(wi)) continue;
    const way& w = d.ways[wi];
    uint32_t first = 0;
    for (uint32_t i = 1; i < w.vertices.size(); ++i) {
      uint32_t v = w.vertices[i];
      if (occ[v] >= 2 || end[v] || i + 1 == w.vertices.size()) {
        pieces.push_back({wi, first, i});
        first = i;
      }
    }
  }
  return pieces;
}
}  // namespace

// Splits the roads at shared vertices and merges runs that agree.
std::vector<chain> make_chains(const data& d, const bool* kept, const std::vector<char>* ways_kept) {
  const std::vector<way_piece> pieces = split_ways(d, kept, ways_kept);
  auto vertex_at = [&](const way_piece& p, bool last) {
    return d.ways[p.way].vertices[last ? p.last : p.first];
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
  std::vector<chain> chains;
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
    chain c{{}, {}, w.kind, w.direction, w.name, w.ref};
    // A piece's vertices in the chain's order, but for the one shared with
    // the piece before it (`skip_first`); the metres along the
    // chain from the way's measured steps (the length between two vertices
    // is the same either way).
    auto append = [&](uint32_t p, bool backwards, bool skip_first) {
      const std::vector<uint32_t>& vs = d.ways[pieces[p].way].vertices;
      const double* step = d.steps.data() + d.first_step[pieces[p].way];  // step k: vertex k to k + 1
      uint32_t lo = pieces[p].first, hi = pieces[p].last;
      if (skip_first) backwards ? --hi : ++lo;
      auto put = [&](uint32_t k, double metres) {
        c.along.push_back(c.vertices.empty() ? 0 : c.along.back() + metres);
        c.vertices.push_back(vs[k]);
      };
      if (backwards)
        for (uint32_t k = hi + 1; k-- > lo;) put(k, c.vertices.empty() ? 0 : step[k]);
      else
        for (uint32_t k = lo; k <= hi; ++k) put(k, k > 0 ? step[k - 1] : 0);
    };
    size_t length = pieces[i].last - pieces[i].first + 1;
    for (const auto& [p, b] : before) length += pieces[p].last - pieces[p].first;
    for (const auto& [p, b] : after) length += pieces[p].last - pieces[p].first;
    c.vertices.reserve(length);
    c.along.reserve(length);
    // Each piece after the first leaves out the vertex it shares with the
    // one before, so that the step into every vertex is its own way's.
    for (size_t k = before.size(); k-- > 0;) append(before[k].first, before[k].second, k + 1 < before.size());
    append(i, false, !before.empty());
    for (const auto& [p, b] : after) append(p, b, true);
    chains.push_back(std::move(c));
  }
  return chains;
}

void set_clip(const options& opt, frame& f) {
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  double cx = (f.min_x + f.max_x) / 2, cy = (f.min_y + f.max_y) / 2;
  double vw = std::max(w, h * 4 / 3), vh = std::max(h, w * 3 / 4);
  double m = std::max(vw, vh) * opt.border_margin;
  vw = vw / 2 + m, vh = vh / 2 + m;
  f.clip_x0 = cx - vw, f.clip_x1 = cx + vw, f.clip_y0 = cy - vh, f.clip_y1 = cy + vh;
}

frame make_frame(const options& opt, const data& d, const std::vector<chain>& chains) {
  frame f{1e18, 1e18, -1e18, -1e18, 0, 0, 0, 0, 0, 0};
  for (const chain& c : chains)
    for (uint32_t v : c.vertices) {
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

void clip_to_grid(frame& f) {
  const double limit = 65535 * grid_m;
  f.clip_x0 = std::max(f.clip_x0, f.off_x), f.clip_y0 = std::max(f.clip_y0, f.off_y);
  f.clip_x1 = std::min(f.clip_x1, f.off_x + limit), f.clip_y1 = std::min(f.clip_y1, f.off_y + limit);
}

namespace {

// The links of the chains between their kept points (in vertices and metres
// along the road); chain ends that meet on the grid with nothing between
// them are joined in `uf` instead.
std::vector<raw_link> chain_links(const data& d, const std::vector<chain>& chains, const frame& f, double tol,
                                  union_find& uf, progress_bar& bar) {
  // Every chain on threads first: the points it keeps, none when its ends
  // become one node.
  std::vector<std::vector<uint32_t>> emitted_of(chains.size());
  constexpr size_t per_job = 256;
  run_in_blocks(chains.size(), per_job, [&](size_t begin, size_t end) {
    std::vector<char> keep;
    for (size_t ci = begin; ci < end; ++ci) {
      const chain& c = chains[ci];
      const auto& pts = c.vertices;
      const std::vector<double>& along = c.along;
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
    const chain& c = chains[ci];
    const auto& pts = c.vertices;
    const std::vector<double>& along = c.along;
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
// one node is a self-loop and left out.
graph make_nodes(const data& d, const std::vector<raw_link>& chained, union_find& uf, const frame& f) {
  graph g;
  g.links.reserve(chained.size());
  constexpr uint32_t none = UINT32_MAX;
  std::vector<uint32_t> node_of(d.vertices.size(), none);  // vertex -> node
  for (raw_link l : chained) {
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
    g.links.push_back(l);
  }
  return g;
}

// Only the largest part in which every node reaches every other: `best`
// in `component`, as strongly_connected_components found them.
void keep_strongly_connected(graph& g, const std::vector<uint32_t>& component, uint32_t best) {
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
void drop_small_pieces(const options& opt, graph& g) {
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
  graph h;
  for (raw_link& l : kept_links) {
    for (uint32_t* n : {&l.a, &l.b}) {
      if (renum[*n] < 0) {
        renum[*n] = static_cast<int64_t>(h.node_vertex.size());
        h.node_vertex.push_back(g.node_vertex[*n]);
        h.node_x.push_back(g.node_x[*n]);
        h.node_y.push_back(g.node_y[*n]);
        h.node_m.push_back(g.node_m[*n]);
      }
      *n = static_cast<uint32_t>(renum[*n]);
    }
  }
  h.links = std::move(kept_links);
  h.self_loops = g.self_loops;
  h.small_components = g.small_components;
  h.cut_off = g.cut_off;
  h.strong_nodes = g.strong_nodes, h.nodes_before_strong = g.nodes_before_strong;
  g = std::move(h);
}

}  // namespace

graph make_graph(const options& opt, const data& d, const std::vector<chain>& chains, const frame& f,
                 double tol, progress_bar& bar) {
  union_find uf(d.vertices.size());
  std::vector<raw_link> chained = chain_links(d, chains, f, tol, uf, bar);
  graph g = make_nodes(d, chained, uf, f);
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

arc_table make_arc_table(const graph& g, const int* speed) {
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

std::vector<uint32_t> strongly_connected_components(const graph& g, uint32_t* largest) {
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

std::vector<point_m> link_points(const data& d, const std::vector<chain>& chains, const raw_link& l) {
  std::vector<point_m> whole;
  const std::vector<uint32_t>& pts = chains.at(l.chain).vertices;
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

namespace {
// The grid cells taken: a bitmap over the nodes' cells and a margin around
// them (where nearly every search ends), column by column so that a run of
// taken cells in a column is skipped a word at a time, and a set with open
// addressing (linear probing) for the cells beyond, should a search reach
// that far.
struct taken_cells {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<uint64_t> bits;
  std::vector<uint64_t> slots;  // key + 1; 0 is an empty slot
  uint64_t mask = 0;
  size_t used = 0;
  static constexpr int margin = 64;
  taken_cells(const std::vector<int>& xs, const std::vector<int>& ys) {
    if (!xs.empty()) {
      const auto [xl, xh] = std::minmax_element(xs.begin(), xs.end());
      const auto [yl, yh] = std::minmax_element(ys.begin(), ys.end());
      x0 = *xl - margin, y0 = *yl - margin;
      width = *xh - *xl + 1 + 2 * margin, height = *yh - *yl + 1 + 2 * margin;
      // A network spread thinly over a vast extent keeps to the set.
      if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > (uint64_t{1} << 28))
        width = height = 0;
    }
    bits.assign((static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + 63) / 64, 0);
    slots.assign(64, 0);
    mask = slots.size() - 1;
  }
  static uint32_t key(int x, int y) { return (static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y); }
  static uint64_t slot_of(uint32_t k) { return (static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull) >> 20; }
  bool in_bitmap(int x, int y, uint64_t& at) const {
    if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return false;
    at = static_cast<uint64_t>(x - x0) * static_cast<uint64_t>(height) + static_cast<uint64_t>(y - y0);
    return true;
  }
  bool contains(int x, int y) const {
    uint64_t at;
    if (in_bitmap(x, y, at)) return bits[at >> 6] >> (at & 63) & 1;
    const uint32_t k = key(x, y);
    for (uint64_t s = slot_of(k) & mask;; s = (s + 1) & mask) {
      if (slots[s] == 0) return false;
      if (slots[s] == static_cast<uint64_t>(k) + 1) return true;
    }
  }
  // False when the cell was taken already.
  bool insert(int x, int y) {
    uint64_t at;
    if (in_bitmap(x, y, at)) {
      const uint64_t bit = uint64_t{1} << (at & 63);
      if (bits[at >> 6] & bit) return false;
      bits[at >> 6] |= bit;
      return true;
    }
    if (contains(x, y)) return false;
    if (2 * (used + 1) > slots.size()) grow();
    put(key(x, y));
    ++used;
    return true;
  }
  void put(uint32_t k) {
    uint64_t s = slot_of(k) & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<uint64_t>(k) + 1;
  }
  void grow() {
    std::vector<uint64_t> old(slots.size() * 2, 0);
    old.swap(slots);
    mask = slots.size() - 1;
    for (uint64_t v : old)
      if (v != 0) put(static_cast<uint32_t>(v - 1));
  }
  // The first free cell of column x from y northwards (step 1) or
  // southwards (step -1); -1 when there is none on the grid.
  int next_free(int x, int y, int step) const {
    while (y >= 0 && y <= 65535) {
      uint64_t at;
      if (!in_bitmap(x, y, at)) {
        if (!contains(x, y)) return y;
        y += step;
        continue;
      }
      // Within the bitmap: the column's bits, a word at a time.
      const uint64_t column_end = static_cast<uint64_t>(x - x0 + 1) * static_cast<uint64_t>(height);
      const uint64_t column_start = column_end - static_cast<uint64_t>(height);
      if (step > 0) {
        while (at < column_end) {
          const uint64_t free_bits = ~bits[at >> 6] >> (at & 63);
          if (free_bits) {
            const uint64_t found = at + static_cast<uint64_t>(__builtin_ctzll(free_bits));
            if (found < column_end) return y0 + static_cast<int>(found - column_start);
            break;
          }
          at = (at | 63) + 1;
        }
        y = y0 + height;
      } else {
        for (;;) {
          const unsigned shift = 63 - static_cast<unsigned>(at & 63);
          const uint64_t free_bits = ~bits[at >> 6] << shift;
          if (free_bits) {
            const uint64_t found = at - static_cast<uint64_t>(__builtin_clzll(free_bits));
            if (found >= column_start && found <= at) return y0 + static_cast<int>(found - column_start);
            break;
          }
          if ((at | 63) - 63 <= column_start) break;
          at = (at | 63) - 64;
        }
        y = y0 - 1;
      }
    }
    return -1;
  }
};
}  // namespace

namespace {
// The search of one displaced node for the free cell nearest it; between
// cells at the same distance, the one met first going out ring by ring
// (rings of cells around its own, each ring column by column from the west,
// each column from the south).
// Candidates are compared by squared distance, which needs no square root;
// only where two squares are too close to tell apart (within rounding) does
// the comparison fall back to the distances themselves, so the cell chosen
// is the one the distances choose.
struct cell_search {
  static constexpr double close = 1e-12;
  const taken_cells& taken;
  double off_x, off_y;  // the frame's offset
  double px, py;        // the node, metres
  int x0, y0;           // its own cell
  double best_sq = INFINITY;
  int bx = 0, by = 0;
  double centre_x(int x) const { return cell_centre(x, off_x); }
  double centre_y(int y) const { return cell_centre(y, off_y); }
  // The distance of the best cell so far, wanted only to settle near ties.
  double best() const {
    return best_sq == INFINITY ? INFINITY : std::hypot(px - centre_x(bx), py - centre_y(by));
  }
  std::array<int, 3> ring_order(int x, int y) const {
    const int dx = x - x0, dy = y - y0;
    return {std::max(std::abs(dx), std::abs(dy)), dx, dy};
  }
  // Whether cell (x, y), whose square is too close to the best's to tell
  // them apart, is the nearer one; at the same distance the one met first.
  bool nearer(int x, int y, double ey) const {
    const double d = std::hypot(px - centre_x(x), ey), b = best();
    return d < b || (d == b && ring_order(x, y) < ring_order(bx, by));
  }
  void consider(int x, int y, double ex2) {
    const double ey = py - centre_y(y), sq = ex2 + ey * ey;
    if (sq > best_sq * (1 + close)) return;
    if (sq >= best_sq * (1 - close) && !nearer(x, y, ey)) return;
    best_sq = sq, bx = x, by = y;
  }
  // In column x only the nearest free cells north and south of the node's
  // row can be nearest. The node's own row is nearest; next to it a cell can
  // lie as near (the node on the boundary), so past the node's row one more.
  void column(int x) {
    const double ex = px - centre_x(x), ex2 = ex * ex;
    if (ex2 > best_sq * (1 + close)) return;
    const int north = taken.next_free(x, y0, 1);
    if (north >= 0) consider(x, north, ex2);
    if (north == y0) {
      const int further = taken.next_free(x, y0 + 1, 1);
      if (further >= 0) consider(x, further, ex2);
    }
    // Southwards from the row below: the node's own row, free or not, was
    // settled going north.
    const int south = taken.next_free(x, y0 - 1, -1);
    if (south >= 0) consider(x, south, ex2);
  }
  // A node on (or, clamped, beyond) its cell's edge: its own cell need not
  // be its nearest, and the search goes ring by ring, cell by cell. A ring r
  // lies at least (r - 0.5) cells away: rings until no farther ring can hold
  // a nearer free cell.
  void rings() {
    for (int r = 1; r < 65536; ++r) {
      for (int dx = -r; dx <= r; ++dx) {
        const int step = dx == -r || dx == r ? 1 : 2 * r;
        const int x = x0 + dx;
        if (x < 0 || x > 65535) continue;
        const double ex = px - centre_x(x), ex2 = ex * ex;
        if (ex2 > best_sq * (1 + close)) continue;  // the whole column is farther
        for (int dy = -r; dy <= r; dy += step) {
          const int y = y0 + dy;
          if (y < 0 || y > 65535) continue;
          const double ey = py - centre_y(y), sq = ex2 + ey * ey;
          if (sq > best_sq * (1 + close) || taken.contains(x, y)) continue;
          if (sq >= best_sq * (1 - close) && !(std::hypot(ex, ey) < best())) continue;
          best_sq = sq, bx = x, by = y;
        }
      }
      if (best() <= (r + 0.5) * grid_m) break;
    }
  }
  // Column by column outwards, west and east in turn; a side stops when its
  // columns lie farther than the best found.
  void columns() {
    bool west = best_sq == INFINITY, east = west;
    for (int k = 0; west || east; ++k) {
      for (int side : {-1, 1}) {
        bool& open = side < 0 ? west : east;
        if (!open || (k == 0 && side > 0)) continue;
        const int x = x0 + side * k;
        if (x < 0 || x > 65535) {
          open = false;
          continue;
        }
        const double ex = px - centre_x(x);
        // Once past the node, a column and all beyond it are no nearer
        // than its distance from the node's east-west position.
        if ((side < 0 ? ex >= 0 : ex <= 0) && ex * ex > best_sq * (1 + close)) {
          open = false;
          continue;
        }
        column(x);
      }
    }
  }
};
}  // namespace

void give_nodes_cells_of_their_own(graph& g, const frame& f, network& net) {
  const size_t n = g.node_vertex.size();
  auto distance = [&](size_t i, int x, int y) {
    return std::hypot(g.node_m[i].x - cell_centre(x, f.off_x), g.node_m[i].y - cell_centre(y, f.off_y));
  };
  // The node nearest its cell's centre keeps the cell; ties by the order made.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<double> own(n);
  for (size_t i = 0; i < n; ++i) own[i] = distance(i, g.node_x[i], g.node_y[i]);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return own[a] < own[b]; });
  taken_cells taken(g.node_x, g.node_y);
  // First every cell goes to its own nearest node, then the others move,
  // so that no node leaves its cell for a node displaced from elsewhere.
  std::vector<uint32_t> displaced;
  for (uint32_t i : order)
    if (!taken.insert(g.node_x[i], g.node_y[i])) displaced.push_back(i);
  // Each displaced node takes the free cell nearest it.
  double total_shift = 0;
  for (uint32_t i : displaced) {
    cell_search c{taken, f.off_x, f.off_y, g.node_m[i].x, g.node_m[i].y, g.node_x[i], g.node_y[i]};
    c.bx = c.x0, c.by = c.y0;
    const double half = 0.5 * grid_m - 1e-6;
    if (std::fabs(c.px - c.centre_x(c.x0)) > half || std::fabs(c.py - c.centre_y(c.y0)) > half) c.rings();
    c.columns();
    taken.insert(c.bx, c.by);
    const double shift = std::hypot(c.bx - c.x0, c.by - c.y0) * grid_m;
    g.node_x[i] = c.bx, g.node_y[i] = c.by;
    ++net.moved_nodes;
    total_shift += shift;
    net.largest_shift_m = std::max(net.largest_shift_m, shift);
  }
  net.mean_shift_m = net.moved_nodes ? total_shift / net.moved_nodes : 0;
}

}  // namespace importer
