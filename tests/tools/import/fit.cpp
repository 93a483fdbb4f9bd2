// quorvel-import on networks larger than the planner's limits: the budget
// kept full with the most important ways, ramps kept with their roads, a
// remnant refused, and the network built once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "import_support.h"

using namespace import_test;

namespace {

// A grid of `n` by `n` streets 220 m apart, every other one primary (the
// rest residential), with a shape point halfway between junctions; its
// south-west corner at (lat, 10 E), its ids from `first` on.
void street_grid(int n, std::vector<osm_node>& nodes, std::vector<osm_way>& ways, double lat = 50.0,
                 int64_t first = 1) {
  const int fine = 2 * (n - 1) + 1;
  auto id = [&](int r, int c) { return static_cast<int64_t>(first + r * fine + c); };
  for (int r = 0; r < fine; ++r)
    for (int c = 0; c < fine; ++c)
      if (r % 2 == 0 || c % 2 == 0) nodes.push_back({id(r, c), lat + r * 0.001, 10.0 + c * 0.0016});
  int64_t way = first;
  for (int across = 0; across < 2; ++across)
    for (int s = 0; s < n; ++s) {
      osm_way w{
          way++, {}, {{"highway", s % 2 ? "primary" : "residential"}, {"name", "Gata " + std::to_string(s)}}};
      for (int k = 0; k < fine; ++k) w.refs.push_back(across ? id(k, 2 * s) : id(2 * s, k));
      ways.push_back(w);
    }
}

// A road that zigzags 570 m either side of its line, so that every vertex
// stays a node at any tolerance: `count` vertices from (lat, lon) north.
std::vector<int64_t> zigzag(int64_t first_id, int count, double lat, double lon,
                            std::vector<osm_node>& nodes) {
  std::vector<int64_t> refs;
  for (int i = 0; i < count; ++i) {
    nodes.push_back({first_id + i, lat + i * 0.01, lon + (i % 2 ? 0.008 : -0.008)});
    refs.push_back(first_id + i);
  }
  return refs;
}

run_result import_traced(const std::vector<std::string>& args) {
  std::vector<std::string> a = args;
  a.push_back("--no-progress");
  return run_program(QUORVEL_IMPORT_BIN, a, ".", {"QUORVEL_IMPORT_FIT_TRACE=1"});
}

}  // namespace

TEST(ImportFit, FitKeepsTheBudgetFull) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  street_grid(24, nodes, ways);  // 576 junctions
  std::string in = fixture(dir, "grid.osm", osm_xml(nodes, ways));
  for (int limit : {280, 400}) {
    SCOPED_TRACE(limit);
    const std::string out = dir + "/net" + std::to_string(limit);
    auto r = import({in, "-o", out, "--roads", "all", "--max-nodes", std::to_string(limit)});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(out, "net" + std::to_string(limit) + ".qvl");
    expect_valid(n);
    EXPECT_LE(n.nodes.size(), static_cast<size_t>(limit));
    EXPECT_GE(n.nodes.size() * 10, static_cast<size_t>(limit) * 9) << r.out;
    const std::string fitted = summary_lines(r.out, "fitted");
    EXPECT_NE(fitted.find("kept whole primary"), std::string::npos) << r.out;
    EXPECT_NE(fitted.find("kept in part residential"), std::string::npos) << r.out;
    EXPECT_NE(fitted.find("budget used: " + std::to_string(n.nodes.size()) + " of " + std::to_string(limit)),
              std::string::npos)
        << r.out;
  }
}

TEST(ImportFit, LinkKindsStayWithTheirRoads) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  // A1: a dual carriageway of two one-way roads 700 m apart, joined at
  // both ends by one-way ramps, so that it is strongly connected only with
  // them. A2: a longer motorway far north that does not fit.
  const std::vector<int64_t> north = zigzag(100, 8, 50.0, 10.0, nodes);
  std::vector<int64_t> south = zigzag(200, 8, 50.0, 10.01, nodes);
  std::reverse(south.begin(), south.end());
  const std::vector<int64_t> far = zigzag(300, 60, 51.0, 10.0, nodes);
  std::vector<osm_way> ways = {
      {1, north, {{"highway", "motorway"}, {"ref", "A1"}}},
      {2, south, {{"highway", "motorway"}, {"ref", "A1"}}},
      {3, {north.back(), south.front()}, {{"highway", "motorway_link"}}},
      {4, {south.back(), north.front()}, {{"highway", "motorway_link"}}},
      {5, far, {{"highway", "motorway"}, {"ref", "A2"}, {"oneway", "no"}}},
  };
  std::string in = fixture(dir, "dual.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/net", "--roads", "motorway,motorway_link", "--max-nodes", "20"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  int ramps = 0, roads = 0;
  for (const file_link& l : n.links) (l.kind() == 2 ? ramps : roads) += 1;
  EXPECT_EQ(ramps, 2) << "both ramps stay with the carriageways they join";
  EXPECT_EQ(roads, 14);
  EXPECT_EQ(n.nodes.size(), 16u);
  EXPECT_NE(summary_lines(r.out, "fitted").find("kept in part motorway, motorway_link"), std::string::npos)
      << r.out;
  EXPECT_EQ(summary_lines(r.out, "fitted").find("strongly connected"), std::string::npos) << r.out;
  EXPECT_EQ(summary_lines(r.out, "warning"), "") << r.out;
}

TEST(ImportFit, RemnantIsRefused) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  const std::vector<int64_t> long_road = zigzag(100, 20, 50.0, 10.0, nodes);
  const std::vector<int64_t> short_road = zigzag(200, 4, 51.0, 10.0, nodes);
  std::string in = fixture(dir, "two.osm",
                           osm_xml(nodes, {{1, long_road, {{"highway", "primary"}, {"ref", "1"}}},
                                           {2, short_road, {{"highway", "primary"}, {"ref", "2"}}}}));
  auto r = import({in, "-o", dir + "/net", "--max-nodes", "12"});
  EXPECT_EQ(r.status, 1) << r.out;
  for (const char* what : {"cannot be fitted", "24 nodes", "12 nodes more than the 12", "only 4 nodes",
                           "--bbox W,S,E,N", "--polygon FILE", "--roads"})
    EXPECT_NE(r.err.find(what), std::string::npos) << what << ": " << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/net"));
  // With room for the long road it is kept, and the short one beside it.
  r = import({in, "-o", dir + "/net", "--max-nodes", "22"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_network(dir + "/net", "net.qvl").nodes.size(), 20u) << r.out;
}

// Two primary roads 70 km apart, joined only by a residential road; six
// secondary spurs hang off the western one, more than the budget holds.
// Kept in part, the secondary spurs fill the budget, and the choice does
// not leave the eastern road as a piece of its own: the network written is
// one strongly connected part, and the budget stays full.
TEST(ImportFit, NetworkKeptInPartStaysWhole) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  const std::vector<int64_t> west = zigzag(100, 10, 50.0, 10.0, nodes);
  const std::vector<int64_t> east = zigzag(200, 10, 50.0, 11.0, nodes);
  std::vector<osm_way> ways = {
      {1, west, {{"highway", "primary"}, {"ref", "1"}}},
      {2, east, {{"highway", "primary"}, {"ref", "2"}}},
  };
  // The join: east along 49.97 N, zigzagging so that every vertex stays.
  std::vector<int64_t> join{west.front()};
  for (int i = 1; i < 9; ++i) {
    nodes.push_back({300 + i, 49.97 + (i % 2 ? 0.008 : -0.008), 10.0 + i * 0.1});
    join.push_back(300 + i);
  }
  join.push_back(east.front());
  ways.push_back({3, join, {{"highway", "residential"}}});
  for (int j = 0; j < 6; ++j) {
    std::vector<int64_t> spur{west[j]};
    for (int64_t v : zigzag(400 + 100 * j, 8, 50.0, 9.9 - 0.1 * j, nodes)) spur.push_back(v);
    ways.push_back({10 + j, spur, {{"highway", "secondary"}}});
  }
  std::string in = fixture(dir, "parts.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/net", "--roads", "all", "--max-nodes", "50"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  EXPECT_LE(n.nodes.size(), 50u);
  EXPECT_GE(n.nodes.size(), 45u) << r.out;
  EXPECT_EQ(largest_strong_part(n), n.nodes.size()) << r.out;
  EXPECT_EQ(summary_lines(r.out, "fitted").find("strongly connected"), std::string::npos) << r.out;
  EXPECT_EQ(summary_lines(r.out, "warning"), "") << r.out;
}

// Two islands 20 km apart that no road joins, together over the node
// limit: each keeps its most important streets (the network is not cut to
// the larger island), the budget stays full, and the summary names the
// pieces.
TEST(ImportFit, IslandsKeepTheirPieces) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  street_grid(10, nodes, ways);
  street_grid(10, nodes, ways, 50.2, 10000);
  std::string in = fixture(dir, "islands.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/net", "--roads", "all", "--max-nodes", "150"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  EXPECT_LE(n.nodes.size(), 150u);
  EXPECT_GE(n.nodes.size(), 135u) << r.out;
  EXPECT_LT(largest_strong_part(n), n.nodes.size() * 3 / 4) << "both islands are kept: " << r.out;
  EXPECT_NE(summary_lines(r.out, "fitted").find("pieces that no road joins"), std::string::npos) << r.out;
}

TEST(ImportFit, FittingRoundsReuseTheBuild) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  street_grid(24, nodes, ways);
  std::string in = fixture(dir, "grid.osm", osm_xml(nodes, ways));
  // 48 streets of 47 vertices: 46 steps each, measured once whatever is tried.
  const std::string measured = "fit: measured 2208 steps once";
  auto fits = import_traced({in, "-o", dir + "/whole", "--roads", "all"});
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_NE(fits.err.find(measured + "; chains made 1 times, graphs 1 times"), std::string::npos) << fits.err;
  auto fitted = import_traced({in, "-o", dir + "/part", "--roads", "all", "--max-nodes", "300"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.err.find(measured), std::string::npos) << fitted.err;
  // The junctions are the nodes: no higher tolerance can save them, so none
  // is tried; every try after the first build chains only the ways it keeps.
  EXPECT_EQ(fitted.err.find("graphs 1 times"), std::string::npos);
  size_t tries = 0;
  for (size_t at = fitted.err.find("fit: try"); at != std::string::npos;
       at = fitted.err.find("fit: try", at + 1))
    ++tries;
  EXPECT_GE(tries, 1u);
  // Each try chains the ways it keeps; the choice of the ways kept in part
  // may chain the kinds it keeps once more for its estimate.
  const size_t at = fitted.err.find("chains made ");
  ASSERT_NE(at, std::string::npos) << fitted.err;
  unsigned chains = 0, graphs = 0;
  ASSERT_EQ(std::sscanf(fitted.err.c_str() + at, "chains made %u times, graphs %u times", &chains, &graphs),
            2);
  EXPECT_EQ(graphs, chains) << "no graph is made twice of the same chains";
  EXPECT_GE(chains, tries + 1);
  EXPECT_LE(chains, 2 * tries + 1) << fitted.err;
  EXPECT_EQ(summary_lines(fitted.out, "fitted").find("raised the tolerance"), std::string::npos)
      << fitted.out;
}

TEST(ImportFit, FerriesJoinIslands) {
  std::string dir = make_test_dir();
  // Two islands 14 km apart, each a square of primary roads 2 km a side. The
  // car ferry lands on the west island at a harbour service road (a kind not
  // kept) 300 m off the square, and on the east island on its road. A
  // passenger ferry and a ferry that lands nowhere stay out.
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  auto square = [&](int64_t id, double lon, const char* name) {
    std::vector<int64_t> refs;
    const double corners[][2] = {{0, 0}, {0.018, 0}, {0.018, 0.028}, {0, 0.028}};
    for (int k = 0; k < 4; ++k) nodes.push_back({id + k, 50.0 + corners[k][0], lon + corners[k][1]});
    for (int k = 0; k <= 4; ++k) refs.push_back(id + k % 4);
    ways.push_back({id, refs, {{"highway", "primary"}, {"name", name}}});
  };
  square(10, 10.0, "West Road");
  square(20, 10.2, "East Road");
  nodes.push_back({30, 50.009, 10.0322});  // the west landing, 300 m east of the square
  ways.push_back({30, {11 + 1, 30}, {{"highway", "service"}}});
  ways.push_back(
      {31,
       {30, 20},
       {{"route", "ferry"}, {"name", "Island Ferry"}, {"duration", "00:30"}, {"motor_vehicle", "yes"}}});
  ways.push_back({32, {13, 23}, {{"route", "ferry"}, {"motor_vehicle", "no"}, {"name", "Foot Ferry"}}});
  nodes.push_back({40, 50.3, 10.1});  // in the sea, far from any road
  ways.push_back({33, {21, 40}, {{"route", "ferry"}, {"name", "Nowhere Ferry"}}});
  std::string in = fixture(dir, "islands.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  int ferry_links = 0;
  std::vector<int> piece(n.nodes.size() + 1);
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<int>(i);
  std::function<int(int)> find = [&](int a) { return piece[a] == a ? a : piece[a] = find(piece[a]); };
  for (const file_link& l : n.links) {
    ferry_links += l.kind() == 16;
    piece[find(l.first)] = find(l.second);
  }
  EXPECT_GE(ferry_links, 1) << r.out;
  for (size_t i = 2; i <= n.nodes.size(); ++i) EXPECT_EQ(find(static_cast<int>(i)), find(1)) << "node " << i;
  const std::string ferries = summary_lines(r.out, "ferries");
  EXPECT_NE(ferries.find("Island Ferry ("), std::string::npos) << r.out;
  EXPECT_NE(ferries.find("1 joined to a road nearby, 1 that reach no two roads left out"), std::string::npos)
      << r.out;
  EXPECT_EQ(ferries.find("Foot Ferry"), std::string::npos) << r.out;
  EXPECT_NE(summary_lines(r.out, "dropped").find("1 ways closed to cars"), std::string::npos) << r.out;
  // Half an hour for the crossing and the way to the landing: about 12.5 km.
  EXPECT_GE(n.speed[16], 24);
  EXPECT_LE(n.speed[16], 27);
  // Without ferries the islands stay apart.
  r = import({in, "-o", dir + "/apart", "--roads", "main,-ferry"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const file_link& l : read_network(dir + "/apart", "apart.qvl").links) EXPECT_NE(l.kind(), 16);
}
