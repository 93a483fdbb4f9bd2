// The nodes on the 100 m cells. A cell holds one node, so that pointing can
// pick any of them; the map stays true to the roads because the parts of a
// junction that crowd one place (the carriageways of a road, a roundabout,
// slip roads) become one node, instead of being pushed into the cells
// around it. What is left moves at most one cell's diagonal.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "build/build.h"

namespace importer {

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
  double off_x, off_y;  // the extent's offset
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

// A link is short enough to merge its ends when they lie in one cell and it
// is at most this long along the road...
constexpr double same_cell_short_m = 150;
// ...or in touching cells and it is at most this long: there the cells
// would draw it at least twice its length.
constexpr double touching_short_m = 60;
// A node of a crowded junction that finds no cell within max_node_shift_m
// of its true place may take the nearest free cell within this; a region
// that needs more is too dense for the cells.
constexpr double crowded_shift_m = 300;
// A node that finds no cell may join a neighbour that the roads lead to and
// back from within this.
constexpr double way_back_m = 300;
// The nodes of a junction lie within this of its place, so that its cell's
// centre lies within max_node_shift_m of every one of them.
constexpr double merge_radius_m = max_node_shift_m / 2;

double distance(point_m a, point_m b) { return std::hypot(a.x - b.x, a.y - b.y); }
point_m centre_of(const grid_extent& f, int x, int y) {
  return {cell_centre(x, f.off_x), cell_centre(y, f.off_y)};
}

// The strongly connected part of every node over the links `inside` marks:
// a junction that would open a way the roads do not give
// (junctions_opening_ways) is split into these parts, which open none.
std::vector<uint32_t> parts_within(const grid_graph& g, const std::vector<char>& inside) {
  grid_graph within;
  within.node_vertex.resize(g.node_vertex.size());
  for (uint32_t i = 0; i < g.links.size(); ++i)
    if (inside[i]) within.links.push_back(g.links[i]);
  uint32_t largest = 0;
  return strongly_connected_components(within, &largest);
}

// Whether merging the nodes of each junction (by `root`) opens a way the
// roads do not give. Once they are one, a route that reaches the junction
// at one of its nodes may leave it from any other, and a route that starts
// or ends at a junction of the roads there (a node of three or more links,
// or a road's end) may start or end at any of its nodes; a node between two
// links only passes traffic on. So, over the junction's own short links
// (`inside`: a long road that leaves and comes back is no way within it),
// every node a link from outside leads into must reach every node a link
// leaves it from and every junction of the roads, and every junction of the
// roads every node a link leaves from. The carriageways and the road across
// them, a roundabout's ring, a one-way street where a road joins and a few
// metres on another leaves, merge; a slip road joined only one way to a
// road it does not lead back from stays apart. By root: 1 where it opens one.
std::vector<char> junctions_opening_ways(const grid_graph& g, const std::vector<uint32_t>& root,
                                         const std::vector<char>& inside) {
  const size_t n = g.node_vertex.size();
  std::vector<char> opens(n, 0), entered(n, 0), left(n, 0);
  std::vector<uint32_t> degree(n, 0);
  // The links within junctions out of every node, all in one array.
  std::vector<uint32_t> first(n + 1, 0);
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& l = g.links[i];
    ++degree[l.a], ++degree[l.b];
    if (root[l.a] != root[l.b]) {
      if (l.direction >= 0) entered[l.b] = 1, left[l.a] = 1;
      if (l.direction <= 0) entered[l.a] = 1, left[l.b] = 1;
      continue;
    }
    if (!inside[i]) continue;
    if (l.direction >= 0) ++first[l.a + 1];
    if (l.direction <= 0) ++first[l.b + 1];
  }
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<uint32_t> inner(first.back());
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& l = g.links[i];
    if (root[l.a] != root[l.b] || !inside[i]) continue;
    if (l.direction >= 0) inner[next[l.a]++] = l.b;
    if (l.direction <= 0) inner[next[l.b]++] = l.a;
  }
  // The nodes of every junction, junction by junction.
  std::vector<uint32_t> start(n + 1, 0), member(n);
  for (uint32_t v = 0; v < n; ++v) ++start[root[v] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  next.assign(start.begin(), start.end() - 1);
  for (uint32_t v = 0; v < n; ++v) member[next[root[v]]++] = v;
  std::vector<uint32_t> seen(n, UINT32_MAX), stack;
  for (uint32_t r = 0; r < n; ++r) {
    if (start[r + 1] - start[r] < 2) continue;
    for (uint32_t i = start[r]; i < start[r + 1] && !opens[r]; ++i) {
      const uint32_t x = member[i];
      seen[x] = x, stack.assign(1, x);
      while (!stack.empty()) {
        const uint32_t u = stack.back();
        stack.pop_back();
        for (uint32_t k = first[u]; k < first[u + 1]; ++k)
          if (seen[inner[k]] != x) seen[inner[k]] = x, stack.push_back(inner[k]);
      }
      for (uint32_t j = start[r]; j < start[r + 1]; ++j) {
        const uint32_t y = member[j];
        const bool needed = (entered[x] && (left[y] || degree[y] != 2)) || (degree[x] != 2 && left[y]);
        if (needed && seen[y] != x) opens[r] = 1;
      }
    }
  }
  return opens;
}

// Which nodes become one: the ends of short links in one cell or touching
// cells, shortest links first, as long as every node of the junction stays
// within merge_radius_m of its mean place, and merging opens no way the
// roads do not give (junctions_opening_ways; a junction that would is split
// into the parts its short links join both ways). The root of every node
// (its junction's lowest node index).
std::vector<uint32_t> junction_roots(const grid_graph& g) {
  const size_t n = g.node_vertex.size();
  struct pair {
    double metres;
    uint32_t a, b, link;
  };
  std::vector<pair> candidates;
  auto short_between = [&](uint32_t a, uint32_t b, double metres) {
    const int dx = std::abs(g.node_x[a] - g.node_x[b]), dy = std::abs(g.node_y[a] - g.node_y[b]);
    return dx <= 1 && dy <= 1 && metres <= (dx == 0 && dy == 0 ? same_cell_short_m : touching_short_m);
  };
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& l = g.links[i];
    if (short_between(l.a, l.b, l.metres)) candidates.push_back({l.metres, l.a, l.b, i});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const pair& x, const pair& y) { return x.metres < y.metres; });
  std::vector<uint32_t> root(n);
  // Junctions grown from the candidates; one that would open a way is
  // split into the parts its short links join both ways: the candidates
  // between them go and the junctions grow again, until none opens a way.
  for (;;) {
    union_find uf(n);
    std::vector<std::vector<uint32_t>> members(n);
    std::vector<point_m> sum(g.node_m);
    for (const pair& c : candidates) {
      const uint32_t ra = uf.find(c.a), rb = uf.find(c.b);
      if (ra == rb) continue;
      auto list = [&](uint32_t r) -> std::vector<uint32_t>& {
        if (members[r].empty()) members[r].push_back(r);
        return members[r];
      };
      const std::vector<uint32_t>&ma = list(ra), &mb = list(rb);
      const double count = static_cast<double>(ma.size() + mb.size());
      const point_m mean{(sum[ra].x + sum[rb].x) / count, (sum[ra].y + sum[rb].y) / count};
      bool near = true;
      for (const std::vector<uint32_t>* m : {&ma, &mb})
        for (uint32_t v : *m) near = near && distance(g.node_m[v], mean) <= merge_radius_m;
      if (!near) continue;
      uf.unite(ra, rb);
      const uint32_t kept = std::min(ra, rb), gone = std::max(ra, rb);
      members[kept].insert(members[kept].end(), members[gone].begin(), members[gone].end());
      members[gone] = {};
      sum[kept] = {sum[ra].x + sum[rb].x, sum[ra].y + sum[rb].y};
    }
    for (uint32_t v = 0; v < n; ++v) root[v] = uf.find(v);
    std::vector<char> inside(g.links.size(), 0);
    for (const pair& c : candidates)
      if (root[c.a] == root[c.b]) inside[c.link] = 1;
    const std::vector<char> opens = junctions_opening_ways(g, root, inside);
    if (std::find(opens.begin(), opens.end(), 1) == opens.end()) break;
    const std::vector<uint32_t> part = parts_within(g, inside);
    std::erase_if(candidates, [&](const pair& c) { return opens[root[c.a]] && part[c.a] != part[c.b]; });
  }
  return root;
}

// Where every node really lies: a merged junction's nodes, or its own place.
std::vector<std::vector<point_m>> true_places(const grid_graph& g) {
  std::vector<std::vector<point_m>> places(g.node_vertex.size());
  for (const merged_member& m : g.members) places[m.node].push_back(m.at);
  for (uint32_t v = 0; v < g.node_vertex.size(); ++v)
    if (!g.node_merged[v]) places[v].push_back(g.node_m[v]);
  return places;
}

// Merges the nodes of every junction into one at their mean place: the
// links within a junction contracted, their lengths carried into the links
// that leave it (lengths_carried). Links that became equal (same ends,
// kind and direction) are kept once, the shortest.
void merge_junctions(grid_graph& g, const grid_extent& f, const std::vector<uint32_t>& root) {
  const size_t n = g.node_vertex.size();
  std::vector<uint32_t> junction(n), size(n, 0);
  uint32_t count = 0;
  for (uint32_t v = 0; v < n; ++v) junction[v] = root[v] == v ? count++ : junction[root[v]];
  for (uint32_t v = 0; v < n; ++v) ++size[junction[v]];
  if (count == n) return;

  // The lengths carried.
  const std::vector<double> carried = lengths_carried(g, junction, count);

  // The junctions' places: the mean of the true places of their nodes
  // (a junction merged before brings those of its own).
  const std::vector<std::vector<point_m>> places = true_places(g);
  std::vector<uint32_t> place_count(count, 0);
  for (uint32_t v = 0; v < n; ++v) place_count[junction[v]] += static_cast<uint32_t>(places[v].size());
  grid_graph h;
  h.node_vertex.resize(count), h.node_x.resize(count), h.node_y.resize(count);
  h.node_m.assign(count, {0, 0}), h.node_merged.assign(count, 0);
  for (uint32_t v = 0; v < n; ++v) {
    const uint32_t j = junction[v];
    if (root[v] == v) h.node_vertex[j] = g.node_vertex[v];
    for (const point_m& p : places[v])
      h.node_m[j].x += p.x / place_count[j], h.node_m[j].y += p.y / place_count[j];
    if (size[j] > 1 || g.node_merged[v]) {
      h.node_merged[j] = 1;
      for (const point_m& p : places[v]) h.members.push_back({j, p});
    }
  }
  for (uint32_t v = 0; v < n; ++v) {
    const uint32_t j = junction[v];
    if (root[v] != v) continue;
    if (size[j] > 1)
      h.node_x[j] = cell(h.node_m[j].x, f.off_x), h.node_y[j] = cell(h.node_m[j].y, f.off_y);
    else
      h.node_x[j] = g.node_x[v], h.node_y[j] = g.node_y[v], h.node_m[j] = g.node_m[v];
  }

  // The links between junctions, once for each pair of ends, kind and
  // direction where a junction is at either end.
  struct key {
    uint32_t lo, hi;
    uint8_t kind;
    int8_t direction;
    bool operator<(const key& o) const {
      return std::tie(lo, hi, kind, direction) < std::tie(o.lo, o.hi, o.kind, o.direction);
    }
  };
  std::map<key, uint32_t> parallel;  // -> index into h.links
  h.links.reserve(g.links.size());
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    raw_link l = g.links[i];
    l.a = junction[l.a], l.b = junction[l.b];
    if (l.a == l.b) continue;
    l.carried += carried[i];
    if (h.node_merged[l.a] || h.node_merged[l.b]) {
      const key k{std::min(l.a, l.b), std::max(l.a, l.b), l.kind,
                  static_cast<int8_t>(l.a < l.b ? l.direction : -l.direction)};
      auto [it, inserted] = parallel.try_emplace(k, static_cast<uint32_t>(h.links.size()));
      if (!inserted) {
        ++g.positions.parallel;
        const raw_link& kept = h.links[it->second];
        if (l.metres + l.carried < kept.metres + kept.carried) h.links[it->second] = l;
        continue;
      }
    }
    h.links.push_back(l);
  }
  g.links = std::move(h.links);
  g.node_vertex = std::move(h.node_vertex), g.node_x = std::move(h.node_x), g.node_y = std::move(h.node_y);
  g.node_m = std::move(h.node_m), g.node_merged = std::move(h.node_merged), g.members = std::move(h.members);
}

// A shape point: a node of no junction between two links of one chain, one
// after the other, to two different nodes. Dropping it joins the two links.
bool is_shape_point(const grid_graph& g, const incidence& at, uint32_t v) {
  if (g.node_merged[v] || at.degree(v) != 2) return false;
  const raw_link &p = g.links[at.link[at.first[v]]], &q = g.links[at.link[at.first[v] + 1]];
  if (p.chain != q.chain || other_end(p, v) == other_end(q, v)) return false;
  if (p.piece_from > 0 || p.piece_to < 1 || q.piece_from > 0 || q.piece_to < 1) return false;
  return (p.b == v && q.a == v && p.to == q.from) || (q.b == v && p.a == v && q.to == p.from);
}

// Drops the nodes marked in `drop`: shape points (1), joining their links
// into one along the chain, and the ends of dead-end links (2) with their
// link; numbers the nodes left anew: the new number of every node.
std::vector<uint32_t> drop_shape_points(grid_graph& g, const std::vector<char>& drop) {
  const size_t n = g.node_vertex.size();
  // The link that leaves each dropped node along its chain.
  std::vector<uint32_t> leaving(n, UINT32_MAX);
  for (uint32_t i = 0; i < g.links.size(); ++i)
    if (drop[g.links[i].a] == 1) leaving[g.links[i].a] = i;
  std::vector<raw_link> links;
  links.reserve(g.links.size());
  for (const raw_link& l : g.links) {
    if (drop[l.a] == 2 || drop[l.b] == 2) continue;  // a dead end
    if (drop[l.a]) continue;                         // joined to the link before it
    raw_link joined = l;
    while (drop[joined.b] == 1 && leaving[joined.b] != UINT32_MAX) {
      const raw_link& next = g.links[leaving[joined.b]];
      joined.b = next.b, joined.to = next.to, joined.metres += next.metres, joined.carried += next.carried;
    }
    links.push_back(joined);
  }
  std::vector<uint32_t> number(n, UINT32_MAX);
  uint32_t kept = 0;
  for (uint32_t v = 0; v < n; ++v)
    if (!drop[v]) {
      number[v] = kept;
      g.node_vertex[kept] = g.node_vertex[v], g.node_x[kept] = g.node_x[v], g.node_y[kept] = g.node_y[v];
      g.node_m[kept] = g.node_m[v], g.node_merged[kept] = g.node_merged[v];
      ++kept;
    }
  for (auto* v : {&g.node_x, &g.node_y}) v->resize(kept);
  g.node_vertex.resize(kept), g.node_m.resize(kept), g.node_merged.resize(kept);
  for (raw_link& l : links) l.a = number[l.a], l.b = number[l.b];
  // (A shape point beside a dropped dead end ends its line.)
  std::erase_if(links, [](const raw_link& l) { return l.a == UINT32_MAX || l.b == UINT32_MAX; });
  // A merged junction dropped as a dead end takes its members along.
  for (merged_member& m : g.members) m.node = number[m.node];
  std::erase_if(g.members, [](const merged_member& m) { return m.node == UINT32_MAX; });
  g.links = std::move(links);
  return number;
}

// The farthest a node would lie from its true places on cell (x, y).
double farthest_on(const grid_extent& f, const std::vector<point_m>& places, int x, int y) {
  const point_m c = centre_of(f, x, y);
  double d = 0;
  for (const point_m& p : places) d = std::max(d, distance(p, c));
  return d;
}

// The free cell nearest the node's place.
void nearest_free_cell(const taken_cells& taken, const grid_graph& g, const grid_extent& f, uint32_t v,
                       int& x, int& y) {
  cell_search c{taken, f.off_x, f.off_y, g.node_m[v].x, g.node_m[v].y, g.node_x[v], g.node_y[v]};
  c.bx = c.x0, c.by = c.y0;
  const double half = 0.5 * grid_m - 1e-6;
  if (std::fabs(c.px - c.centre_x(c.x0)) > half || std::fabs(c.py - c.centre_y(c.y0)) > half) c.rings();
  c.columns();
  x = c.bx, y = c.by;
}

// The shortest distance from node `from` to node `to` over the arcs, or
// INFINITY when it is longer than `most` metres.
double distance_within(const arc_table& arcs, uint32_t from, uint32_t to, double most) {
  local_search search(arcs);
  search.from(from, most, to);
  return search.dist(to);
}

// Whether merging nodes v and u opens a way the roads do not give, as
// junctions_opening_ways tells it for a junction of the two over the short
// links between them.
bool pair_opens_way(const grid_graph& g, const incidence& at, uint32_t v, uint32_t u) {
  bool entered[2] = {false, false}, left[2] = {false, false}, reaches[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const uint32_t x = i ? u : v, y = i ? v : u;
    for (uint32_t k = at.first[x]; k < at.first[x + 1]; ++k) {
      const raw_link& l = g.links[at.link[k]];
      const bool out = l.direction == 0 || (l.direction > 0) == (l.a == x);
      const bool in = l.direction == 0 || (l.direction > 0) == (l.b == x);
      if (other_end(l, x) == y) {
        reaches[i] = reaches[i] || (out && l.metres <= same_cell_short_m);
        continue;
      }
      entered[i] = entered[i] || in, left[i] = left[i] || out;
    }
  }
  const bool ends[2] = {at.degree(v) != 2, at.degree(u) != 2};
  for (int i = 0; i < 2; ++i) {
    const int j = 1 - i;
    const bool needed = (entered[i] && (left[j] || ends[j])) || (ends[i] && left[j]);
    if (needed && !reaches[i]) return true;
  }
  return false;
}

// Of the nodes (not dropped) joined to v by a link no longer than
// same_cell_short_m, in its cell or a touching one, the one it can merge
// with: every true place of both within max_node_shift_m of that node's
// cell or of the cell of their mean place, and merging them opens no way
// (pair_opens_way) or the roads lead from each to the other within
// way_back_m, so that the way merging opens is one the roads give nearby;
// those that open none first, then the shortest round trip. UINT32_MAX if
// none.
uint32_t neighbour_to_join(const grid_graph& g, const grid_extent& f, const incidence& at,
                           const arc_table& arcs, const std::vector<std::vector<point_m>>& places,
                           const std::vector<char>& dropped, uint32_t v) {
  uint32_t best = UINT32_MAX;
  double best_round = INFINITY;
  for (uint32_t k = at.first[v]; k < at.first[v + 1]; ++k) {
    const raw_link& l = g.links[at.link[k]];
    const uint32_t u = other_end(l, v);
    if (dropped[u] || l.metres > same_cell_short_m) continue;
    if (std::abs(g.node_x[u] - g.node_x[v]) > 1 || std::abs(g.node_y[u] - g.node_y[v]) > 1) continue;
    // On u's cell, or on the cell of the place the two would have.
    std::vector<point_m> both = places[u];
    both.insert(both.end(), places[v].begin(), places[v].end());
    point_m mean{0, 0};
    for (const point_m& p : both) mean.x += p.x / both.size(), mean.y += p.y / both.size();
    if (farthest_on(f, both, g.node_x[u], g.node_y[u]) > max_node_shift_m &&
        farthest_on(f, both, cell(mean.x, f.off_x), cell(mean.y, f.off_y)) > max_node_shift_m)
      continue;
    // Merging a node that only passes traffic on into the junction it
    // comes from (or leads to) opens no way; any other merge opens the way
    // back round, which the roads must give nearby.
    const double round = pair_opens_way(g, at, v, u) ? distance_within(arcs, v, u, way_back_m) +
                                                           distance_within(arcs, u, v, way_back_m)
                                                     : 0;
    if (round < best_round) best = u, best_round = round;
  }
  return best;
}

// The cells a node may take: those around the cell of its place whose
// centre lies within max_node_shift_m of all its true places, nearest first.
std::vector<uint32_t> cells_within_reach(const grid_graph& g, const grid_extent& f,
                                         const std::vector<point_m>& places, uint32_t v) {
  const int cx = cell(g.node_m[v].x, f.off_x), cy = cell(g.node_m[v].y, f.off_y);
  std::vector<std::pair<double, uint32_t>> found;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      const int x = cx + dx, y = cy + dy;
      if (x < 0 || y < 0 || x > 65535 || y > 65535 || farthest_on(f, places, x, y) > max_node_shift_m)
        continue;
      found.push_back({distance(g.node_m[v], centre_of(f, x, y)), taken_cells::key(x, y)});
    }
  std::sort(found.begin(), found.end());
  std::vector<uint32_t> cells;
  for (const auto& c : found) cells.push_back(c.second);
  return cells;
}

// Every node on a cell of its own: a junction first, then the node nearest
// its cell's centre, keeps the cell; a shape point that finds its cell
// taken is dropped. Any other node takes a free cell within
// max_node_shift_m of its true places, the nearest, where need be moving
// the nodes in its way to other cells within their reach (the fewest
// moves), or taking the cell of a shape point, which is then dropped. A
// node that finds no way stays; it is to join a neighbour on that
// neighbour's cell if it can (`join` gets the pair), else it counts as too
// dense.
void settle_cells(grid_graph& g, const grid_extent& f, std::vector<std::pair<uint32_t, uint32_t>>& join,
                  std::vector<uint32_t>& dense) {
  const size_t n = g.node_vertex.size();
  const incidence at(g);
  std::vector<char> shape(n, 0);
  for (uint32_t v = 0; v < n; ++v) shape[v] = is_shape_point(g, at, v);
  std::vector<double> own(n);
  for (uint32_t v = 0; v < n; ++v) own[v] = distance(g.node_m[v], centre_of(f, g.node_x[v], g.node_y[v]));
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (shape[a] != shape[b]) return shape[a] < shape[b];
    return own[a] < own[b];
  });
  std::unordered_map<uint32_t, uint32_t> holder;  // cell -> the node on it
  holder.reserve(2 * n);
  std::vector<uint32_t> displaced;
  std::vector<char> drop(n, 0);
  bool any_dropped = false;
  for (uint32_t v : order) {
    if (holder.try_emplace(taken_cells::key(g.node_x[v], g.node_y[v]), v).second) continue;
    if (shape[v])
      drop[v] = 1, any_dropped = true, ++g.positions.shape;
    else
      displaced.push_back(v);
  }
  const std::vector<std::vector<point_m>> places = true_places(g);
  static const int metres_only[kind_count + 1] = {};
  const arc_table arcs = make_arc_table(g, metres_only);
  join.clear();
  dense.clear();
  // A search outwards from a displaced node through the nodes in its way:
  // `via[w]` is the node that would take w's cell, and which cell that is.
  constexpr size_t most_visited = 4096;
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> via;
  std::vector<uint32_t> queue;
  for (uint32_t v : displaced) {
    via.clear(), queue.assign(1, v);
    via[v] = {UINT32_MAX, 0};
    uint32_t mover = UINT32_MAX, free_cell = 0;
    for (size_t q = 0; q < queue.size() && mover == UINT32_MAX && via.size() < most_visited; ++q) {
      const uint32_t w = queue[q];
      const uint32_t own_cell = taken_cells::key(g.node_x[w], g.node_y[w]);
      for (uint32_t c : cells_within_reach(g, f, places[w], w)) {
        if (w != v && c == own_cell) continue;
        const auto h = holder.find(c);
        if (h == holder.end() || (shape[h->second] && !drop[h->second])) {
          mover = w, free_cell = c;
          break;
        }
        if (via.try_emplace(h->second, std::make_pair(w, c)).second) queue.push_back(h->second);
      }
    }
    if (mover != UINT32_MAX) {
      // Along the way back: each node takes the cell found for it.
      for (uint32_t w = mover, c = free_cell; w != UINT32_MAX;) {
        const auto h = holder.find(c);
        if (h != holder.end() && h->second != w && shape[h->second] && !drop[h->second])
          drop[h->second] = 1, any_dropped = true, ++g.positions.shape;
        holder[c] = w;
        g.node_x[w] = static_cast<int>(c >> 16), g.node_y[w] = static_cast<int>(c & 0xFFFF);
        const auto [next, next_cell] = via[w];
        w = next, c = next_cell;
      }
      continue;
    }
    const uint32_t u = neighbour_to_join(g, f, at, arcs, places, drop, v);
    if (u != UINT32_MAX) {
      join.push_back({v, u});
    } else if (at.degree(v) == 1 && g.links[at.link[at.first[v]]].metres <= same_cell_short_m &&
               !drop[other_end(g.links[at.link[at.first[v]]], v)]) {
      // A short road that ends in a crowd of nodes is left out.
      drop[v] = 2, any_dropped = true, ++g.positions.dead_ends;
    } else {
      dense.push_back(v);
    }
  }
  if (!any_dropped) return;
  const std::vector<uint32_t> number = drop_shape_points(g, drop);
  for (auto& [v, u] : join) v = number[v], u = number[u];
  for (uint32_t& v : dense) v = number[v];
  // A neighbour chosen to join can go after it was chosen (a shape point
  // whose cell another node took, a dead end): its node finds no cell yet.
  for (const auto& [v, u] : join)
    if (v != UINT32_MAX && u == UINT32_MAX) dense.push_back(v);
  std::erase_if(join, [](const auto& p) { return p.first == UINT32_MAX || p.second == UINT32_MAX; });
  std::erase_if(dense, [](uint32_t v) { return v == UINT32_MAX; });
}

// The nodes that found no cell within max_node_shift_m (`dense`) take the
// nearest free cell if it lies within crowded_shift_m of their true
// places: a few nodes in a crowded junction. The others are too dense for
// the cells: g.positions.too_dense and g.dense_places.
void place_crowded(grid_graph& g, const grid_extent& f, const std::vector<uint32_t>& dense) {
  g.positions.too_dense = g.positions.crowded = 0;
  g.dense_places.clear();
  if (dense.empty()) return;
  std::vector<char> is_dense(g.node_vertex.size(), 0);
  for (uint32_t v : dense) is_dense[v] = 1;
  taken_cells taken(g.node_x, g.node_y);
  for (uint32_t v = 0; v < g.node_vertex.size(); ++v)
    if (!is_dense[v]) taken.insert(g.node_x[v], g.node_y[v]);
  const std::vector<std::vector<point_m>> places = true_places(g);
  for (uint32_t v : dense) {
    int x, y;
    nearest_free_cell(taken, g, f, v, x, y);
    if (farthest_on(f, places[v], x, y) <= crowded_shift_m) {
      taken.insert(x, y);
      g.node_x[v] = x, g.node_y[v] = y;
      ++g.positions.crowded;
      continue;
    }
    ++g.positions.too_dense;
    g.dense_places.push_back(g.node_m[v]);
  }
}

// How far a link drawn between two cells lies from its road: the mean
// distance of points along the drawn line from the line between the true
// places of its ends, and of points along that from the drawn one, times
// their lengths (the roads' area the drawing misses, and what it draws
// beside them). The true line stands for the link's geometry, which the
// tolerance keeps near it.
double drawn_off(point_m a, point_m b, point_m ta, point_m tb) {
  auto from_line = [](point_m p, point_m s, point_m e) {
    const double dx = e.x - s.x, dy = e.y - s.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / l2, 0.0, 1.0) : 0;
    const double ex = p.x - s.x - t * dx, ey = p.y - s.y - t * dy;
    return std::sqrt(ex * ex + ey * ey);
  };
  constexpr int samples = 6;
  double drawn = 0, real = 0;
  for (int k = 0; k < samples; ++k) {
    const double t = (k + 0.5) / samples;
    drawn += from_line({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, ta, tb);
    real += from_line({ta.x + t * (tb.x - ta.x), ta.y + t * (tb.y - ta.y)}, a, b);
  }
  const double dx = b.x - a.x, dy = b.y - a.y, tx = tb.x - ta.x, ty = tb.y - ta.y;
  const double drawn_m = std::sqrt(dx * dx + dy * dy);
  double off = (drawn * drawn_m + real * std::sqrt(tx * tx + ty * ty)) / samples;
  // A link drawn against its road's direction zigzags.
  if (dx * tx + dy * ty < 0) off += 5 * grid_m * drawn_m;
  return off;
}

// Every node tries the other free cells within max_node_shift_m of its
// true places, changing cells with the node on a cell it tries where both
// stay that near, or sending that node on to a free cell in its own reach
// (a node off its own cell: or on to a third node's cell, that node on to a
// free one): the change that draws their links nearest the roads
// (drawn_off) is made.
// Then the nodes next to one that changed cells try again, until no change
// draws nearer (or every node has tried eight times over). Nodes that share
// a cell (too dense: the graph is thinned and built again) stay.
void draw_near_the_roads(grid_graph& g, const grid_extent& f) {
  const size_t n = g.node_vertex.size();
  const incidence at(g);
  std::unordered_map<uint32_t, uint32_t> holder;
  holder.reserve(2 * n);
  for (uint32_t v = 0; v < n; ++v)
    if (!holder.try_emplace(taken_cells::key(g.node_x[v], g.node_y[v]), v).second) return;
  const std::vector<std::vector<point_m>> places = true_places(g);
  auto cell_of = [&](uint32_t key) {
    return centre_of(f, static_cast<int>(key >> 16), static_cast<int>(key & 0xFFFF));
  };
  std::vector<uint32_t> on(n), own(n);
  for (uint32_t v = 0; v < n; ++v) {
    on[v] = taken_cells::key(g.node_x[v], g.node_y[v]);
    own[v] = taken_cells::key(cell(g.node_m[v].x, f.off_x), cell(g.node_m[v].y, f.off_y));
  }
  // The links of the nodes given, on the cells given, each link once.
  auto group_cost = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> nodes) {
    auto cell_at = [&](uint32_t x, size_t& index) {
      index = 0;
      for (const auto& [y, c] : nodes) {
        if (y == x) return c;
        ++index;
      }
      index = SIZE_MAX;
      return on[x];
    };
    double total = 0;
    size_t i = 0;
    for (const auto& [x, cx] : nodes) {
      for (uint32_t k = at.first[x]; k < at.first[x + 1]; ++k) {
        const uint32_t w = other_end(g.links[at.link[k]], x);
        size_t j;
        const uint32_t cw = cell_at(w, j);
        if (j < i) continue;
        total += drawn_off(cell_of(cx), cell_of(cw), g.node_m[x], g.node_m[w]);
      }
      ++i;
    }
    return total;
  };
  // The cells within each node's reach, found once: its place and its
  // true places do not change here.
  std::vector<std::vector<uint32_t>> reach(n);
  std::vector<char> reach_found(n, 0);
  auto reach_of = [&](uint32_t v) -> const std::vector<uint32_t>& {
    if (!reach_found[v]) reach[v] = cells_within_reach(g, f, places[v], v), reach_found[v] = 1;
    return reach[v];
  };
  // Every node once, then those next to a node that changed cells.
  std::vector<uint32_t> work(n);
  std::iota(work.begin(), work.end(), 0u);
  std::vector<char> queued(n, 1);
  auto within = [&](uint32_t v, uint32_t c) {
    return farthest_on(f, places[v], static_cast<int>(c >> 16), static_cast<int>(c & 0xFFFF)) <=
           max_node_shift_m;
  };
  for (size_t q = 0; q < work.size() && q < 8 * n; ++q) {
    const uint32_t v = work[q];
    queued[v] = 0;
    double best = 0;
    uint32_t best_cell = on[v], best_other = UINT32_MAX, other_cell = 0, third = UINT32_MAX, third_cell = 0;
    double here = -1;  // v's links where they are, once needed
    for (uint32_t c : reach_of(v)) {
      if (c == on[v]) continue;
      const auto h = holder.find(c);
      if (h == holder.end()) {
        if (here < 0) here = group_cost({{v, on[v]}});
        const double gain = here - group_cost({{v, c}});
        if (gain > best + 1e-6) best = gain, best_cell = c, best_other = UINT32_MAX;
        continue;
      }
      const uint32_t u = h->second;
      const double before = group_cost({{v, on[v]}, {u, on[u]}});
      if (within(u, on[v])) {
        const double gain = before - group_cost({{v, c}, {u, on[v]}});
        if (gain > best + 1e-6) best = gain, best_cell = c, best_other = u, other_cell = on[v];
      }
      // u on to a free cell of its own.
      for (uint32_t c2 : reach_of(u)) {
        if (c2 == c || c2 == on[v]) continue;
        const auto h2 = holder.find(c2);
        if (h2 == holder.end()) {
          const double gain = before - group_cost({{v, c}, {u, c2}});
          if (gain > best + 1e-6)
            best = gain, best_cell = c, best_other = u, other_cell = c2, third = UINT32_MAX;
          continue;
        }
        // ...or u on to the cell of a third node w, and w on to a free cell
        // (or v's): only for a node off its own cell, where it pays.
        if (on[v] == own[v]) continue;
        const uint32_t w = h2->second;
        const double before3 = group_cost({{v, on[v]}, {u, on[u]}, {w, on[w]}});
        for (uint32_t c3 : reach_of(w)) {
          if (c3 == c || c3 == c2 || (c3 != on[v] && holder.count(c3))) continue;
          const double gain = before3 - group_cost({{v, c}, {u, c2}, {w, c3}});
          if (gain > best + 1e-6)
            best = gain, best_cell = c, best_other = u, other_cell = c2, third = w, third_cell = c3;
        }
      }
    }
    if (best_cell == on[v]) continue;
    const uint32_t old = on[v];
    holder.erase(old);
    if (third != UINT32_MAX) on[third] = third_cell, holder[third_cell] = third;
    if (best_other != UINT32_MAX) on[best_other] = other_cell, holder[other_cell] = best_other;
    on[v] = best_cell, holder[best_cell] = v;
    for (uint32_t x : {v, best_other, third}) {
      if (x == UINT32_MAX) continue;
      for (uint32_t k = at.first[x]; k < at.first[x + 1]; ++k) {
        const uint32_t u = other_end(g.links[at.link[k]], x);
        if (!queued[u]) queued[u] = 1, work.push_back(u);
      }
    }
  }
  for (uint32_t v = 0; v < n; ++v)
    g.node_x[v] = static_cast<int>(on[v] >> 16), g.node_y[v] = static_cast<int>(on[v] & 0xFFFF);
}

}  // namespace

void generalise_junctions(grid_graph& g, const grid_extent& f) {
  g.node_merged.assign(g.node_vertex.size(), 0);
  g.members.clear();
  g.positions = {};
  merge_junctions(g, f, junction_roots(g));
  // A node that found no cell near enough joins a neighbour where it can;
  // the cells are then given out again.
  std::vector<std::pair<uint32_t, uint32_t>> join;
  std::vector<uint32_t> dense;
  for (int round = 0; round < 4; ++round) {
    settle_cells(g, f, join, dense);
    if (join.empty()) break;
    if (round == 3) {
      // Still no cell.
      for (const auto& [v, u] : join) dense.push_back(v);
      break;
    }
    union_find uf(g.node_vertex.size());
    for (const auto& [v, u] : join) uf.unite(v, u);
    std::vector<uint32_t> root(g.node_vertex.size());
    for (uint32_t v = 0; v < root.size(); ++v) root[v] = uf.find(v);
    merge_junctions(g, f, root);
  }
  place_crowded(g, f, dense);
  for (raw_link& l : g.links) l.metres += l.carried, l.carried = 0;
  if (!g.positions.too_dense) draw_near_the_roads(g, f);
}

void place_new_nodes(grid_graph& g, const grid_extent& f, size_t first_new) {
  const size_t n = g.node_vertex.size();
  g.node_merged.resize(n, 0);
  if (first_new >= n) return;
  taken_cells taken(g.node_x, g.node_y);
  for (size_t v = 0; v < first_new; ++v) taken.insert(g.node_x[v], g.node_y[v]);
  for (size_t v = first_new; v < n; ++v) {
    if (taken.insert(g.node_x[v], g.node_y[v])) continue;
    int x, y;
    nearest_free_cell(taken, g, f, static_cast<uint32_t>(v), x, y);
    taken.insert(x, y);
    g.node_x[v] = x, g.node_y[v] = y;
  }
}

void position_figures(const grid_graph& g, const grid_extent& f, network& net) {
  double total = 0, largest = 0;
  uint64_t count = 0;
  auto add = [&](point_m at, uint32_t v) {
    const double d = distance(at, centre_of(f, g.node_x[v], g.node_y[v]));
    total += d, largest = std::max(largest, d), ++count;
  };
  net.junctions = net.moved_nodes = 0;
  for (uint32_t v = 0; v < g.node_vertex.size(); ++v) {
    // Moved: off the cell its place falls in.
    if (g.node_x[v] != cell(g.node_m[v].x, f.off_x) || g.node_y[v] != cell(g.node_m[v].y, f.off_y))
      ++net.moved_nodes;
    if (g.node_merged[v])
      ++net.junctions;
    else
      add(g.node_m[v], v);
  }
  for (const merged_member& m : g.members) add(m.at, m.node);
  net.merged_nodes = g.members.size();
  net.dropped_shape_nodes = g.positions.shape;
  net.largest_distance_m = largest;
  net.mean_distance_m = count ? total / static_cast<double>(count) : 0;
}

}  // namespace importer
