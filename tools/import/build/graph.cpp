// The graph phase: the chains become links between the points that
// simplification keeps and nodes on the 100 m grid, generalised for the
// cells; --strongly-connected and --min-component applied.
#include <algorithm>
#include <cstdint>

#include "build/build.h"

namespace importer {

namespace {

// The links of the chains between their kept points (in vertices and metres
// along the road); chain ends that meet on the grid with nothing between
// them are joined in `uf` instead.
std::vector<raw_link> chain_links(const source_data& d, const chain_list& chains, const grid_extent& f,
                                  double tol, union_find& uf, progress_bar& bar) {
  // Every chain on threads first: the points it keeps, none when its ends
  // become one node. A block of chains keeps them in one array: chain k of
  // the block has points[end[k - 1] .. end[k]).
  struct block_points {
    std::vector<uint32_t> points, end;
  };
  constexpr size_t per_job = 256;
  std::vector<block_points> blocks((chains.size() + per_job - 1) / per_job);
  run_in_blocks(chains.size(), per_job, [&](size_t begin, size_t end) {
    std::vector<char> keep;
    block_points& b = blocks[begin / per_job];
    for (size_t ci = begin; ci < end; ++ci) {
      const chain_view c = chains[ci];
      const std::span<const uint32_t> pts = c.vertices;
      const std::span<const double> along = c.along;
      simplify(d.vertices, pts, tol, keep);
      // Kept points that fall on the cell of the point before them are left
      // out; the end of the chain always stays.
      const size_t first = b.points.size();
      std::vector<uint32_t>& emitted = b.points;
      emitted.push_back(0);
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
        if (same_cell && emitted.size() > first + 1) emitted.pop_back();
        emitted.push_back(i);
      }
      // The ends meet on the grid and nothing lies between them: one node.
      // Ends joined by a real road (or a one-way one) stay two nodes at the
      // same point, so that no length and no direction is lost.
      if (emitted.size() == first + 2 && cx(0) == cx(emitted.back()) && cy(0) == cy(emitted.back()) &&
          c.direction == 0 && along.back() < 5.0)
        emitted.resize(first);
      b.end.push_back(static_cast<uint32_t>(emitted.size()));
    }
  });
  size_t count = 0;
  for (const block_points& b : blocks)
    for (size_t k = 0; k < b.end.size(); ++k) {
      const uint32_t n = b.end[k] - (k ? b.end[k - 1] : 0);
      count += n ? n - 1 : 0;
    }
  std::vector<raw_link> links;
  links.reserve(count);
  for (size_t ci = 0; ci < chains.size(); ++ci) {
    if ((ci & 1023) == 0) bar.update(ci);
    const chain_view c = chains[ci];
    const std::span<const uint32_t> pts = c.vertices;
    const std::span<const double> along = c.along;
    block_points& b = blocks[ci / per_job];
    const size_t k = ci % per_job;
    const std::span<const uint32_t> emitted(b.points.data() + (k ? b.end[k - 1] : 0),
                                            b.end[k] - (k ? b.end[k - 1] : 0));
    if (emitted.empty()) {
      uf.unite(pts.front(), pts.back());
    } else {
      for (size_t e = 1; e < emitted.size(); ++e) {
        uint32_t i = emitted[e - 1], j = emitted[e];
        raw_link l{pts[i], pts[j], along[j] - along[i], c.kind, c.direction, c.name, c.ref};
        l.chain = static_cast<uint32_t>(ci), l.from = i, l.to = j;
        links.push_back(l);
      }
    }
    // A block's points go once its links are made.
    if (k + 1 == b.end.size()) b = block_points{};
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
}  // namespace importer
