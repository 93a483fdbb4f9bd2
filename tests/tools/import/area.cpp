// quorvel-import cut to an area while reading: --bbox and --polygon (GeoJSON
// and .poly), from OpenStreetMap and GDAL sources, and the bad areas refused.
#include <gtest/gtest.h>

#include <sstream>

#include "import_support.h"

using namespace import_test;

namespace {

// A ladder of ten east-west primary streets 1.1 km apart (50.00 to 50.09 N),
// each from 10.00 to 10.05 E with a node every 0.01 degrees, joined by a
// north-south street at 10.00 E; a town on every street at 10.045 E.
std::string ladder(const std::string& dir) {
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  osm_way spine{1000, {}, {{"highway", "primary"}, {"name", "Spine"}}};
  for (int s = 0; s < 10; ++s) {
    osm_way w{
        static_cast<int64_t>(s + 1), {}, {{"highway", "primary"}, {"name", "Street " + std::to_string(s)}}};
    for (int k = 0; k <= 5; ++k) {
      const int64_t id = 100 * (s + 1) + k;
      nodes.push_back({id, 50.0 + s * 0.01, 10.0 + k * 0.01});
      w.refs.push_back(id);
    }
    spine.refs.push_back(100 * (s + 1));
    ways.push_back(w);
    nodes.push_back({5000 + s,
                     50.0 + s * 0.01 + 0.001,
                     10.045,
                     {{"place", "town"}, {"name", "Town " + std::to_string(s)}}});
  }
  ways.push_back(spine);
  return fixture(dir, "ladder.osm", osm_xml(nodes, ways));
}

}  // namespace

TEST(ImportArea, BboxAndPolygonCutWhileReading) {
  std::string dir = make_test_dir();
  const std::string in = ladder(dir);
  // The southern half of the streets, west of 10.025 E: as a box, as a
  // GeoJSON polygon and as a .poly file with a hole that keeps nothing out.
  const std::string geojson =
      fixture(dir, "half.geojson",
              "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\","
              "\"coordinates\":[[[9.99,49.995],[10.025,49.995],[10.025,50.045],"
              "[9.99,50.045],[9.99,49.995]]]}}");
  const std::string poly =
      fixture(dir, "half.poly",
              "half\n1\n  9.99 49.995\n  10.025 49.995\n  10.025 50.045\n  9.99 50.045\nEND\n"
              "!2\n  9.991 49.996\n  9.992 49.996\n  9.992 49.997\nEND\nEND\n");
  const std::vector<std::vector<std::string>> areas = {
      {"--bbox", "9.99,49.995,10.025,50.045"}, {"--polygon", geojson}, {"--polygon", poly}};
  std::string first_links;
  for (const auto& a : areas) {
    SCOPED_TRACE(a[1]);
    const std::string out = dir + "/cut";
    auto r = import({in, "-o", out, "--force", a[0], a[1], "--tolerance", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(out, "cut.qvl");
    expect_valid(n);
    // Five streets of three nodes (10.00, 10.01, 10.02), the spine between
    // them: 15 nodes, 14 links.
    EXPECT_EQ(n.nodes.size(), 15u) << r.out;
    EXPECT_EQ(n.links.size(), 14u) << r.out;
    EXPECT_NE(summary_line(r.out, "area").find("cut to " + a[0] + " " + a[1]), std::string::npos) << r.out;
    // 5 streets lose 3 nodes each, 5 whole streets 6 each, the spine 5.
    EXPECT_NE(summary_line(r.out, "area").find(": 50 road points outside left out"), std::string::npos)
        << r.out;
    EXPECT_TRUE(n.place_list.empty()) << "the towns lie east of the area";
    const std::string links = read_file(out + "/" + n.parameters[0]);
    if (first_links.empty()) first_links = links;
    EXPECT_EQ(links, first_links) << "every form of the same area cuts the same";
  }
  // A GDAL source is cut the same way.
  const std::string lines =
      fixture(dir, "lines.geojson",
              "{\"type\":\"FeatureCollection\",\"features\":["
              "{\"type\":\"Feature\",\"properties\":{\"highway\":\"primary\"},\"geometry\":"
              "{\"type\":\"LineString\",\"coordinates\":[[10.0,50.0],[10.01,50.0],[10.02,50.0],"
              "[10.03,50.0],[10.04,50.0]]}}]}");
  auto r = import({lines, "-o", dir + "/gdal", "--bbox", "9.99,49.99,10.025,50.01", "--tolerance", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_network(dir + "/gdal", "gdal.qvl").nodes.size(), 3u) << r.out;

  // Bad areas: outside the data is 1, a malformed one 2, each named.
  const std::string open_poly = fixture(dir, "open.poly", "open\n1\n  10 50\n  10.1 50\n  10.1 50.1\n");
  const std::string unended =
      fixture(dir, "unended.poly", "unended\n1\n  10 50\n  10.1 50\n  10.1 50.1\nEND\n");
  const std::string open_json = fixture(
      dir, "open.geojson", "{\"type\":\"Polygon\",\"coordinates\":[[[10,50],[10.1,50],[10.1,50.1]]]}");
  const std::string point = fixture(dir, "point.geojson", "{\"type\":\"Point\",\"coordinates\":[10,50]}");
  const std::string far = fixture(dir, "far.poly", "far\n1\n  20 60\n  20.1 60\n  20.1 60.1\nEND\nEND\n");
  struct bad_case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--bbox", "20,60,20.1,60.1"}, 1, "no roads inside the area (--bbox 20,60,20.1,60.1)"},
      {{"--polygon", far}, 1, "no roads inside the area (--polygon " + far + ")"},
      {{"--bbox", "10,50,11"}, 2, "--bbox needs four numbers W,S,E,N"},
      {{"--bbox", "10,50,11,51,12"}, 2, "--bbox needs four numbers W,S,E,N"},
      {{"--bbox", "11,50,10,51"}, 2, "the west edge must lie west of the east edge"},
      {{"--bbox", "10,50,11,91"}, 2, "latitudes lie between -90 and 90"},
      {{"--bbox", "10,-95,11,51"}, 2, "latitudes lie between -90 and 90"},
      {{"--bbox", "10,50,east,51"}, 2, "--bbox needs W,S,E,N in degrees"},
      {{"--polygon", open_poly}, 2, open_poly + ": line 5: the ring from line 2 is not closed (no END)"},
      {{"--polygon", unended}, 2, unended + ": line 6: the file is not closed"},
      {{"--polygon", open_json}, 2, open_json + ": a ring is not closed"},
      {{"--polygon", point}, 2, point + ": a Point, not a Polygon or MultiPolygon"},
      {{"--polygon", dir + "/missing.poly"}, 2, "missing.poly: cannot be read"},
      {{"--bbox", "10,50,11,51", "--polygon", far}, 2, "--bbox and --polygon: give one area"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {in, "-o", dir + "/bad"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto b = import(args);
    EXPECT_EQ(b.status, c.status) << b.out;
    EXPECT_NE(b.err.find(c.message), std::string::npos) << b.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad"));
  }
}
