// The shortest-path search on networks written to real files and loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "in_process.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "search_reference.h"
#include "state/command.h"
#include "state/parameters.h"
#include "support.h"

namespace {
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_choice = 0;
    abort_flag = 0;
  }
  void TearDown() override {
    menu_choice = 0;
    unload_test_network();
  }
  void load(const network_description& net) {
    description = net;
    dir = make_test_dir();
    ASSERT_EQ(fatal_message_of([&] { load_test_network(dir, net); }), "");
  }
  // Runs a search and returns what it wrote to standard output.
  std::string search_from(uint16_t start) {
    std::fflush(stdout);
    std::string capture = make_test_dir() + "/.stdout.txt";
    int saved = dup(1);
    FILE* f = std::fopen(capture.c_str(), "w");
    dup2(fileno(f), 1);
    search_start = start;
    shortest_path_search();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(f);
    return read_file(capture);
  }
  const work_record& node(uint16_t n) { return pointer_kortste[n - 1]; }
  int settled_count() {
    int count = 0;
    for (uint16_t n = 1; n <= node_count; n++) count += node(n).status == STATUS_SETTLED;
    return count;
  }
  // The arcs as the description gives them, with the road types now in memory.
  std::vector<std::vector<reference_arc>> arcs() {
    return reference_arcs(store_links(description), node_count,
                          std::vector<uint8_t>(pointer_weg_type, pointer_weg_type + link_count));
  }
  // The planner's records equal the ordered reference search's.
  void expect_as_reference(uint16_t start) {
    expect_work_records_as(pointer_kortste, node_count,
                           ordered_search(arcs(), speed_table, start, time_percentage), start);
  }
  // What the Route command has set up when the search polls its hover step:
  // a graphics mode and the PLACE image buffer.
  void enter_route_command() {
    headless_video_mode(GFX_MODE_VGA_16);
    place_image = platform_alloc(gfx_image_size(0, 0, 96, 8));
    info_node = 0xFFFF;
    info_place = -1;
    mouse_reset();
    mouse_present = 1;
    menu_choice = 3;
    search_progress = route_hover_step;  // as route_command sets it
  }
  void leave_route_command() {
    menu_choice = 0;
    search_progress = nullptr;
    platform_free(place_image);
    place_image = nullptr;
    gfx_set_video_mode(GFX_DEFAULT_MODE);
  }
  network_description description;
  std::string dir;
};

}  // namespace

TEST_F(Search, LineOfNodes) {
  network_description net;
  net.node(0, 0).node(10, 0).node(20, 0).node(30, 0);
  net.link(1, 2, 10).link(2, 3, 20, 5).link(3, 4, 30);
  load(net);
  EXPECT_EQ(search_from(1), "");
  EXPECT_EQ(node(1).status, STATUS_SETTLED);
  EXPECT_EQ(node(1).predecessor, 1);
  EXPECT_EQ(node(1).distance, 0);
  EXPECT_EQ(node(1).time, 0);
  EXPECT_EQ(node(4).status, STATUS_SETTLED);
  EXPECT_EQ(node(2).distance, 10);
  EXPECT_EQ(node(3).distance, 30);
  EXPECT_EQ(node(4).distance, 60);
  EXPECT_EQ(node(4).predecessor, 3);
  // Time: length * 50 / speed; kind 1 is 120 km/h, kind 5 70 km/h.
  EXPECT_EQ(node(2).time, 10 * 50 / 120);
  EXPECT_EQ(node(3).time, 10 * 50 / 120 + 20 * 50 / 70);
  EXPECT_EQ(node(3).link_type, 16 + 5);
  EXPECT_EQ(candidate_count, 0u);
}

// Which road types the search follows in which direction: a single link
// between node 2 (its first node) and node 1, searched from either end.
TEST_F(Search, RoadClassesByDirection) {
  struct row {
    uint8_t road_type;
    bool forward, backward;
  };
  std::vector<row> rows = {{0, false, false}};
  for (int cls = 0; cls < 12; cls++) {
    bool f = cls == 0 || cls == 1 || cls == 6 || cls == 7;
    bool b = cls == 1 || cls == 2 || cls == 7 || cls == 8;
    for (int kind : {1, 9, 16}) rows.push_back({static_cast<uint8_t>(cls * 16 + kind), f, b});
  }
  for (int t = 193; t <= 255; t += 7) rows.push_back({static_cast<uint8_t>(t), false, false});
  rows.push_back({255, false, false});

  network_description net;
  net.node(0, 0).node(10, 0);
  net.link(2, 1, 40);
  load(net);
  for (const row& r : rows) {
    pointer_weg_type[0] = r.road_type;  // as the Block command and route marking change it
    search_from(2);
    EXPECT_EQ(node(1).status, r.forward ? STATUS_SETTLED : STATUS_UNREACHED) << "type " << int(r.road_type);
    if (r.forward) {
      EXPECT_EQ(node(1).link_type, r.road_type);
      EXPECT_EQ(node(1).predecessor, 2);
    }
    search_from(1);
    EXPECT_EQ(node(2).status, r.backward ? STATUS_SETTLED : STATUS_UNREACHED) << "type " << int(r.road_type);
  }
}

// A marked route's classes are followed like their unmarked ones, with the
// same costs.
TEST_F(Search, RouteMarksDoNotChangeResults) {
  load(road_like_network(3, 20, 15, 30));
  time_percentage = 40;
  distance_percentage = 60;
  search_from(77);
  std::vector<work_record> plain(pointer_kortste, pointer_kortste + node_count);
  for (uint32_t i = 0; i < link_count; i += 2) pointer_weg_type[i] += 96;
  search_from(77);
  for (uint16_t n = 1; n <= node_count; n++) {
    EXPECT_EQ(node(n).distance, plain[n - 1].distance) << n;
    EXPECT_EQ(node(n).time, plain[n - 1].time) << n;
    EXPECT_EQ(node(n).predecessor, plain[n - 1].predecessor) << n;
    EXPECT_EQ(node(n).status, plain[n - 1].status) << n;
  }
  expect_as_reference(77);
}

TEST_F(Search, BlockedLinkIsAvoided) {
  network_description net;
  net.node(0, 0).node(10, 0).node(10, 10).node(20, 0);
  net.link(1, 2, 10).link(2, 4, 10).link(1, 3, 30).link(3, 4, 30);
  load(net);
  search_from(1);
  EXPECT_EQ(node(4).distance, 20);
  EXPECT_EQ(node(4).predecessor, 2);
  // Block the link 2-4 (stored as record (4,2)).
  stored_links stored = store_links(net);
  for (size_t i = 0; i < stored.records.size(); i++)
    if (stored.records[i].first_node == 4 && stored.records[i].second_node == 2) pointer_weg_type[i] += 48;
  search_from(1);
  EXPECT_EQ(node(4).distance, 60);
  EXPECT_EQ(node(4).predecessor, 3);
}

TEST_F(Search, SpeedZeroKindIsNotTravelled) {
  network_description net;
  net.node(0, 0).node(10, 0).node(10, 10).node(20, 0);
  net.link(1, 2, 10, 4).link(2, 4, 10, 4).link(1, 3, 30, 1).link(3, 4, 30, 1);
  net.speeds[3] = 0;  // kind 4
  net.time_percentage = 100;
  load(net);
  EXPECT_EQ(speed_table[4], 0);
  search_from(1);
  EXPECT_EQ(node(2).status, STATUS_UNREACHED);
  EXPECT_EQ(node(4).status, STATUS_SETTLED);
  EXPECT_EQ(node(4).predecessor, 3);
  EXPECT_EQ(node(4).time, 2 * (30 * 50 / 120));
}

// The cost mix: 0 % time gives the shortest path, 100 % the fastest, 50 %
// weighs one length unit like one time unit.
TEST_F(Search, CostMix) {
  network_description net;
  // Short and slow through 2 (kind 16, 10 km/h), long and fast through 3 (kind 1, 120 km/h).
  net.node(0, 0).node(10, 5).node(11, 0).node(20, 0);
  net.link(1, 2, 10, 16).link(2, 4, 10, 16).link(1, 3, 24, 1).link(3, 4, 24, 1);
  struct row {
    int time_percentage;
    uint16_t via;
  };
  for (row r : {row{0, 2}, row{100, 3}, row{50, 3}, row{10, 2}}) {
    net.time_percentage = r.time_percentage;
    load(net);
    search_from(1);
    EXPECT_EQ(node(4).predecessor, r.via) << r.time_percentage;
    expect_as_reference(1);
  }
  // Through 2: d 20, t 100, so cost 60 at 50 %; through 3: d 48, t 20, cost 34.
}

TEST_F(Search, EqualCostPathsFirstFoundStays) {
  network_description net;
  // From 5: to 4 and 3 (placed in that order, equal cost), both on to 2.
  net.node(0, 0).node(1, 0).node(2, 0).node(3, 0).node(4, 0);
  net.link(5, 4, 10).link(5, 3, 10).link(4, 2, 10).link(3, 2, 10);
  load(net);
  search_from(5);
  EXPECT_EQ(node(2).distance, 20);
  EXPECT_EQ(node(2).predecessor, 4);  // 4 was placed first, so settled first
  expect_as_reference(5);

  // The same with the records of 5 in the other order.
  network_description swapped;
  swapped.node(0, 0).node(1, 0).node(2, 0).node(3, 0).node(4, 0);
  swapped.link(5, 3, 10).link(5, 4, 10).link(4, 2, 10).link(3, 2, 10);
  load(swapped);
  search_from(5);
  EXPECT_EQ(node(2).predecessor, 3);
}

TEST_F(Search, EqualCostCandidatesFirstPlacedFirst) {
  // Start 1 reaches 2, 3, 4 (in its chain's file order) at equal cost; each
  // leads on to its own node at equal cost. The first placed is settled
  // first, so the node beyond it is placed first, and so on.
  network_description net;
  net.node(0, 0);
  for (int n = 2; n <= 7; n++) net.node(static_cast<uint16_t>(n), 0);
  net.link(2, 1, 5).link(3, 1, 5).link(4, 1, 5);
  net.link(7, 2, 5).link(6, 3, 5).link(5, 4, 5);
  // 8 is reached from 7 and from 5 at equal cost: whoever was settled first wins.
  net.node(8, 0).link(8, 7, 5).link(8, 5, 5);
  load(net);
  search_from(1);
  EXPECT_EQ(node(8).predecessor, 7);
  std::vector<uint16_t> order;
  ordered_search(arcs(), speed_table, 1, time_percentage, &order);
  EXPECT_EQ(order, (std::vector<uint16_t>{1, 2, 3, 4, 7, 6, 5, 8}));
  expect_as_reference(1);
}

TEST_F(Search, ImprovedCandidateMovesInTheTable) {
  // 3 is first reached dearly (direct, 100), then cheaply through 2 (10 + 10).
  network_description net;
  net.node(0, 0).node(1, 0).node(2, 0).node(3, 0).node(4, 0);
  net.link(1, 3, 100).link(1, 2, 10).link(2, 3, 10).link(1, 4, 15).link(1, 5, 15).link(4, 5, 1);
  load(net);
  search_from(1);
  EXPECT_EQ(node(3).distance, 20);
  EXPECT_EQ(node(3).predecessor, 2);
  EXPECT_EQ(node(5).distance, 15);
  expect_as_reference(1);
}

TEST_F(Search, StartWithoutLinks) {
  network_description net;
  net.node(0, 0).node(1, 0).node(2, 0).node(3, 0);
  net.link(4, 2, 5).link(3, 2, 5, 1, one_way_back);  // node 1 has no links; node 3 only one leading in
  load(net);
  EXPECT_EQ(search_from(1), "");
  EXPECT_EQ(settled_count(), 1);
  EXPECT_EQ(node(1).status, STATUS_SETTLED);
  for (uint16_t n = 2; n <= 4; n++) EXPECT_EQ(node(n).status, STATUS_UNREACHED);
  EXPECT_EQ(search_iteration, 2);
  EXPECT_EQ(window_low, 512u);
  EXPECT_EQ(window_high, 512u);
  // One-way link into 3 only: from 3 nothing is reached.
  search_from(3);
  EXPECT_EQ(settled_count(), 1);
}

// A long chain drifts the window to its low end, where it is re-centred
// silently; the results are those of the ordered reference.
TEST_F(Search, RecentringAtTheLowEnd) {
  network_description net;
  for (int n = 0; n < 3000; n++) net.node(static_cast<uint16_t>(n), 0);
  for (int n = 1; n < 3000; n++)
    net.link(static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1), static_cast<uint16_t>(1 + n % 3));
  load(net);
  EXPECT_EQ(search_from(1), "");
  EXPECT_EQ(table_slots, 1024u);
  EXPECT_EQ(settled_count(), 3000);
  expect_as_reference(1);
  EXPECT_EQ(search_from(3000), "");
  expect_as_reference(3000);
}

// A comb: a spine of 512 nodes, one link apart, with a long tooth at each
// of the first 510. The teeth pile up at the dear end and drift the window to
// the low end, where it is re-centred with 510 candidates. The last spine
// node then adds two side branches, which fill the window to slot 1024 with
// exactly 512 candidates, and one more tooth, which goes to the low side: the
// table is at its high end, so "tabel bottom" is printed, and 1024 slots
// still suffice.
TEST_F(Search, TabelBottomAtTheHighEnd) {
  network_description net;
  const uint16_t spine = 512;
  for (int n = 1; n <= spine + 510 + 3; n++) net.node(static_cast<uint16_t>(n), 0);
  for (uint16_t i = 1; i < spine; i++) net.link(i, static_cast<uint16_t>(i + 1), 1);
  for (uint16_t i = 1; i <= 510; i++) net.link(i, static_cast<uint16_t>(spine + i), 3000);
  net.link(spine, spine + 511, 1000).link(spine, spine + 512, 1000).link(spine, spine + 513, 3000);
  load(net);
  EXPECT_EQ(search_from(1), "tabel bottom\n");
  EXPECT_EQ(table_slots, 1024u);
  EXPECT_EQ(settled_count(), node_count);
  expect_as_reference(1);
  // The side branch placed first is settled first.
  EXPECT_EQ(node(spine + 511).distance, node(spine + 512).distance);
}

// A frontier wider than the table: the table doubles, keeps its order, and
// the results stay those of the reference. A later search starts again at
// 1024 slots.
TEST_F(Search, TableGrowsOnAWideFrontier) {
  network_description net;
  net.node(0, 0);
  for (int n = 2; n <= 3000; n++)
    net.node(static_cast<uint16_t>(n), 0)
        .link(static_cast<uint16_t>(n), 1, static_cast<uint16_t>(6000 - 2 * n));
  load(net);
  std::string out = search_from(1);
  EXPECT_GE(table_slots, 4096u);
  EXPECT_EQ(settled_count(), 3000);
  expect_as_reference(1);
  // Each time the window reaches the high end, once per doubling here.
  EXPECT_EQ(out, "tabel bottom\ntabel bottom\ntabel bottom\n");

  network_description small;
  small.node(0, 0).node(1, 0).link(2, 1, 5);
  load(small);
  search_from(1);
  EXPECT_EQ(table_slots, 1024u);
}

TEST_F(Search, TableGrowsOnAWideFrontierOfRisingCosts) {
  network_description net;
  net.node(0, 0);
  for (int n = 2; n <= 5000; n++)
    net.node(static_cast<uint16_t>(n), 0).link(static_cast<uint16_t>(n), 1, static_cast<uint16_t>(n + n % 7));
  load(net);
  search_from(1);
  EXPECT_GE(table_slots, 8192u);
  expect_as_reference(1);
}

// The poll every 512 iterations, only in the Route command.
TEST_F(Search, PollEndsTheSearchWhenAButtonIsHeld) {
  network_description net;
  for (int n = 0; n < 2000; n++) net.node(static_cast<uint16_t>(n), 0);
  for (int n = 1; n < 2000; n++) net.link(static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1), 2);
  load(net);
  enter_route_command();
  mouse_input_button(0, true);
  EXPECT_TRUE(left_button_down()) << "the held button reads as down";
  search_from(1);
  mouse_input_button(0, false);
  leave_route_command();
  EXPECT_EQ(abort_flag, 1);
  EXPECT_EQ(search_iteration, 512);
  EXPECT_EQ(settled_count(), 512);
  // The nodes settled so far hold their final paths.
  for (uint16_t n = 1; n <= 512; n++) EXPECT_EQ(node(n).distance, 2 * (n - 1)) << n;
  EXPECT_EQ(node(513).status, STATUS_UNREACHED);  // 512 was settled, not expanded

  // Outside the Route command a held button changes nothing.
  abort_flag = 0;
  menu_choice = 8;
  mouse_input_button(0, true);
  search_from(1);
  mouse_input_button(0, false);
  EXPECT_EQ(abort_flag, 0);
  EXPECT_EQ(settled_count(), 2000);
}

TEST_F(Search, PollWithoutButtonsRunsToTheEnd) {
  network_description net;
  for (int n = 0; n < 2000; n++) net.node(static_cast<uint16_t>(n), 0);
  for (int n = 1; n < 2000; n++) net.link(static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1), 2);
  load(net);
  enter_route_command();
  search_from(1);
  leave_route_command();
  EXPECT_EQ(abort_flag, 0);
  EXPECT_EQ(settled_count(), 2000);
}

// The independent check: on random road-like networks, pure-distance
// searches give the distances and pure-time searches the times of a
// textbook Dijkstra, and every work record equals the ordered reference's.
TEST_F(Search, RandomNetworksAgainstTextbookDijkstra) {
  struct row {
    uint32_t seed;
    int width, height, extra;
  };
  for (row r : {row{11, 30, 20, 40}, row{12, 80, 50, 300}, row{13, 181, 181, 375}, row{14, 7, 300, 10}}) {
    network_description net = road_like_network(r.seed, r.width, r.height, r.extra);
    // Some speed-0 kinds and dead ends make parts unreachable.
    net.speeds[11] = 0;
    load(net);
    for (int time_pc : {0, 100, 35}) {
      time_percentage = time_pc;
      distance_percentage = 100 - time_pc;
      for (uint16_t start : {static_cast<uint16_t>(1), static_cast<uint16_t>(node_count / 2), node_count}) {
        search_from(start);
        textbook_result text = textbook_dijkstra(arcs(), speed_table, start, time_pc == 100 ? 1 : 0);
        for (uint16_t n = 1; n <= node_count; n++) {
          bool reached = text.cost[n - 1] != UINT64_MAX;
          ASSERT_EQ(node(n).status, reached ? STATUS_SETTLED : STATUS_UNREACHED)
              << "seed " << r.seed << " node " << n;
          if (!reached || time_pc == 35) continue;
          ASSERT_LT(text.cost[n - 1], 65536u);
          ASSERT_EQ(time_pc == 100 ? node(n).time : node(n).distance, text.cost[n - 1])
              << "seed " << r.seed << " start " << start << " node " << n;
        }
        expect_as_reference(start);
      }
    }
  }
}

// Weights outside 0..100 (which the parameter file's reader never gives)
// are kept to that range, so that a stored path's cost is found again.
TEST_F(Search, WeightsOutsideTheirRangeAreKeptToIt) {
  network_description net = road_like_network(21, 40, 30, 60);
  for (int k = 0; k < 16; k++)
    net.speeds[k] = static_cast<uint16_t>(1 + k);  // slow roads: times far above lengths
  load(net);
  struct row {
    int32_t time, distance;  // as set
    int32_t kept_time, kept_distance;
  };
  for (row r :
       {row{-50, 150, 0, 100}, row{150, -50, 100, 0}, row{30, 1000, 30, 100}, row{-32768, 32767, 0, 100}}) {
    time_percentage = r.kept_time;
    distance_percentage = r.kept_distance;
    search_from(5);
    std::vector<work_record> expected(pointer_kortste, pointer_kortste + node_count);
    time_percentage = r.time;
    distance_percentage = r.distance;
    search_from(5);
    for (uint16_t n = 1; n <= node_count; n++) {
      ASSERT_EQ(node(n).status, expected[n - 1].status) << r.time << " node " << n;
      ASSERT_EQ(node(n).predecessor, expected[n - 1].predecessor) << r.time << " node " << n;
    }
  }
}
