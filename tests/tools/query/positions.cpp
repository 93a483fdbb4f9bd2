// Positions as places: the spatial index against a scan of every node, and
// quorvel-query given LON,LAT for a place (route, nearest), with the units
// of its answers and its refusals of what is no position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "network_writer.h"
#include "query.h"
#include "query_support.h"
#include "support.h"

using namespace query_test;

namespace {

// Three nodes 1 km apart along x and one 1 km north of the middle one, on
// the projected sidecar (EPSG:3006).
network_description cross_network() {
  network_description net;
  net.speeds[0] = 50;  // a time unit a distance unit
  net.node(0, 0, "      Alphaby").node(10, 0, "      Brogatan").node(10, 10, "      Centrum").node(20, 0);
  net.link(1, 2, 10).link(2, 3, 10).link(2, 4, 10);
  return net;
}

std::string projected_dir() {
  std::string dir = make_test_dir();
  write_network(dir, cross_network());
  write_sidecar(dir, projected_sidecar());
  return dir;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<query_near> brute_force(const std::vector<query_xy>& points, query_xy at, int count) {
  std::vector<query_near> all;
  for (size_t i = 0; i < points.size(); i++)
    all.push_back({static_cast<uint16_t>(i + 1), std::hypot(points[i].x - at.x, points[i].y - at.y)});
  std::sort(all.begin(), all.end(), [](const query_near& a, const query_near& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.node < b.node);
  });
  all.resize(std::min(all.size(), static_cast<size_t>(count)));
  return all;
}

}  // namespace

// The grid index gives what a scan of every node gives, ties (equal
// distances, nodes at one place) to the smaller node, for points inside,
// on and outside the nodes' extent.
TEST(QuerySnap, SnapFindsTheNearestNode) {
  std::vector<query_xy> points;
  for (int y = 0; y <= 60; y += 10)
    for (int x = 0; x <= 60; x += 10) points.push_back({319000.0 + x, 6400000.0 + y});
  points.push_back(points[0]);   // two nodes at one place
  points.push_back(points[24]);  // and at the middle
  std::mt19937 random(7);
  std::uniform_real_distribution<double> spread(-30, 90);
  for (int i = 0; i < 60; i++) points.push_back({319000.0 + spread(random), 6400000.0 + spread(random)});
  query_index_points(points);

  std::vector<query_xy> probes = {{319005.0, 6400005.0},   // equally far from four lattice nodes
                                  {319030.0, 6400030.0},   // on two nodes at once
                                  {319000.0, 6400000.0},   // on a node and its twin
                                  {318000.0, 6399000.0},   // far outside
                                  {319035.0, 6400020.0},   // between two
                                  {319060.0, 6400070.0}};  // just outside an edge
  for (int i = 0; i < 200; i++) probes.push_back({319000.0 + spread(random), 6400000.0 + spread(random)});
  for (const query_xy& at : probes) {
    for (int count : {1, 2, 4, 7, 200}) {
      const std::vector<query_near> want = brute_force(points, at, count);
      const std::vector<query_near> got = query_nearest_points(at, count);
      ASSERT_EQ(got.size(), want.size()) << at.x << "," << at.y << " count " << count;
      for (size_t k = 0; k < want.size(); k++) {
        EXPECT_EQ(got[k].node, want[k].node) << at.x << "," << at.y << " count " << count << " rank " << k;
        EXPECT_EQ(got[k].distance, want[k].distance);
      }
    }
  }
}

// A route from a position starts at the node nearest to it, and says which
// node and how far; every leg and the trip come in metres and seconds.
TEST(QueryPositions, RouteFromPositionNamesItsNodeAndUnits) {
  const std::string dir = projected_dir();
  // 30 m east and 40 m north of node 2: 50 m from it.
  const std::string at = position_of(10.3, 0.4);
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", at, "3", "-0"});
  EXPECT_EQ(r.status, 2) << "'-0' is no node and no name: " << r.err;
  r = query(dir, {"--format", "json", "net.qvl", "route", at, "Centrum", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = parse(r.out);
  const nlohmann::json& first = j["legs"][0];
  EXPECT_EQ(first["from"], 2);
  EXPECT_EQ(first["from_name"], "Brogatan");
  EXPECT_NEAR(first["from_snap_m"].get<double>(), 50.0, 0.05);
  EXPECT_FALSE(first.contains("to_snap_m")) << "node 4 was given by number";
  auto [lon, lat] = lon_lat_of(10, 0);
  EXPECT_NEAR(first["from_lon"].get<double>(), lon, 1e-7);
  EXPECT_NEAR(first["from_lat"].get<double>(), lat, 1e-7);
  // distance_factor 100: a distance unit is 1000 m, a time unit 72 s.
  int64_t distance = 0;
  double time = 0;
  for (const nlohmann::json& leg : j["legs"]) {
    EXPECT_EQ(leg["distance_m"].get<int64_t>(), leg["distance_units"].get<int64_t>() * 1000) << leg;
    EXPECT_DOUBLE_EQ(leg["time_s"].get<double>(), leg["time_units"].get<int64_t>() * 72.0) << leg;
    distance += leg["distance_m"].get<int64_t>();
    time += leg["time_s"].get<double>();
  }
  EXPECT_EQ(j["trip_distance_m"].get<int64_t>(), distance);
  EXPECT_DOUBLE_EQ(j["trip_time_s"].get<double>(), time);
  // FROM, the VIA, then TO; "Centrum" is a node's name, shown as such.
  EXPECT_EQ(j["legs"][0]["to"], 4);
  EXPECT_EQ(j["legs"][1]["to"], 3);
  EXPECT_EQ(j["legs"][1]["to_name"], "Centrum");

  // The text says the same, its figures in columns.
  run_result text = query(dir, {"net.qvl", "route", at, "4"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("leg 1: node 2 (Brogatan, 50.0 m from " + at + ") -> node 4\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  leg     10.0 Km  0:12      10000 m     720.00 s\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  trip    10.0 Km  0:12      10000 m     720.00 s\n"), std::string::npos)
      << text.out;
}

TEST(QueryPositions, NearestGivesTheNearestNodesInEveryFormat) {
  const std::string dir = projected_dir();
  const std::string at = position_of(10.2, 2);  // 200 m from node 2, 800 m from node 3
  run_result r = query(dir, {"--format", "json", "net.qvl", "nearest", at, "--count", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = parse(r.out);
  ASSERT_EQ(j["nodes"].size(), 3u) << r.out;
  EXPECT_EQ(j["nodes"][0]["node"], 2);
  EXPECT_EQ(j["nodes"][0]["name"], "Brogatan");
  EXPECT_NEAR(j["nodes"][0]["distance_m"].get<double>(), std::hypot(20, 200), 0.05);
  EXPECT_EQ(j["nodes"][1]["node"], 3);
  EXPECT_NEAR(j["nodes"][1]["distance_m"].get<double>(), std::hypot(20, 800), 0.05);
  EXPECT_EQ(j["nodes"][2]["node"], 4);  // 1000 m, node 1 1040 m
  auto [lon, lat] = lon_lat_of(10, 10);
  EXPECT_NEAR(j["nodes"][1]["lon"].get<double>(), lon, 1e-7);
  EXPECT_NEAR(j["nodes"][1]["lat"].get<double>(), lat, 1e-7);

  // One node by default; text and CSV give the same.
  run_result one = query(dir, {"--format", "csv", "net.qvl", "nearest", at});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(split_lines(one.out).size(), 2u) << one.out;
  EXPECT_EQ(split_lines(one.out)[1].rfind("1,2,201.0,", 0), 0u) << one.out;
  run_result text = query(dir, {"net.qvl", "nearest", at, "--count", "2"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = split_lines(text.out);
  ASSERT_EQ(lines.size(), 3u) << text.out;
  // The columns line up: every row is as long as the header up to the name.
  EXPECT_EQ(lines[0].find("name"), lines[1].find("Brogatan")) << text.out;
  EXPECT_EQ(lines[0].find("name"), lines[2].find("Centrum")) << text.out;
}

// What is no position is refused with status 2 and a message that quotes it.
TEST(QueryPositions, WhatIsNoPositionIsAUsageError) {
  const std::string dir = projected_dir();
  const struct {
    std::string place, message;
  } cases[] = {
      {"nan,57.7", "is not a position"},
      {"11.97,nan", "is not a position"},
      {"1e999,57.7", "is not a position"},
      {"inf,57.7", "is not a position"},
      {"11.97", "is not a position"},
      {"11.97,57.70,3", "is not a position"},
      {"11.97,", "is not a position"},
      {"200,57.7", "within -180 to 180"},
      {position_of(-20, 0), "outside the network"},
      {"-0.1278,51.5074", "outside the network"},
  };
  for (const auto& c : cases) {
    run_result r = query(dir, {"net.qvl", "route", c.place, "1"});
    EXPECT_EQ(r.status, 2) << c.place << ": " << r.err;
    EXPECT_NE(r.err.find(c.place), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.place << ": " << r.err;
  }
  // Just inside the kilometre around the network, a position is a place.
  run_result near = query(dir, {"net.qvl", "nearest", position_of(-9, 0)});
  EXPECT_EQ(near.status, 0) << near.err;

  // Without a projection in the sidecar, no position can be placed.
  std::string plain = make_test_dir("plain");
  write_network(plain, cross_network());
  run_result r = query(plain, {"net.qvl", "nearest", "11.97,57.70"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("names no projection"), std::string::npos) << r.err;
}
