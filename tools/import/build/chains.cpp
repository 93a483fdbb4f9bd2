// The roads read as chains: the ways split at shared vertices and runs
// that agree merged, each chain's vertices simplified (Douglas-Peucker),
// and the source geometry of a link along its chain.
#include <algorithm>
#include <cmath>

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
