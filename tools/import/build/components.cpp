// The arcs out of every node, bounded searches over them and the strongly
// connected components.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "build/build.h"

namespace importer {

// Lays the links of a grid graph out as flat per-node tables and searches them. The arcs out of
// node u are the entries first[u] up to, but not including, first[u + 1]. The bounded search adds
// up the lengths in d, so it needs a table built with speeds; the component search follows only
// the targets and builds one without. A bounded search leaves its distances in reached, where dist
// reads them until the next search clears them.
arc_table make_arc_table(const grid_graph& g, const int* speed) {
  const size_t n = g.node_vertex.size();
  arc_table a;
  a.first.assign(n + 1, 0);
  for (const raw_link& l : g.links) {
    // Counted one place up, so that the sums become starts: counts 2, 0, 1 are stored as 0 2 0 1
    // and become 0 2 2 3, leaving node 1 an empty range.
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
    // Time in metres at 50 km/h: 1000 m at 100 km/h is 500.
    const double t = speed ? l.metres * 50.0 / std::max(1, speed[l.kind]) : 0;
    if (l.direction >= 0) put(l.a, l.b, l.metres, t);
    if (l.direction <= 0) put(l.b, l.a, l.metres, t);
  }
  return a;
}

incidence::incidence(const grid_graph& g) : first(g.node_vertex.size() + 1, 0) {
  for (const raw_link& l : g.links) ++first[l.a + 1], ++first[l.b + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  link.resize(first.back());
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (uint32_t i = 0; i < g.links.size(); ++i)
    link[next[g.links[i].a]++] = i, link[next[g.links[i].b]++] = i;
}

double local_search::dist(uint32_t v) const {
  const auto i = reached.find(v);
  return i == reached.end() ? INFINITY : i->second;
}

// Dijkstra's algorithm up to and including most. When stop ends it early, nodes still on the heap
// may hold distances that are not yet the shortest.
void local_search::from(uint32_t start, double most, uint32_t stop) {
  reached.clear();
  reached[start] = 0;
  heap.assign(1, {0.0, start});
  auto later = [](const std::pair<double, uint32_t>& x, const std::pair<double, uint32_t>& y) {
    return x.first > y.first;
  };
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const auto [d, u] = heap.back();
    heap.pop_back();
    if (u == stop) return;
    // A lowered node is pushed again, so its older, costlier entry is skipped here.
    if (d > dist(u)) continue;
    for (uint32_t i = arcs->first[u]; i < arcs->first[u + 1]; ++i) {
      const double nd = d + arcs->d[i];
      const uint32_t v = arcs->to[i];
      if (nd > most) continue;
      const auto [at, fresh] = reached.try_emplace(v, nd);
      if (!fresh && nd >= at->second) continue;
      at->second = nd;
      heap.push_back({nd, v});
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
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
        // Advanced before the push below, which may move the items of call and leave v and next
        // dangling.
        uint32_t w = arcs.to[arcs.first[v] + next++];
        if (index[w] < 0)
          call.push_back({w, 0});
        else if (on_stack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      // No arc leads back beyond v, so v and all above it on the stack form one component.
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
      // Copied because v refers into the item about to be popped.
      uint32_t done = v;
      call.pop_back();
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
    }
  }
  *largest = best;
  return component;
}
}  // namespace importer
