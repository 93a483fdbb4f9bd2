// quorvel-import on the kinds of data a GIS user brings: government line
// files without a one-way field, national grids, countries, dense cities,
// OpenStreetMap files as border and place sources, and sources that give
// nothing. Fixtures are written by the tests (GeoJSON, turned into
// FlatGeobuf with ogr2ogr where a format must declare its CRS; OSM XML by
// hand), plus the small real extracts Debian ships.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "import_support.h"
#include "installed.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

run_result ogr2ogr(const std::vector<std::string>& args) {
  return run_program(installed_programs::ogr2ogr, args);
}

// A GeoJSON FeatureCollection of lines: properties as JSON text, coordinates
// as pairs.
struct line_feature {
  std::string properties;
  std::vector<std::pair<double, double>> points;
};
std::string line_collection(const std::vector<line_feature>& features) {
  std::ostringstream s;
  s.precision(12);
  s << "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < features.size(); ++i) {
    s << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{" << features[i].properties
      << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (size_t k = 0; k < features[i].points.size(); ++k)
      s << (k ? "," : "") << "[" << features[i].points[k].first << "," << features[i].points[k].second << "]";
    s << "]}}";
  }
  s << "]}";
  return s.str();
}

// A ladder of roads on a grid of `n` by `n` junctions `step` metres apart,
// in British National Grid metres from (e0, n0): every junction joined to
// its east and north neighbours.
std::vector<line_feature> grid_roads(double e0, double n0, int n, double step,
                                     const std::string& properties) {
  std::vector<line_feature> f;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double e = e0 + i * step, no = n0 + j * step;
      if (i + 1 < n) f.push_back({properties, {{e, no}, {e + step, no}}});
      if (j + 1 < n) f.push_back({properties, {{e, no}, {e, no + step}}});
    }
  return f;
}

// The GeoJSON as a FlatGeobuf in EPSG:27700, as a government line file is.
std::string national_grid_file(const std::string& dir, const std::string& name,
                               const std::vector<line_feature>& features) {
  std::string json = fixture(dir, name + ".geojson", line_collection(features));
  std::string fgb = dir + "/" + name + ".fgb";
  auto r = ogr2ogr({"-f", "FlatGeobuf", "-a_srs", "EPSG:27700", fgb, json});
  EXPECT_EQ(r.status, 0) << r.err;
  return fgb;
}

nlohmann::json sidecar_of(const network_files& n) { return nlohmann::json::parse(n.sidecar); }

// The network's links as the search follows them: can every node reach
// every other?
bool every_node_reaches_every_other(const network_files& n) {
  size_t count = n.nodes.size();
  std::vector<std::vector<int>> out(count + 1), in(count + 1);
  for (const file_link& l : n.links) {
    if (l.cls() == 0 || l.cls() == 1) out[l.first].push_back(l.second), in[l.second].push_back(l.first);
    if (l.cls() == 2 || l.cls() == 1) out[l.second].push_back(l.first), in[l.first].push_back(l.second);
  }
  auto all_from_1 = [&](const std::vector<std::vector<int>>& adj) {
    std::vector<char> seen(count + 1, 0);
    std::vector<int> todo{1};
    seen[1] = 1;
    size_t reached = 1;
    while (!todo.empty()) {
      int v = todo.back();
      todo.pop_back();
      for (int w : adj[v])
        if (!seen[w]) seen[w] = 1, ++reached, todo.push_back(w);
    }
    return reached == count;
  };
  return all_from_1(out) && all_from_1(in);
}

}  // namespace

// A FlatGeobuf of motorways with a class field and no one-way field is a
// two-way network; the same file with every line one-way is imported as
// such, and the summary says plainly that it is mostly one-way and that
// --strongly-connected keeps little of it.
TEST(ImportRealData, LineSourceWithoutOnewayFieldIsTwoWay) {
  std::string dir = make_test_dir();
  std::string plain = national_grid_file(
      dir, "motorways", grid_roads(500000, 170000, 4, 3000, "\"road_classification\":\"Motorway\""));
  std::vector<std::string> mapping = {
      "--class-field", "road_classification", "--class-map", "Motorway=motorway", "--crs", "EPSG:27700"};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), mapping.begin(), mapping.end());
    return a;
  };
  auto r = import(with({plain, "-o", dir + "/plain"}));
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/plain", "plain.qvl");
  expect_valid(n);
  ASSERT_EQ(n.nodes.size(), 16u);
  for (const file_link& l : n.links) EXPECT_EQ(l.cls(), 1) << "two-way";
  EXPECT_TRUE(every_node_reaches_every_other(n));
  EXPECT_EQ(summary_line(r.out, "one-way"), "") << r.out;
  EXPECT_EQ(summary_line(r.out, "warning"), "") << r.out;

  // Every line one-way along its direction (east or north): no node but the
  // north-east corner's reaches back.
  std::string oneway = national_grid_file(
      dir, "oneway",
      grid_roads(500000, 170000, 4, 3000, "\"road_classification\":\"Motorway\",\"oneway\":\"yes\""));
  r = import(with({oneway, "-o", dir + "/oneway"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(summary_line(r.out, "one-way").find("oneway.fgb: 100 % of its roads are one-way (24 of 24)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(summary_line(r.out, "warning").find("only 1 of 16 nodes lie in the largest part"),
            std::string::npos)
      << r.out;
  for (const file_link& l : read_network(dir + "/oneway", "oneway.qvl").links) EXPECT_NE(l.cls(), 1);
  r = import(with({oneway, "-o", dir + "/strong", "--strongly-connected"}));
  // Nothing is left that routes both ways: said, not written as a success.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("--strongly-connected leaves no link"), std::string::npos) << r.err;
}

// --source-crs is the CRS of the roads' CSV (which names none); the places
// GeoJSON and the TopoJSON border say their own (WGS 84) and keep it. The
// reasons the summary gives for places left out are the true ones.
TEST(ImportRealData, SourceCrsOnlyForUndeclaredFiles) {
  std::string dir = make_test_dir();
  // London's grid squares, in British National Grid metres.
  std::string csv = "wkt,highway\n";
  for (const line_feature& f : grid_roads(525000, 175000, 3, 4000, ""))
    csv += "\"LINESTRING (" + std::to_string(f.points[0].first) + " " + std::to_string(f.points[0].second) +
           ", " + std::to_string(f.points[1].first) + " " + std::to_string(f.points[1].second) +
           ")\",primary\n";
  std::string roads = fixture(dir, "roads.csv", csv);
  std::string places = fixture(dir, "places.geojson",
                               R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{"name":"Middle","population":5000},"geometry":{"type":"Point","coordinates":[-0.16,51.49]}},
        {"type":"Feature","properties":{"name":"Corner","population":900},"geometry":{"type":"Point","coordinates":[-0.16,51.51]}}]})");
  std::string border =
      fixture(dir, "border.topojson",
              R"({"type":"Topology","objects":{"land":{"type":"GeometryCollection","geometries":[
        {"type":"LineString","arcs":[0]}]}},
        "arcs":[[[-0.30,51.50],[-0.12,51.50],[-0.12,51.48]]]})");
  auto r = import(
      {roads, "-o", dir + "/net", "--source-crs", "EPSG:27700", "--places", places, "--border", border});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  EXPECT_EQ(n.place_list.size(), 2u) << r.out;
  EXPECT_EQ(n.border.size(), 2u) << r.out;  // the line's two segments, clipped
  EXPECT_EQ(summary_line(r.out, "names").find("labels would overlap"), std::string::npos) << r.out;

  // An unknown CRS: one line, naming the file and the option; no PROJ log.
  auto bad = import({roads, "-o", dir + "/bad", "--source-crs", "EPSG:999999"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_NE(bad.err.find("roads.csv"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("--source-crs"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("proj_create"), std::string::npos) << bad.err;
  auto bad_crs = import({roads, "-o", dir + "/bad", "--source-crs", "EPSG:27700", "--crs", "EPSG:999999"});
  EXPECT_EQ(bad_crs.status, 1);
  EXPECT_EQ(std::count(bad_crs.err.begin(), bad_crs.err.end(), '\n'), 1) << bad_crs.err;
  EXPECT_NE(bad_crs.err.find("--crs"), std::string::npos) << bad_crs.err;
}

// With --crs EPSG:27700 the nodes carry the grid's own coordinates even
// when the padding for border and places would reach below 0 (a tall
// network near the grid's west edge), so the planner shows the grid's
// values in the unit of parameter line 8.
TEST(ImportRealData, GridCoordinatesAreShown) {
  std::string dir = make_test_dir();
  std::vector<line_feature> roads = {
      {"\"highway\":\"motorway\",\"oneway\":\"no\"", {{180000, 60000}, {200000, 300000}, {250000, 700000}}},
      {"\"highway\":\"motorway\",\"oneway\":\"no\"", {{250000, 700000}, {300000, 900000}}},
  };
  std::string in = national_grid_file(dir, "tall", roads);
  auto r = import({in, "-o", dir + "/net", "--crs", "EPSG:27700"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  auto geo = sidecar_of(n);
  EXPECT_EQ(geo["coordinates"]["offset_m"][0], 0.0);
  EXPECT_EQ(geo["coordinates"]["offset_m"][1], 0.0);
  int factor = std::stoi(n.parameters[7]);
  EXPECT_EQ(factor, 10);  // N 900 000 is 90000 tens of metres
  EXPECT_EQ(geo["coordinates"]["shown_unit_m"], 10);
  // The south-west end: E 180 000, N 60 000 shown as 18000 and 6000.
  EXPECT_EQ(n.nodes.front().x * factor, 18000);
  EXPECT_EQ(n.nodes.front().y * factor, 6000);
  EXPECT_NE(summary_line(r.out, "coords").find("tens of metres (line 8 = 10): the grid's own values"),
            std::string::npos)
      << r.out;
}

// Parameter line 8 keeps every node's shown coordinates to 5 digits: metres
// for a city, tens of metres for a region, hundreds for a country. The
// sidecar records the factor and the unit, the summary names the unit.
TEST(ImportRealData, CoordinateFactorFitsFiveDigits) {
  struct scale {
    const char* what;
    double degrees;  // east-west extent at 50 N
    int factor;
    const char* unit;
  } scales[] = {{"a city", 0.05, 100, "metres"},
                {"a region", 1.5, 10, "tens of metres"},
                {"a country", 15, 1, "hundreds of metres"}};
  for (const scale& s : scales) {
    SCOPED_TRACE(s.what);
    std::string dir = make_test_dir(std::string("scale") + std::to_string(&s - scales));
    std::vector<osm_node> nodes;
    std::vector<int64_t> refs;
    for (int i = 0; i <= 10; ++i) {
      nodes.push_back({i + 1, 50.0 + (i % 2) * s.degrees / 40, 5.0 + s.degrees * i / 10});
      refs.push_back(i + 1);
    }
    std::string in = fixture(dir, "road.osm", osm_xml(nodes, {{100, refs, {{"highway", "primary"}}}}));
    auto r = import({in, "-o", dir + "/net", "--tolerance", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(dir + "/net", "net.qvl");
    expect_valid(n);
    EXPECT_EQ(std::stoi(n.parameters[7]), s.factor);
    auto geo = sidecar_of(n);
    EXPECT_EQ(geo["coordinates"]["coordinate_factor"], s.factor);
    EXPECT_EQ(geo["coordinates"]["shown_unit_m"], 100 / s.factor);
    for (const file_link& l : n.links) EXPECT_GT(l.length, 0);
    for (const file_node& node : n.nodes) {
      EXPECT_LE(node.x * s.factor, 99999);
      EXPECT_LE(node.y * s.factor, 99999);
    }
    EXPECT_NE(summary_line(r.out, "coords")
                  .find(std::string("shown in ") + s.unit + " (line 8 = " + std::to_string(s.factor) + ")"),
              std::string::npos)
        << r.out;
  }
}

// A dense street grid (junctions 30 m apart) and the real West Oakland
// extract: every node on a cell of its own and none further than a cell's
// diagonal from its true place. The grid's junctions merge into a few
// nodes, as the summary says, and the streets' lengths are carried into
// the links that leave them.
TEST(ImportRealData, NoNodeMovesFurtherThanACellDiagonal) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  const int size = 6;
  auto id = [](int i, int j) { return static_cast<int64_t>(1 + i * 10 + j); };
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) nodes.push_back({id(i, j), 50.0 + j * 0.00027, 10.0 + i * 0.00042});
  int64_t way_id = 1000;
  for (int i = 0; i < size; ++i) {
    std::vector<int64_t> row, column;
    for (int j = 0; j < size; ++j) row.push_back(id(j, i)), column.push_back(id(i, j));
    ways.push_back({way_id++, row, {{"highway", "residential"}, {"name", "Row " + std::to_string(i)}}});
    ways.push_back({way_id++, column, {{"highway", "residential"}, {"name", "Column " + std::to_string(i)}}});
  }
  std::string in = fixture(dir, "dense.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/dense", "--roads", "all", "--tolerance", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/dense", "dense.qvl");
  expect_valid(n);
  EXPECT_LT(n.nodes.size(), 36u);
  EXPECT_GE(n.nodes.size(), 4u);
  std::set<std::pair<int, int>> cells;
  for (const file_node& node : n.nodes)
    EXPECT_TRUE(cells.insert({node.x, node.y}).second) << node.x << " " << node.y;
  // A link between junctions is at least the streets between their cells.
  for (const file_link& l : n.links) EXPECT_GE(l.length, 30) << l.first << "-" << l.second;
  EXPECT_NE(summary_line(r.out, "positions").find("nodes merged into"), std::string::npos) << r.out;
  auto geo = sidecar_of(n);
  EXPECT_GT(geo["positions"]["merged_nodes"].get<int>(), 20);
  EXPECT_LE(geo["positions"]["largest_distance_m"].get<double>(), 141.5);

  auto o = import({installed_path(installed_files::west_oakland), "-o", dir + "/oakland", "--roads", "all"});
  ASSERT_EQ(o.status, 0) << o.err;
  auto on = read_network(dir + "/oakland", "oakland.qvl");
  expect_valid(on);
  cells.clear();
  for (const file_node& node : on.nodes)
    EXPECT_TRUE(cells.insert({node.x, node.y}).second) << node.x << " " << node.y;
  EXPECT_LE(sidecar_of(on)["positions"]["largest_distance_m"].get<double>(), 141.5);
}

// A region too dense for 100 m cells: 60 service roads that end, each on
// its own, within 40 m of one point, more ends than there are cells within
// a cell's diagonal. They are thinned as a network is fitted into the
// node limit, with the cells there as the budget: the ends that fit are
// kept, and the summary says so; the primary road beside them is kept,
// every node on a cell of its own, never a hairball.
TEST(ImportRealData, TooDenseRegionIsThinnedAndSaysSo) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  const double lat0 = 50.0, lon0 = 10.0, pi = 3.14159265358979;
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * pi * i / 60, lat_per_m = 1 / 111320.0,
                 lon_per_m = lat_per_m / std::cos(lat0 * pi / 180);
    const double inner = 10 + (i % 4) * 10, outer = 1500;
    nodes.push_back(
        {100 + 2 * i, lat0 + inner * std::sin(a) * lat_per_m, lon0 + inner * std::cos(a) * lon_per_m});
    nodes.push_back(
        {101 + 2 * i, lat0 + outer * std::sin(a) * lat_per_m, lon0 + outer * std::cos(a) * lon_per_m});
    ways.push_back({1000 + i, {100 + 2 * i, 101 + 2 * i}, {{"highway", "service"}}});
  }
  std::string service_only = fixture(dir, "service.osm", osm_xml(nodes, ways));
  nodes.push_back({1, lat0 + 0.0001, lon0 - 0.03});
  nodes.push_back({2, lat0 + 0.0001, lon0 + 0.03});
  ways.push_back({10, {1, 2}, {{"highway", "primary"}, {"name", "Main"}}});
  std::string with_main = fixture(dir, "dense.osm", osm_xml(nodes, ways));

  struct case_ {
    const char* name;
    std::string input;
    int primary_links;
  };
  for (const case_& c : {case_{"main", with_main, 1}, case_{"service", service_only, 0}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.name;
    auto r = import({c.input, "-o", out, "--roads", "all"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(summary_lines(r.out, "fitted").find("too dense for 100 m cells: dropped service"),
              std::string::npos)
        << r.out;
    auto n = read_network(out, std::string(c.name) + ".qvl");
    expect_valid(n);
    int primary = 0, service = 0;
    for (const file_link& l : n.links) (l.kind() == 5 ? primary : service) += 1;  // kind 5: primary
    EXPECT_EQ(primary, c.primary_links);
    EXPECT_GE(service, 2) << "the service roads that fit are kept";
    EXPECT_LT(service, 30) << "the service roads' ends are thinned";
    std::set<std::pair<int, int>> cells;
    for (const file_node& node : n.nodes)
      EXPECT_TRUE(cells.insert({node.x, node.y}).second) << node.x << " " << node.y;
    EXPECT_LE(sidecar_of(n)["positions"]["largest_distance_m"].get<double>(), 141.5);
  }
}

// Labels by importance: population (a typical one of the kind when it is
// not known), then city > town > village > suburb; a smaller place yields
// to a larger one whose label it would overlap; a district is no
// settlement; a long name gives way to its short form. Every named place,
// labelled or not, is in the sidecar with its nearest node.
TEST(ImportRealData, LabelsByImportance) {
  std::string dir = make_test_dir();
  auto place = [](int64_t id, double lat, double lon, const std::string& name, const std::string& kind,
                  const std::string& population, std::map<std::string, std::string> more = {}) {
    osm_node n{id, lat, lon, {{"name", name}, {"place", kind}}};
    if (!population.empty()) n.tags["population"] = population;
    for (const auto& [k, v] : more) n.tags[k] = v;
    return n;
  };
  std::vector<osm_node> nodes = {
      {1, 50.00, 10.00},
      {2, 50.00, 10.30},
      {3, 50.20, 10.30},
      {4, 50.20, 10.00},
      place(10, 50.05, 10.05, "Bigtown", "town", "90000"),
      place(11, 50.051, 10.07, "Nextdoor", "town", "20000"),  // under Bigtown's label
      place(12, 50.15, 10.05, "Unknown City", "city", ""),
      place(13, 50.151, 10.07, "Popvillage", "village", "3000"),  // under Unknown City's label
      place(14, 50.10, 10.20, "Sant Julia de Loria", "town", "9000", {{"short_name", "Sant Julia"}}),
      place(15, 50.12, 10.22, "Bezirk", "county", "500000"),
  };
  std::string in =
      fixture(dir, "places.osm", osm_xml(nodes, {{100, {1, 2, 3, 4, 1}, {{"highway", "primary"}}}}));
  auto r = import({in, "-o", dir + "/net", "--place-kinds", "city,town,village,suburb,county"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  std::vector<std::string> labelled;
  for (const list_place& p : n.place_list) labelled.push_back(p.name.substr(6));
  EXPECT_EQ(labelled, (std::vector<std::string>{"Unknown City        ", "Bigtown             ",
                                                "Sant Julia          "}));
  // Largest left out first; the district is not among them.
  EXPECT_EQ(summary_line(r.out, "unlabelled"), "  unlabelled Nextdoor (20000), Popvillage (3000)") << r.out;
  EXPECT_NE(summary_line(r.out, "names").find("2 under a larger place's label, 1 no settlements"),
            std::string::npos)
      << r.out;
  auto geo = sidecar_of(n);
  ASSERT_EQ(geo["places"].size(), 6u);
  std::map<std::string, nlohmann::json> by_name;
  for (const auto& p : geo["places"]) by_name[p["name"]] = p;
  EXPECT_EQ(by_name["Nextdoor"]["labelled"], false);
  EXPECT_EQ(by_name["Nextdoor"]["kind"], "town");
  EXPECT_EQ(by_name["Nextdoor"]["population"], 20000);
  EXPECT_EQ(by_name["Bezirk"]["kind"], "administrative");
  EXPECT_EQ(by_name["Bezirk"]["labelled"], false);
  EXPECT_EQ(by_name["Bigtown"]["labelled"], true);
  EXPECT_EQ(by_name["Unknown City"]["population"], 0);
  EXPECT_EQ(by_name["Sant Julia de Loria"]["short_name"], "Sant Julia");
  for (const auto& p : geo["places"]) {
    int node = p["node"];
    EXPECT_GE(node, 1);
    EXPECT_LE(node, static_cast<int>(n.nodes.size()));
  }
}

// OpenStreetMap files as border and place sources are read as roads are:
// Debian's Karlsruhe extract (boundaries and one city, no roads) around
// roads of our own, and a hand-written boundaries file (a country
// relation and a coastline). A border source with nothing in it is named.
TEST(ImportRealData, OsmBorderFileGivesLines) {
  std::string dir = make_test_dir();
  std::string roads = fixture(dir, "roads.osm",
                              osm_xml({{1, 48.99, 8.33}, {2, 49.01, 8.40}, {3, 49.03, 8.48}},
                                      {{10, {1, 2, 3}, {{"highway", "primary"}}}}));
  const std::string karlsruhe = installed_path(installed_files::karlsruhe);
  auto r =
      import({roads, "-o", dir + "/k", "--border", karlsruhe, "--admin-level", "6", "--places", karlsruhe});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/k", "k.qvl");
  expect_valid(n);
  EXPECT_GT(n.border.size(), 20u) << r.out;
  ASSERT_EQ(n.place_list.size(), 1u) << r.out;
  EXPECT_EQ(n.place_list[0].name.substr(6, 9), "Karlsruhe");

  std::string boundaries = fixture(
      dir, "boundaries.osm",
      osm_xml({{21, 48.98, 8.38}, {22, 49.04, 8.38}, {31, 48.98, 8.45}, {32, 49.04, 8.45}},
              {{40, {21, 22}, {}}, {41, {31, 32}, {{"natural", "coastline"}}}},
              "  <relation id=\"5\" version=\"1\">\n    <member type=\"way\" ref=\"40\" role=\"outer\"/>\n"
              "    <tag k=\"type\" v=\"boundary\"/>\n    <tag k=\"boundary\" v=\"administrative\"/>\n"
              "    <tag k=\"admin_level\" v=\"2\"/>\n  </relation>\n"));
  std::string points = fixture(
      dir, "points.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[8.4,49.0]}}]})");
  r = import({roads, "-o", dir + "/b", "--border", boundaries, "--border", points, "--no-osm-border"});
  ASSERT_EQ(r.status, 0) << r.err;
  n = read_network(dir + "/b", "b.qvl");
  std::set<int> vertical;
  for (const auto& b : n.border)
    if (b.x1 == b.x2) vertical.insert(b.x1);
  EXPECT_EQ(vertical.size(), 2u) << "the country boundary and the coast";
  EXPECT_NE(r.out.find("points.geojson: no features (border)"), std::string::npos) << r.out;
}

// Lines whose points all coincide are dropped and counted.
TEST(ImportRealData, ZeroLengthRowsCounted) {
  std::string dir = make_test_dir();
  std::vector<line_feature> f = {
      {"\"highway\":\"primary\"", {{10.00, 50.00}, {10.02, 50.00}}},
      {"\"highway\":\"primary\"", {{10.02, 50.00}, {10.02, 50.02}}},
  };
  for (int i = 0; i < 3; ++i) f.push_back({"\"highway\":\"primary\"", {{10.01, 50.01}, {10.01, 50.01}}});
  std::string in = fixture(dir, "roads.geojson", line_collection(f));
  auto r = import({in, "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(summary_line(r.out, "dropped").find(", 3 zero-length lines"), std::string::npos) << r.out;
  // The kinds line is a list, not ended by ';'.
  std::string kinds = summary_line(r.out, "kinds");
  ASSERT_FALSE(kinds.empty()) << r.out;
  EXPECT_NE(kinds.back(), ';') << kinds;
}

// The links' source geometry beside the sidecar: a FlatGeobuf in the
// network's projection, one line a link in LINKS order numbered in "link",
// from the link's first node to its second, simplified to 5 m.
TEST(ImportRealData, LinkGeometryFollowsTheRoads) {
  std::string dir = make_test_dir();
  // A winding one-way road (a sine of 200 m amplitude over 5 km) and a
  // straight one.
  std::vector<osm_node> nodes;
  std::vector<int64_t> winding;
  for (int i = 0; i <= 100; ++i) {
    nodes.push_back({i + 1, 51.50 + 0.0018 * std::sin(i / 5.0), -0.10 + 0.0007 * i});
    winding.push_back(i + 1);
  }
  // The straight road north has points a metre off its line, which the
  // 5 m simplification removes.
  std::vector<int64_t> straight{1};
  for (int i = 1; i < 20; ++i) {
    nodes.push_back({400 + i, 51.50 + 0.0015 * i, -0.10 + (i % 2) * 0.00001});
    straight.push_back(400 + i);
  }
  nodes.push_back({500, 51.53, -0.10});
  straight.push_back(500);
  std::string in = fixture(dir, "roads.osm",
                           osm_xml(nodes, {{10, winding, {{"highway", "primary"}, {"oneway", "yes"}}},
                                           {11, straight, {{"highway", "secondary"}}}}));
  auto r = import({in, "-o", dir + "/net", "--crs", "EPSG:27700"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  auto geo = sidecar_of(n);
  ASSERT_EQ(geo["geometry"]["file"], "net.lines.fgb");
  EXPECT_EQ(geo["geometry"]["format"], "FlatGeobuf");
  EXPECT_EQ(geo["geometry"]["link_field"], "link");
  std::string fgb = dir + "/net/net.lines.fgb";
  auto info = run_program(installed_programs::ogrinfo, {"-so", "-al", fgb});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("British National Grid"), std::string::npos) << info.out;
  auto dump = ogr2ogr({"-f", "GeoJSON", "/vsistdout/", fgb});
  ASSERT_EQ(dump.status, 0) << dump.err;
  auto lines = nlohmann::json::parse(dump.out)["features"];
  ASSERT_EQ(lines.size(), n.links.size());
  double ox = geo["coordinates"]["offset_m"][0], oy = geo["coordinates"]["offset_m"][1];
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]["properties"]["link"], static_cast<int>(i + 1));
    const auto& c = lines[i]["geometry"]["coordinates"];
    ASSERT_GE(c.size(), 2u);
    const file_node& first = n.nodes[n.links[i].first - 1];
    const file_node& second = n.nodes[n.links[i].second - 1];
    // The ends lie by their nodes (a node sits within its cell, or a few
    // cells away when it had to move).
    EXPECT_NEAR(c.front()[0].get<double>(), ox + first.x * 100.0, 400);
    EXPECT_NEAR(c.front()[1].get<double>(), oy + first.y * 100.0, 400);
    EXPECT_NEAR(c.back()[0].get<double>(), ox + second.x * 100.0, 400);
    EXPECT_NEAR(c.back()[1].get<double>(), oy + second.y * 100.0, 400);
    // The length along the line agrees with the link's (10 m units, tenths).
    double m = 0;
    for (size_t k = 1; k < c.size(); ++k)
      m += std::hypot(c[k][0].get<double>() - c[k - 1][0].get<double>(),
                      c[k][1].get<double>() - c[k - 1][1].get<double>());
    EXPECT_NEAR(m, n.links[i].length, n.links[i].length * 0.02 + 10);
  }
  // The straight road is one link of two points; the winding one keeps its
  // bends: more points than links.
  size_t winding_points = 0, winding_links = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t points = lines[i]["geometry"]["coordinates"].size();
    if (n.links[i].kind() == 7) {
      EXPECT_EQ(points, 2u);
    } else {
      winding_points += points;
      ++winding_links;
    }
  }
  EXPECT_GT(winding_points, 2 * winding_links);
}

// Sources that give nothing are refused by name (roads) or named in the
// summary (places and border); an empty network is never a success.
TEST(ImportRealData, EmptySourcesAreNamed) {
  std::string dir = make_test_dir();
  std::string roads = fixture(
      dir, "roads.geojson", line_collection({{"\"highway\":\"primary\"", {{10.00, 50.00}, {10.02, 50.00}}}}));
  std::string empty = fixture(dir, "empty.geojson", R"({"type":"FeatureCollection","features":[]})");
  std::string points = fixture(
      dir, "points.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"highway":"primary"},"geometry":{"type":"Point","coordinates":[10.0,50.0]}}]})");
  std::string nameless = fixture(
      dir, "nameless.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":""},"geometry":{"type":"Point","coordinates":[10.01,50.0]}}]})");
  struct bad_roads {
    std::string input, message;
  } cases[] = {
      {empty, "empty.geojson: no features"},
      {points, "points.geojson: no lines, only 1 points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = import({c.input, "-o", dir + "/x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/x"));
  }
  auto r = import({roads, "-o", dir + "/net", "--places", nameless, "--border", empty});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("nameless.geojson: no features (places)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("empty.geojson: no features (border)"), std::string::npos) << r.out;
}

// A country-sized network (a synthetic one: motorways over 900 km with a
// town every 30 km): the summary names the coordinate unit and the largest
// places left without a label.
TEST(ImportRealData, SummaryNamesUnitAndLargestUnlabelled) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<int64_t> spine;
  for (int i = 0; i <= 30; ++i) {
    nodes.push_back({i + 1, 50.0 + i * 0.27, -3.0 + (i % 3) * 0.2});
    spine.push_back(i + 1);
    nodes.push_back({1000 + i,
                     50.0 + i * 0.27 + 0.01,
                     -2.95 + (i % 3) * 0.2,
                     {{"name", "Town " + std::to_string(i)},
                      {"place", "town"},
                      {"population", std::to_string(10000 + i * 1000)}}});
    // A village beside each town, under the town's label.
    nodes.push_back({2000 + i,
                     50.0 + i * 0.27 + 0.011,
                     -2.90 + (i % 3) * 0.2,
                     {{"name", "Village " + std::to_string(i)},
                      {"place", "village"},
                      {"population", std::to_string(1000 + i * 10)}}});
  }
  std::string in =
      fixture(dir, "country.osm", osm_xml(nodes, {{10, spine, {{"highway", "motorway"}, {"oneway", "no"}}}}));
  auto r = import({in, "-o", dir + "/country"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(summary_line(r.out, "coords").find("shown in tens of metres (line 8 = 10)"), std::string::npos)
      << r.out;
  std::string unlabelled = summary_line(r.out, "unlabelled");
  EXPECT_NE(unlabelled.find("Village 30 (1300), Village 29 (1290)"), std::string::npos) << r.out;
}
