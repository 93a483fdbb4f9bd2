// Keeping the most important ways within a budget of nodes and links: the
// one mechanism behind fitting a network into the planner's limits and
// thinning a region too dense for its grid cells.
#include <algorithm>
#include <queue>
#include <unordered_map>

#include "build/build.h"

namespace importer {

way_nodes nodes_of_ways(const source_data& d, const chain_list& chains, const grid_graph& g) {
  constexpr uint32_t none = UINT32_MAX;
  // The node of every vertex that ends a link (and of every node's own vertex).
  std::vector<uint32_t> node_of(d.vertices.size(), none);
  for (uint32_t n = 0; n < g.node_vertex.size(); ++n) node_of[g.node_vertex[n]] = n;
  for (const raw_link& l : g.links) {
    if (l.chain >= chains.size()) continue;
    const std::span<const uint32_t> pts = chains[l.chain].vertices;
    if (l.piece_from <= 0 && l.from < pts.size()) node_of[pts[l.from]] = l.a;
    if (l.piece_to >= 1 && l.to < pts.size()) node_of[pts[l.to]] = l.b;
  }
  // The link each vertex lies on: a way that ends inside a link (a chain
  // runs on through the next way) costs that link's ends, which keeping it
  // needs.
  std::vector<uint32_t> link_of(d.vertices.size(), none);
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& l = g.links[i];
    if (l.chain >= chains.size()) continue;
    const std::span<const uint32_t> pts = chains[l.chain].vertices;
    for (uint32_t k = l.from; k <= l.to && k < pts.size(); ++k) link_of[pts[k]] = i;
  }
  way_nodes wn;
  wn.start.assign(d.ways.size() + 1, 0);
  for (uint32_t w = 0; w < d.ways.size(); ++w) {
    wn.start[w] = wn.node.size();
    uint32_t last = none;
    auto put = [&](uint32_t n) {
      if (n == none || n == last) return;
      wn.node.push_back(n);
      last = n;
    };
    const std::span<const uint32_t> vs = d.vertices_of(w);
    for (size_t k = 0; k < vs.size(); ++k) {
      const uint32_t v = vs[k];
      if (node_of[v] != none) {
        put(node_of[v]);
      } else if ((k == 0 || k + 1 == vs.size()) && link_of[v] != none) {
        const raw_link& l = g.links[link_of[v]];
        put(k == 0 ? l.a : l.b);
        put(k == 0 ? l.b : l.a);
      }
    }
  }
  wn.start[d.ways.size()] = wn.node.size();
  wn.nodes = g.node_vertex.size();
  return wn;
}

double way_metres(const source_data& d, uint32_t w) {
  double m = 0;
  const size_t steps = d.ways[w].count - 1;
  for (size_t k = 0; k < steps; ++k) m += d.steps[d.first_step[w] + k];
  return m;
}

budget_use keep_within_budget(const source_data& d, const way_nodes& wn,
                              const std::vector<uint32_t>& candidates, budget_use limit, budget_use& used,
                              std::vector<char>& node_kept, std::vector<char>& way_kept, growth grow,
                              const std::vector<int>* rank) {
  budget_use added;
  const size_t count = candidates.size();
  if (count == 0) return added;
  // Importance: the length of the road a way belongs to (its ways of one
  // kind and one road number, else one name; a way with neither is a road
  // of its own), then the way's own length.
  std::vector<double> own(count), road(count);
  std::unordered_map<uint64_t, double> road_metres;
  auto road_key = [&](uint32_t w) -> int64_t {
    const way& x = d.ways[w];
    const uint32_t id = x.ref ? x.ref : x.name;
    if (!id) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(x.kind) << 40) | (x.ref ? uint64_t{1} << 39 : 0) | id);
  };
  for (size_t i = 0; i < count; ++i) {
    own[i] = way_metres(d, candidates[i]);
    const int64_t key = road_key(candidates[i]);
    if (key >= 0) road_metres[static_cast<uint64_t>(key)] += own[i];
  }
  for (size_t i = 0; i < count; ++i) {
    const int64_t key = road_key(candidates[i]);
    road[i] = key >= 0 ? road_metres[static_cast<uint64_t>(key)] : own[i];
  }
  // The candidates at every node, to find those that touch what is kept.
  std::vector<uint32_t> first(wn.nodes + 1, 0);
  for (size_t i = 0; i < count; ++i)
    for (uint64_t k = wn.start[candidates[i]]; k < wn.start[candidates[i] + 1]; ++k) ++first[wn.node[k] + 1];
  for (size_t n = 0; n < wn.nodes; ++n) first[n + 1] += first[n];
  std::vector<uint32_t> at(first[wn.nodes]);
  {
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < count; ++i)
      for (uint64_t k = wn.start[candidates[i]]; k < wn.start[candidates[i] + 1]; ++k)
        at[next[wn.node[k]]++] = static_cast<uint32_t>(i);
  }
  // How many of a candidate's nodes are kept: two or more and it joins
  // parts of the kept network.
  std::vector<uint32_t> touching(count, 0);
  for (size_t i = 0; i < count; ++i)
    for (uint64_t k = wn.start[candidates[i]]; k < wn.start[candidates[i] + 1]; ++k)
      touching[i] += node_kept[wn.node[k]] ? 1 : 0;
  struct item {
    int rank;
    double road;
    bool joins;
    double own;
    uint32_t index;
    bool operator<(const item& o) const {  // the most important on top
      if (rank != o.rank) return rank < o.rank;
      if (road != o.road) return road < o.road;
      if (joins != o.joins) return !joins;
      if (own != o.own) return own < o.own;
      return index > o.index;
    }
  };
  auto item_of = [&](size_t i) {
    return item{rank ? (*rank)[i] : 0, road[i], touching[i] >= 2, own[i], static_cast<uint32_t>(i)};
  };
  // The candidates by importance alone (as they joined what was kept at
  // the start): where nothing kept is reached, the most important candidate
  // left starts a new part. Sorted when a part is first started: growing
  // only what is kept needs no order.
  const std::vector<char> joined_at_start = [&] {
    std::vector<char> j(count);
    for (size_t i = 0; i < count; ++i) j[i] = touching[i] >= 2;
    return j;
  }();
  std::vector<uint32_t> order;
  std::vector<char> decided(count, 0);
  std::priority_queue<item> reached;
  for (size_t i = 0; i < count; ++i)
    if (touching[i]) reached.push(item_of(i));
  // Whether taking a candidate keeps what is kept one strongly connected
  // part: a way both ways from a kept node, or one whose ends are both kept
  // (its new nodes then lie on a path between two nodes of the part).
  auto keeps_strong = [&](uint32_t w) {
    const uint64_t b = wn.start[w], e = wn.start[w + 1];
    if (d.ways[w].direction == 0) return true;  // reached: it touches a kept node
    return node_kept[wn.node[b]] && node_kept[wn.node[e - 1]];
  };
  bool any_kept = std::find(node_kept.begin(), node_kept.end(), 1) != node_kept.end();
  size_t next_seed = 0;
  while (true) {
    uint32_t i;
    if (!reached.empty()) {
      i = reached.top().index;
      reached.pop();
      if (decided[i]) continue;
      // Not yet: it is pushed again when another of its nodes is kept.
      if (grow == growth::strongly && wn.start[candidates[i]] < wn.start[candidates[i] + 1] &&
          !keeps_strong(candidates[i]))
        continue;
    } else {
      if (grow != growth::anywhere && any_kept) break;
      if (order.empty()) {
        order.resize(count);
        for (uint32_t k = 0; k < count; ++k) order[k] = k;
        auto first_item = [&](uint32_t k) {
          return item{item_of(k).rank, road[k], joined_at_start[k] != 0, own[k], k};
        };
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return first_item(b) < first_item(a); });
      }
      while (next_seed < count && decided[order[next_seed]]) ++next_seed;
      if (next_seed == count) break;
      i = order[next_seed];
    }
    decided[i] = 1;
    const uint32_t w = candidates[i];
    const uint64_t b = wn.start[w], e = wn.start[w + 1];
    if (b == e) continue;  // nothing of it is in the graph
    budget_use cost;
    for (uint64_t k = b; k < e; ++k) cost.nodes += node_kept[wn.node[k]] ? 0 : 1;
    cost.links = std::max<uint64_t>(1, e - b - 1);
    if (used.nodes + cost.nodes > limit.nodes || used.links + cost.links > limit.links) continue;
    used.nodes += cost.nodes, used.links += cost.links;
    added.nodes += cost.nodes, added.links += cost.links;
    way_kept[w] = 1;
    any_kept = true;
    for (uint64_t k = b; k < e; ++k) {
      const uint32_t n = wn.node[k];
      if (node_kept[n]) continue;
      node_kept[n] = 1;
      for (uint32_t j = first[n]; j < first[n + 1]; ++j) {
        const uint32_t c = at[j];
        if (decided[c]) continue;
        ++touching[c];
        reached.push(item_of(c));
      }
    }
  }
  return added;
}

double strong_part_of_ways(const source_data& d, const way_nodes& wn, const std::vector<char>& way_kept,
                           std::vector<char>& in_part) {
  // The kept ways as links between their nodes, each with its way's direction.
  grid_graph g;
  g.node_vertex.assign(wn.nodes, 0);
  std::vector<char> kept_node(wn.nodes, 0);
  for (uint32_t w = 0; w < d.ways.size(); ++w) {
    if (!way_kept[w]) continue;
    for (uint64_t k = wn.start[w]; k < wn.start[w + 1]; ++k) {
      kept_node[wn.node[k]] = 1;
      if (k == wn.start[w]) continue;
      raw_link l{};
      l.a = wn.node[k - 1], l.b = wn.node[k], l.direction = d.ways[w].direction;
      g.links.push_back(l);
    }
  }
  const uint64_t kept = static_cast<uint64_t>(std::count(kept_node.begin(), kept_node.end(), 1));
  in_part.assign(wn.nodes, 0);
  if (kept == 0) return 1;
  uint32_t best = 0;
  // Nodes on no kept way are parts of their own: the largest among the
  // kept nodes is the one asked for.
  const std::vector<uint32_t> component = strongly_connected_components(g, &best);
  std::vector<uint32_t> size(wn.nodes, 0);
  for (uint32_t n = 0; n < wn.nodes; ++n)
    if (kept_node[n]) ++size[component[n]];
  best = static_cast<uint32_t>(std::max_element(size.begin(), size.end()) - size.begin());
  for (uint32_t n = 0; n < wn.nodes; ++n) in_part[n] = kept_node[n] && component[n] == best;
  return static_cast<double>(size[best]) / kept;
}

void keep_only_part(const source_data& d, const way_nodes& wn, const std::vector<char>& in_part,
                    std::vector<char>& way_kept, std::vector<char>& node_kept, budget_use& used) {
  used = {};
  node_kept.assign(wn.nodes, 0);
  for (uint32_t w = 0; w < d.ways.size(); ++w) {
    const uint64_t b = wn.start[w], e = wn.start[w + 1];
    if (!way_kept[w] || b == e) continue;
    bool inside = true;
    for (uint64_t k = b; k < e && inside; ++k) inside = in_part[wn.node[k]];
    if (!inside) {
      way_kept[w] = 0;
      continue;
    }
    used.links += std::max<uint64_t>(1, e - b - 1);
    for (uint64_t k = b; k < e; ++k)
      if (!node_kept[wn.node[k]]) node_kept[wn.node[k]] = 1, ++used.nodes;
  }
}

}  // namespace importer
