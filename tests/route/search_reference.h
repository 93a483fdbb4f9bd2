// Two searches written for the tests, independent of the planner's code:
//  - textbook_dijkstra: a binary-heap Dijkstra in 32-bit sums, for distances
//    and times on networks whose paths stay below 16 bits;
//  - ordered_search: the planner's rules (16-bit sums, the cost mix, equal
//    cost never replaces, among equal costs the candidate that reached its
//    cost first is settled first) on an ordered set instead of a table,
//    giving the exact work records the planner must produce.
// Both read the network from the network's description and the writer's
// stored record order, not from the planner's arrays or indexes.
// expect_work_records_as compares the planner's work records with the
// ordered search's.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <queue>
#include <set>
#include <vector>

#include "network/network.h"
#include "network_writer.h"

struct reference_arc {
  uint16_t to;
  uint16_t link;  // stored record number
  uint16_t length;
  uint8_t road_type;
  bool forward;  // travelled from the record's first to its second node
};

// Arcs per node (index n - 1) in the order the planner expands them: the
// records whose first node is n in file order, then those whose second node
// is n in file order. `road_types` may differ from the stored ones (marks).
inline std::vector<std::vector<reference_arc>> reference_arcs(const stored_links& stored, uint16_t node_count,
                                                              const std::vector<uint8_t>& road_types) {
  std::vector<std::vector<reference_arc>> out(node_count), in(node_count);
  for (size_t i = 0; i < stored.records.size(); i++) {
    const links_file_record& r = stored.records[i];
    uint16_t length = r.length / 10;
    out[r.first_node - 1].push_back({r.second_node, static_cast<uint16_t>(i), length, road_types[i], true});
    in[r.second_node - 1].push_back({r.first_node, static_cast<uint16_t>(i), length, road_types[i], false});
  }
  for (size_t n = 0; n < node_count; n++) out[n].insert(out[n].end(), in[n].begin(), in[n].end());
  return out;
}

// The speed of an arc, 0 when it may not be travelled in its direction.
inline uint16_t reference_speed(const reference_arc& a, const uint16_t speeds[17]) {
  int t = a.road_type;
  if (t == 0) return 0;
  int cls = (t - 1) / 16, kind = (t - 1) % 16 + 1;
  bool ok = a.forward ? (cls == 0 || cls == 1 || cls == 6 || cls == 7)
                      : (cls == 1 || cls == 2 || cls == 7 || cls == 8);
  return ok ? speeds[kind] : 0;
}

struct textbook_result {
  std::vector<uint64_t> cost;  // UINT64_MAX = unreached
};

// weight: 0 = length, 1 = time (length * 50 / speed).
inline textbook_result textbook_dijkstra(const std::vector<std::vector<reference_arc>>& arcs,
                                         const uint16_t speeds[17], uint16_t start, int weight) {
  textbook_result r;
  r.cost.assign(arcs.size(), UINT64_MAX);
  using item = std::pair<uint64_t, uint16_t>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
  r.cost[start - 1] = 0;
  heap.push({0, start});
  while (!heap.empty()) {
    auto [c, n] = heap.top();
    heap.pop();
    if (c != r.cost[n - 1]) continue;
    for (const reference_arc& a : arcs[n - 1]) {
      uint16_t speed = reference_speed(a, speeds);
      if (!speed) continue;
      uint64_t w = weight == 0 ? a.length : static_cast<uint64_t>(a.length) * 50 / speed;
      if (c + w < r.cost[a.to - 1]) {
        r.cost[a.to - 1] = c + w;
        heap.push({c + w, a.to});
      }
    }
  }
  return r;
}

struct ordered_record {
  uint16_t distance = 0, time = 0, predecessor = 0;
  uint8_t status = 3, link_type = 0;
};

inline std::vector<ordered_record> ordered_search(const std::vector<std::vector<reference_arc>>& arcs,
                                                  const uint16_t speeds[17], uint16_t start, int32_t time_pc,
                                                  std::vector<uint16_t>* settle_order = nullptr) {
  int32_t dist_pc = 100 - time_pc;
  auto cost = [&](uint16_t d, uint16_t t) {
    return static_cast<uint16_t>((static_cast<int32_t>(d) * dist_pc + static_cast<int32_t>(t) * time_pc) /
                                 100);
  };
  std::vector<ordered_record> rec(arcs.size());
  std::vector<std::pair<uint16_t, uint64_t>> key(arcs.size());  // cost, sequence
  std::set<std::tuple<uint16_t, uint64_t, uint16_t>> open;
  uint64_t sequence = 0;
  rec[start - 1] = {0, 0, start, 1, 0};
  uint16_t current = start;
  for (;;) {
    if (settle_order) settle_order->push_back(current);
    const ordered_record cur = rec[current - 1];
    for (const reference_arc& a : arcs[current - 1]) {
      ordered_record& next = rec[a.to - 1];
      if (next.status == 1) continue;
      uint16_t speed = reference_speed(a, speeds);
      if (!speed) continue;
      uint16_t d = static_cast<uint16_t>(cur.distance + a.length);
      uint16_t t = static_cast<uint16_t>(cur.time + static_cast<uint32_t>(a.length) * 50 / speed);
      uint16_t c = cost(d, t);
      if (next.status == 3) {
        next = {d, t, current, 2, a.road_type};
      } else {
        if (c >= cost(next.distance, next.time)) continue;
        open.erase({key[a.to - 1].first, key[a.to - 1].second, a.to});
        next.distance = d;
        next.time = t;
        next.predecessor = current;
        next.link_type = a.road_type;
      }
      key[a.to - 1] = {c, sequence++};
      open.insert({c, key[a.to - 1].second, a.to});
    }
    if (open.empty()) break;
    current = std::get<2>(*open.begin());
    open.erase(open.begin());
    rec[current - 1].status = 1;
  }
  return rec;
}

// The work records of nodes 1 to node_count (node n at n - 1) equal the
// ordered search's: every node's status and, for the reached ones, distance,
// time, predecessor and (but at the start) the type of the link taken.
inline void expect_work_records_as(const work_record* work, uint16_t node_count,
                                   const std::vector<ordered_record>& ref, uint16_t start) {
  for (uint16_t n = 1; n <= node_count; n++) {
    const work_record& w = work[n - 1];
    ASSERT_EQ(w.status, ref[n - 1].status) << "node " << n;
    if (ref[n - 1].status == STATUS_UNREACHED) continue;
    ASSERT_EQ(w.distance, ref[n - 1].distance) << "node " << n;
    ASSERT_EQ(w.time, ref[n - 1].time) << "node " << n;
    ASSERT_EQ(w.predecessor, ref[n - 1].predecessor) << "node " << n;
    if (n != start) {
      ASSERT_EQ(w.link_type, ref[n - 1].link_type) << "node " << n;
    }
  }
}
