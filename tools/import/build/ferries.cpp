// Car ferries join the parts of the road network they reach. A ferry's
// landing often lies on the harbour's own roads (service roads, ramps) of
// kinds not kept, so the ferry would end in the water as far as the
// network knows: such an end is joined to the nearest point of a kept road
// within reach. A ferry (or a line of ferry ways) that then does not reach
// roads at two points joins nothing and is left out.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "build/build.h"

namespace importer {

namespace {
constexpr double reach_m = 1500;  // how far a landing may lie from a kept road
}  // namespace

void join_ferries(source_data& d, network& net) {
  std::vector<uint32_t> ferries;
  for (uint32_t w = 0; w < d.ways.size(); ++w)
    if (d.ways[w].kind == kind_ferry) ferries.push_back(w);
  if (ferries.empty()) return;
  std::vector<char> on_road(d.vertices.size(), 0);
  for (const way& w : d.ways)
    if (w.kind != kind_ferry)
      for (uint32_t v : d.vertices_of(w)) on_road[v] = 1;
  // How many ferry ways use each of their vertices.
  std::unordered_map<uint32_t, uint32_t> ferry_uses;
  for (uint32_t w : ferries)
    for (uint32_t v : d.vertices_of(w)) ++ferry_uses[v];
  // The landings on no road, and the cells around them where a road point
  // may be near enough.
  struct landing {
    uint32_t way;
    bool at_end;
  };
  std::vector<landing> loose;
  auto cell_key = [](double x, double y) {
    const int64_t cx = static_cast<int64_t>(std::floor(x / reach_m)),
                  cy = static_cast<int64_t>(std::floor(y / reach_m));
    return (static_cast<uint64_t>(cx + (int64_t{1} << 31)) << 32) |
           static_cast<uint64_t>(cy + (int64_t{1} << 31));
  };
  std::unordered_map<uint64_t, std::vector<uint32_t>> near;  // cell -> road vertices
  for (uint32_t w : ferries)
    for (bool at_end : {false, true}) {
      const std::span<const uint32_t> vs = d.vertices_of(w);
      const uint32_t v = at_end ? vs.back() : vs.front();
      if (on_road[v] || ferry_uses[v] > 1) continue;
      loose.push_back({w, at_end});
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          near[cell_key(d.vertices[v].x + dx * reach_m, d.vertices[v].y + dy * reach_m)];
    }
  if (!loose.empty()) {
    for (uint32_t v = 0; v < d.vertices.size(); ++v) {
      if (!on_road[v]) continue;
      auto it = near.find(cell_key(d.vertices[v].x, d.vertices[v].y));
      if (it != near.end()) it->second.push_back(v);
    }
    for (const landing& l : loose) {
      way& w = d.ways[l.way];
      const std::span<const uint32_t> old = d.vertices_of(w);
      const vertex& p = d.vertices[l.at_end ? old.back() : old.front()];
      double best = reach_m;
      uint32_t to = UINT32_MAX;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (uint32_t v : near[cell_key(p.x + dx * reach_m, p.y + dy * reach_m)]) {
            const double m = std::hypot(d.vertices[v].x - p.x, d.vertices[v].y - p.y);
            if (m < best || (m == best && v < to)) best = m, to = v;
          }
      if (to == UINT32_MAX) continue;
      std::vector<uint32_t> vs(old.begin(), old.end());
      if (l.at_end)
        vs.push_back(to);
      else
        vs.insert(vs.begin(), to);
      d.set_vertices(w, vs);
      ++net.ferries_joined;
    }
  }
  // Ferry ways that share a point are one line; it stays where it reaches
  // roads at two points or more.
  union_find lines(ferries.size());
  std::unordered_map<uint32_t, uint32_t> first_at;
  for (uint32_t i = 0; i < ferries.size(); ++i)
    for (uint32_t v : d.vertices_of(ferries[i])) {
      auto [it, added] = first_at.try_emplace(v, i);
      if (!added) lines.unite(it->second, i);
    }
  std::unordered_map<uint32_t, std::vector<uint32_t>> landings;  // line -> road vertices it reaches
  for (uint32_t i = 0; i < ferries.size(); ++i)
    for (uint32_t v : d.vertices_of(ferries[i]))
      if (on_road[v]) landings[lines.find(i)].push_back(v);
  std::vector<char> left_out(d.ways.size(), 0);
  for (uint32_t i = 0; i < ferries.size(); ++i) {
    std::vector<uint32_t>& at = landings[lines.find(i)];
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    if (at.size() < 2) left_out[ferries[i]] = 1, ++net.ferries_left_out;
  }
  if (net.ferries_left_out == 0) return;
  std::vector<way> kept;
  kept.reserve(d.ways.size() - net.ferries_left_out);
  for (uint32_t w = 0; w < d.ways.size(); ++w)
    if (!left_out[w]) kept.push_back(d.ways[w]);
  d.ways = std::move(kept);
}

void list_ferries(const source_data& d, const fitted_graph& fit, network& net) {
  // Metres per name, in the order first met; unnamed ferries by themselves.
  std::vector<std::pair<uint32_t, double>> named;
  double unnamed = 0;
  uint64_t unnamed_links = 0;
  for (const raw_link& l : fit.g.links) {
    if (l.kind != kind_ferry) continue;
    if (!l.name) {
      unnamed += l.metres, ++unnamed_links;
      continue;
    }
    auto it = std::find_if(named.begin(), named.end(), [&](const auto& x) { return x.first == l.name; });
    if (it == named.end())
      named.push_back({l.name, l.metres});
    else
      it->second += l.metres;
  }
  char buf[80];
  for (const auto& [name, metres] : named) {
    std::snprintf(buf, sizeof buf, " (%.1f km)", metres / 1000);
    net.ferries_kept.push_back(d.strings[name] + buf);
  }
  if (unnamed_links) {
    std::snprintf(buf, sizeof buf, "%llu unnamed links (%.1f km)",
                  static_cast<unsigned long long>(unnamed_links), unnamed / 1000);
    net.ferries_kept.push_back(buf);
  }
}

}  // namespace importer
