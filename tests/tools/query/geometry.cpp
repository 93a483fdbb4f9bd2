// quorvel-query's geometry: routes and point sets on the links' own lines
// (the line file the sidecar names), no position twice in a row, JSON with
// every key once, and isochrone bands of the user's own limits as polygons.
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "installed.h"
#include "network_writer.h"
#include "query_support.h"
#include "support.h"

using namespace query_test;

namespace {

using metres = std::pair<double, double>;

// Four nodes 1 km apart along x, with two links between 2 and 3: a short one
// (taken) bending south and a long one bending north. Node 1 lies 20 m off
// its 100 m cell, where its link's line ends.
network_description line_network() {
  network_description net;
  net.node(0, 0, "      Alphaby").node(10, 0).node(20, 0).node(30, 0, "      Dalen");
  net.link(1, 2, 10).link(2, 3, 10).link(2, 3, 30).link(3, 4, 10);
  return net;
}

const metres node_1_true = {offset_x + 10, offset_y + 20};
const std::vector<metres> route_1_to_4 = {
    node_1_true,
    {offset_x + 500, offset_y + 400},
    {offset_x + 1000, offset_y},
    {offset_x + 1500, offset_y - 300},
    {offset_x + 2000, offset_y},
    {offset_x + 3000, offset_y},
};

// The lines, each from its link's first (larger) node to its second.
std::vector<test_line> network_lines(const network_description& net) {
  return {
      {link_number(net, 0), {{offset_x + 1000, offset_y}, {offset_x + 500, offset_y + 400}, node_1_true}},
      {link_number(net, 1),
       {{offset_x + 2000, offset_y}, {offset_x + 1500, offset_y - 300}, {offset_x + 1000, offset_y}}},
      {link_number(net, 2),
       {{offset_x + 2000, offset_y}, {offset_x + 1500, offset_y + 1500}, {offset_x + 1000, offset_y}}},
      {link_number(net, 3), {{offset_x + 3000, offset_y}, {offset_x + 2000, offset_y}}},
  };
}

// A test directory with `net`, its links' lines and the sidecar that names them.
std::string dir_with_lines(const network_description& net = line_network(), const std::string& name = "") {
  std::string dir = make_test_dir(name);
  write_network(dir, net);
  write_line_file(dir, network_lines(net));
  write_sidecar(dir, sidecar_with_lines());
  return dir;
}

void expect_path(const nlohmann::json& coordinates, const std::vector<metres>& expected,
                 const std::string& what) {
  // Longitude and latitude back to SWEREF 99 TM metres.
  const transformation back("EPSG:4326", "EPSG:3006");
  ASSERT_EQ(coordinates.size(), expected.size()) << what << ": " << coordinates.dump();
  for (size_t i = 0; i < expected.size(); i++) {
    metres m = back(coordinates[i][0].get<double>(), coordinates[i][1].get<double>());
    EXPECT_NEAR(m.first, expected[i].first, 0.05) << what << " point " << i;
    EXPECT_NEAR(m.second, expected[i].second, 0.05) << what << " point " << i;
  }
}

nlohmann::json route_line(const std::string& dir, const std::vector<std::string>& args,
                          std::string* err = nullptr) {
  std::vector<std::string> all = {"--format", "geojson", "net.qvl", "route"};
  all.insert(all.end(), args.begin(), args.end());
  run_result r = query(dir, all);
  if (err) *err = r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return {};
  return parse(r.out)["features"][0]["geometry"];
}

std::vector<metres> grid_positions(std::initializer_list<int> nodes) {
  std::vector<metres> out;
  for (int n : nodes) out.push_back({offset_x + 1000.0 * (n - 1), offset_y});
  return out;
}

}  // namespace

TEST(QueryGeometry, RouteFollowsLinkGeometry) {
  std::string dir = dir_with_lines();

  nlohmann::json line = route_line(dir, {"1", "4"});
  EXPECT_EQ(line["type"], "LineString");
  expect_path(line["coordinates"], route_1_to_4, "1 to 4");
  // The other way round, every line is read backwards.
  std::vector<metres> back(route_1_to_4.rbegin(), route_1_to_4.rend());
  expect_path(route_line(dir, {"4", "1"})["coordinates"], back, "4 to 1");

  // Of the two links between 2 and 3 the route takes the shorter, and so
  // does its line (read forwards: 3 is that link's first node).
  expect_path(route_line(dir, {"3", "2"})["coordinates"],
              {{offset_x + 2000, offset_y}, {offset_x + 1500, offset_y - 300}, {offset_x + 1000, offset_y}},
              "3 to 2");
}

TEST(QueryGeometry, RouteTakesTheLineOfTheLinkItUses) {
  // With the short link 2-3 slower than the long one, the search takes the
  // long link, and so does the line.
  network_description net = line_network();
  net.links[1].kind = 2;
  net.speeds[1] = 1;  // kind 2 at 1 km/h
  net.time_percentage = 100;
  std::string dir = dir_with_lines(net);
  expect_path(route_line(dir, {"2", "3"})["coordinates"],
              {{offset_x + 1000, offset_y}, {offset_x + 1500, offset_y + 1500}, {offset_x + 2000, offset_y}},
              "2 to 3");
}

TEST(QueryGeometry, WithoutTheLineFileRoutesFollowTheNodes) {
  std::string dir = make_test_dir();
  network_description net = line_network();
  write_network(dir, net);
  // A sidecar that names no line file.
  write_sidecar(dir, projected_sidecar());
  expect_path(route_line(dir, {"1", "4"})["coordinates"], grid_positions({1, 2, 3, 4}), "no geometry");

  // A sidecar that names a file which is not there: said on standard error.
  write_sidecar(dir, sidecar_with_lines());
  std::string err;
  expect_path(route_line(dir, {"1", "4"}, &err)["coordinates"], grid_positions({1, 2, 3, 4}),
              "file not there");
  EXPECT_NE(err.find("the line file NET.lines.fgb named by NET.geo.json is not there"), std::string::npos)
      << err;

  // A file without every link's line: the others still follow their lines.
  std::vector<test_line> lines = network_lines(net);
  lines.erase(lines.begin() + 3);  // no line for 3-4
  write_line_file(dir, lines);
  std::vector<metres> partly(route_1_to_4.begin(), route_1_to_4.end());
  expect_path(route_line(dir, {"1", "4"}, &err)["coordinates"], partly, "no line for 3-4");
  EXPECT_NE(err.find("NET.lines.fgb: 1 of 4 links have no line"), std::string::npos) << err;
}

TEST(QueryGeometry, PointSetsLieWhereTheLinesMeetTheNodes) {
  std::string dir = dir_with_lines();
  for (std::vector<std::string> args : {std::vector<std::string>{"isochrones", "--by", "time", "4"},
                                        std::vector<std::string>{"search", "4"}}) {
    args.insert(args.begin(), {"--format", "geojson", "net.qvl"});
    run_result r = query(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json features = parse(r.out)["features"];
    ASSERT_EQ(features.size(), 4u);
    std::vector<metres> expected = {
        node_1_true, {offset_x + 1000, offset_y}, {offset_x + 2000, offset_y}, {offset_x + 3000, offset_y}};
    nlohmann::json points = nlohmann::json::array();
    for (const nlohmann::json& f : features) points.push_back(f["geometry"]["coordinates"]);
    expect_path(points, expected, args[3]);
  }
}

TEST(QueryGeometry, LineFileFaultsAreNamed) {
  std::string dir = make_test_dir();
  network_description net = line_network();
  write_network(dir, net);
  struct fault_case {
    std::vector<test_line> lines;
    const char* field;
    const char* message;
  } cases[] = {
      {{{9, {{offset_x, offset_y}, {offset_x + 10, offset_y}}}},
       "link",
       "names link 9; the network has links 1 to 4"},
      {{{1, {{offset_x, offset_y}, {offset_x + 10, offset_y}}},
        {1, {{offset_x, offset_y}, {offset_x, offset_y + 5}}}},
       "link",
       "gives link 1 a second line"},
      {{{1, {{offset_x, offset_y}, {offset_x + 10, offset_y}}}}, "number", "has no field \"number\""},
  };
  for (const fault_case& c : cases) {
    write_line_file(dir, c.lines);
    nlohmann::json sidecar = sidecar_with_lines();
    sidecar["geometry"]["link_field"] = c.field;
    write_sidecar(dir, sidecar);
    run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "4"});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("NET.lines.fgb"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // Not a FlatGeobuf at all.
  write_file(dir + "/NET.lines.fgb", "not a line file");
  write_sidecar(dir, sidecar_with_lines());
  run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the line file NET.lines.fgb named by NET.geo.json as FlatGeobuf"),
            std::string::npos)
      << r.err;
}

TEST(QueryGeometry, RouteGeoJsonHasNoRepeatedPoints) {
  // Nodes 2 and 3 share a cell, as nodes of a dense city did.
  std::string dir = make_test_dir();
  network_description net;
  net.node(0, 0).node(10, 0).node(10, 0).node(20, 0);
  net.link(1, 2, 10).link(2, 3, 1).link(3, 4, 10);
  write_network(dir, net);
  nlohmann::json line = route_line(dir, {"1", "4"});
  EXPECT_EQ(line["type"], "LineString");
  EXPECT_EQ(line["coordinates"], nlohmann::json::parse("[[0,0],[10,0],[20,0]]"));
  // A leg between the two, or from a node to itself, never leaves its place: a point.
  for (auto stops : {std::vector<std::string>{"2", "3"}, std::vector<std::string>{"4", "4"}}) {
    nlohmann::json still = route_line(dir, stops);
    EXPECT_EQ(still["type"], "Point") << still.dump();
  }
  // Lines that meet at their nodes give each meeting point once.
  std::string dir2 = dir_with_lines(line_network(), "lines");
  nlohmann::json coordinates = route_line(dir2, {"1", "4"})["coordinates"];
  for (size_t i = 1; i < coordinates.size(); i++) EXPECT_NE(coordinates[i], coordinates[i - 1]) << i;
}

TEST(QueryJson, JsonKeysAppearOnce) {
  std::string dir = dir_with_lines();
  const std::vector<std::vector<std::string>> questions = {
      {"--format", "json", "net.qvl", "route", "1", "4", "2"},
      {"--format", "geojson", "net.qvl", "route", "1", "4", "2"},
      {"--format", "json", "net.qvl", "search", "1"},
      {"--format", "geojson", "net.qvl", "search", "1"},
      {"--format", "json", "net.qvl", "isochrones", "--by", "time", "1"},
      {"--format", "geojson", "net.qvl", "isochrones", "--by", "distance", "1"},
      {"--format", "json", "net.qvl", "isochrones", "--by", "distance", "--bands", "5,15", "1"},
      {"--format", "geojson", "net.qvl", "isochrones", "--by", "distance", "--bands", "5,15", "1"},
      {"--format", "json", "net.qvl", "info"},
  };
  for (const std::vector<std::string>& q : questions) {
    run_result r = query(dir, q);
    ASSERT_EQ(r.status, 0) << q[3] << ": " << r.err;
    EXPECT_EQ(repeated_keys(r.out), std::vector<std::string>{}) << q[1] << " " << q[3] << ":\n" << r.out;
  }
  // The leg's figures and the trip's keep their own keys.
  nlohmann::json legs = parse(query(dir, questions[0]).out)["legs"];
  EXPECT_TRUE(legs[0]["leg"].is_string()) << legs.dump();
  EXPECT_TRUE(legs[0]["trip"].is_string()) << legs.dump();
}

namespace {

// Six nodes 3 km apart along x (3 km links at distance factor 100), and two
// more joined only to each other. From node 1 the distances are 0, 3, 6, 9,
// 12 and 15 km.
network_description band_network() {
  network_description net;
  for (int i = 0; i < 6; i++) net.node(static_cast<uint16_t>(30 * i), 0);
  net.node(300, 0).node(310, 0);
  for (uint16_t i = 1; i < 6; i++) net.link(i, static_cast<uint16_t>(i + 1), 3);
  net.link(7, 8, 3);
  return net;
}

struct ogr_geometry {
  OGRGeometryH handle = nullptr;
  explicit ogr_geometry(const nlohmann::json& geojson) {
    handle = OGR_G_CreateGeometryFromJson(geojson.dump().c_str());
  }
  ogr_geometry(double x, double y) {
    handle = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(handle, 0, x, y);
  }
  ~ogr_geometry() { OGR_G_DestroyGeometry(handle); }
  ogr_geometry(const ogr_geometry&) = delete;
  ogr_geometry& operator=(const ogr_geometry&) = delete;
};

// The points of every ring of a polygon or of several.
size_t corners_of(OGRGeometryH g) {
  if (OGR_G_GetGeometryCount(g) == 0) return static_cast<size_t>(OGR_G_GetPointCount(g));
  size_t n = 0;
  for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) n += corners_of(OGR_G_GetGeometryRef(g, i));
  return n;
}

}  // namespace

TEST(QueryBands, BandsGivePolygons) {
  std::string dir = make_test_dir();
  write_network(dir, band_network());
  run_result r = query(
      dir, {"--format", "geojson", "net.qvl", "isochrones", "--by", "distance", "--bands", "5,10,20", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json features = parse(r.out)["features"];
  ASSERT_EQ(features.size(), 3u) << r.out;
  std::vector<std::unique_ptr<ogr_geometry>> polygons;
  for (size_t k = 0; k < 3; k++) {
    EXPECT_EQ(features[k]["properties"]["band"], k + 1);
    EXPECT_EQ(features[k]["properties"]["unit"], "km");
    EXPECT_EQ(features[k]["properties"]["nodes"], 2);
    EXPECT_EQ(features[k]["geometry"]["type"], "Polygon") << features[k].dump();
    polygons.push_back(std::make_unique<ogr_geometry>(features[k]["geometry"]));
    ASSERT_NE(polygons.back()->handle, nullptr) << features[k]["geometry"].dump();
    EXPECT_TRUE(OGR_G_IsValid(polygons.back()->handle)) << k;
  }
  EXPECT_EQ(features[1]["properties"]["from"], 5);
  EXPECT_EQ(features[1]["properties"]["to"], 10);

  // Each place lies in its own band's polygon and in no other: the nodes
  // (network coordinates, no sidecar), the middles of links, and what no
  // band reaches (the nodes joined only to each other).
  struct place_case {
    double x, y;
    int band;  // 0: in none
  } places[] = {
      {0, 0, 1},   {30, 0, 1},  {15, 0, 1},  // nodes 1, 2 and the link between them
      {60, 0, 2},  {90, 0, 2},  {45, 0, 2},  // the link 2-3 ends in band 2
      {120, 0, 3}, {150, 0, 3}, {135, 0, 3},
      {300, 0, 0}, {310, 0, 0}, {75, 20, 0},  // unreached; far off the road
  };
  for (const place_case& p : places) {
    ogr_geometry point(p.x, p.y);
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(OGR_G_Contains(polygons[k]->handle, point.handle) != 0, p.band == k + 1)
          << "(" << p.x << ", " << p.y << ") in band " << k + 1;
  }

  // The file opens with GDAL's own reader.
  write_file(dir + "/bands.geojson", r.out);
  run_result info = run_program(installed_programs::ogrinfo, {"-so", "-al", dir + "/bands.geojson"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Feature Count: 3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Geometry: Polygon"), std::string::npos) << info.out;
}

TEST(QueryBands, BandPolygonsOnTheLinesInLongitudeAndLatitude) {
  std::string dir = dir_with_lines();
  run_result r = query(dir, {"--format", "geojson", "--buffer", "50", "net.qvl", "isochrones", "--by",
                             "distance", "--bands", "15", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json features = parse(r.out)["features"];
  ASSERT_EQ(features.size(), 1u);
  ogr_geometry band(features[0]["geometry"]);
  ASSERT_NE(band.handle, nullptr);
  // The bend of link 1-2 (400 m north of the straight line) is inside, the
  // straight line's middle is not: the polygon follows the line.
  const transformation to_lonlat("EPSG:3006", "EPSG:4326");
  auto lonlat = [&](double x, double y) {
    const auto [lon, lat] = to_lonlat(x, y);
    return std::make_unique<ogr_geometry>(lon, lat);
  };
  EXPECT_TRUE(OGR_G_Contains(band.handle, lonlat(offset_x + 500, offset_y + 400)->handle));
  EXPECT_FALSE(OGR_G_Contains(band.handle, lonlat(offset_x + 500, offset_y)->handle));
  EXPECT_TRUE(OGR_G_Contains(band.handle, lonlat(node_1_true.first, node_1_true.second)->handle));
  // Node 3 lies 20 km away (10 + 10 units at factor 100): beyond the band.
  EXPECT_FALSE(OGR_G_Contains(band.handle, lonlat(offset_x + 2000, offset_y)->handle));
}

// The band polygons cost what the network costs, not what the buffer's area
// does: on a road-like grid 78 km across, buffers from 200 m to the whole
// extent give valid polygons that hold every node reached, and the widest
// has no more corners than the narrowest (it once grew to gigabytes and
// ended in bad_alloc). A buffer wider than the network is refused as a bad
// command line.
TEST(QueryBands, BufferedBandsStayBounded) {
  std::string dir = make_test_dir();
  const network_description net = road_like_network(11, 40, 40);
  write_network(dir, net);
  uint16_t west = 65535, east = 0, south = 65535, north = 0;
  for (const net_node& n : net.nodes)
    west = std::min(west, n.x), east = std::max(east, n.x), south = std::min(south, n.y),
    north = std::max(north, n.y);
  const int extent_m = 100 * std::max(east - west, north - south);
  auto bands = [&](int buffer) {
    return query(dir, {"--format", "geojson", "--buffer", std::to_string(buffer), "net.qvl", "isochrones",
                       "--by", "distance", "--bands", "20,40,60,80", "1"});
  };
  run_result reached = query(
      dir, {"--format", "json", "net.qvl", "isochrones", "--by", "distance", "--bands", "20,40,60,80", "1"});
  ASSERT_EQ(reached.status, 0) << reached.err;
  const nlohmann::json nodes = parse(reached.out);

  std::vector<size_t> corners;
  for (int buffer : {200, 5000, extent_m}) {
    SCOPED_TRACE("--buffer " + std::to_string(buffer));
    run_result r = bands(buffer);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json features = parse(r.out)["features"];
    ASSERT_EQ(features.size(), 4u);
    size_t count = 0;
    std::vector<std::unique_ptr<ogr_geometry>> polygons;
    for (const nlohmann::json& f : features) {
      if (f["geometry"].is_null()) continue;
      polygons.push_back(std::make_unique<ogr_geometry>(f["geometry"]));
      ASSERT_NE(polygons.back()->handle, nullptr);
      EXPECT_TRUE(OGR_G_IsValid(polygons.back()->handle)) << f["properties"].dump();
      count += corners_of(polygons.back()->handle);
    }
    corners.push_back(count);
    // Every node that a band holds lies in one of the polygons.
    for (const nlohmann::json& n : nodes) {
      if (n["band"].is_null()) continue;
      ogr_geometry point(n["x"].get<double>(), n["y"].get<double>());
      bool inside = false;
      for (const auto& p : polygons) inside |= OGR_G_Intersects(p->handle, point.handle) != 0;
      EXPECT_TRUE(inside) << "node " << n["node"];
    }
  }
  EXPECT_LE(corners.back(), corners.front()) << "corners at 200 m and at the whole extent";

  run_result wider = bands(extent_m + 1);
  EXPECT_EQ(wider.status, 2) << wider.err;
  EXPECT_NE(wider.err.find("--buffer " + std::to_string(extent_m + 1) +
                           " is more than the network's extent (" + std::to_string(extent_m) + " m across)"),
            std::string::npos)
      << wider.err;
  EXPECT_TRUE(wider.out.empty());
}

TEST(QueryBands, EachNodesBandByTimeAndByDistance) {
  std::string dir = make_test_dir();
  write_network(dir, band_network());
  // By distance: 0, 3, 6, 9, 12, 15 km against bands ending at 5, 10 and 12.
  run_result r = query(
      dir, {"--format", "json", "net.qvl", "isochrones", "--by", "distance", "--bands", "5,10,12", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json nodes = parse(r.out);
  const std::vector<nlohmann::json> expected = {1, 1, 2, 2, nullptr, nullptr, nullptr, nullptr};
  for (size_t n = 0; n < expected.size(); n++) EXPECT_EQ(nodes[n]["band"], expected[n]) << "node " << n + 1;

  // By time: kind 1 at the default speed; a node's minutes are
  // time * 100 * 60 / 5000 as the planner's bar shows them.
  run_result t =
      query(dir, {"--format", "json", "net.qvl", "isochrones", "--by", "time", "--bands", "1,2.5,4", "1"});
  ASSERT_EQ(t.status, 0) << t.err;
  nlohmann::json timed = parse(t.out);
  for (size_t n = 0; n < 6; n++) {
    double minutes = timed[n]["time"].get<int64_t>() * 100 * 60 / 5000.0;
    nlohmann::json band = minutes < 1     ? nlohmann::json(1)
                          : minutes < 2.5 ? nlohmann::json(2)
                          : minutes < 4   ? nlohmann::json(3)
                                          : nlohmann::json(nullptr);
    EXPECT_EQ(timed[n]["band"], band) << "node " << n + 1 << " at " << minutes << " min";
  }
  // CSV: the band's number, empty beyond the last.
  run_result csv = query(dir, {"net.qvl", "isochrones", "--by", "distance", "--bands", "5,10", "1"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("\n2,30,0,3,300,1\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\n5,120,0,12,1200,\n"), std::string::npos) << csv.out;
}

TEST(QueryBands, BandsMustIncrease) {
  std::string dir = make_test_dir();
  write_network(dir, band_network());
  struct bad_case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bands", "10,5"}, "--bands must increase: 5 follows 10"},
      {{"--bands", "5,5"}, "--bands must increase: 5 follows 5"},
      {{"--bands", "0,5"}, "every band must end above 0, not at 0"},
      {{"--bands", "-5"}, "every band must end above 0, not at -5"},
      {{"--bands", "5,,10"}, "--bands takes numbers separated by commas"},
      {{"--bands", "5,10,"}, "--bands takes numbers separated by commas"},
      {{"--bands", "ten"}, "--bands takes numbers separated by commas"},
      {{"--bands", "nan"}, "--bands takes numbers separated by commas"},
      {{"--bands", ""}, "--bands takes numbers separated by commas"},
      {{"--buffer", "0", "--bands", "5"}, "--buffer takes a distance in metres above 0"},
      {{"--buffer", "100"}, "--buffer belongs to isochrones --bands"},
  };
  for (const bad_case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"net.qvl", "isochrones", "--by", "time", "1"}) args.push_back(a);
    run_result r = query(dir, args);
    EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  run_result route = query(dir, {"--bands", "5,10", "net.qvl", "route", "1", "2"});
  EXPECT_EQ(route.status, 2);
  EXPECT_NE(route.err.find("--bands belongs to isochrones"), std::string::npos) << route.err;
}
