// quorvel-import on sources GDAL/OGR reads: field mappings, the same roads
// in several formats (made in the test with ogr2ogr), places, borders
// (TopoJSON included), a named CRS and the errors of field options.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "import_support.h"
#include "installed.h"
#include "write/palette.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

// Roads of an agency's own schema: class 1 and 2, names in "namn", one-way
// in "riktning" (M = along the line, B = both, S = closed), speed in "fart".
// A square of four roads around a centre, one road through it.
std::string agency_roads() {
  auto feature = [](const char* klass, const char* namn, const char* riktning, int fart,
                    const std::string& coords) {
    return std::string("{\"type\":\"Feature\",\"properties\":{\"klass\":\"") + klass + "\",\"namn\":\"" +
           namn + "\",\"riktning\":\"" + riktning + "\",\"fart\":" + std::to_string(fart) +
           "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":" + coords + "}}";
  };
  std::vector<std::string> f = {
      feature("1", "Ringvägen", "B", 80, "[[11.90,57.70],[11.95,57.70]]"),
      feature("1", "Ringvägen", "B", 90, "[[11.95,57.70],[11.95,57.72]]"),
      feature("1", "Ringvägen", "B", 80, "[[11.95,57.72],[11.90,57.72]]"),
      feature("1", "Ringvägen", "B", 90, "[[11.90,57.72],[11.90,57.70]]"),
      feature("2", "Genvägen", "M", 40, "[[11.90,57.70],[11.925,57.712],[11.95,57.72]]"),
      feature("2", "Stängd", "S", 40, "[[11.90,57.72],[11.95,57.70]]"),
      feature("9", "Stigen", "B", 5, "[[11.92,57.70],[11.92,57.72]]"),
  };
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < f.size(); ++i) s += (i ? "," : "") + f[i];
  return s + "]}";
}

const std::vector<std::string> mapping = {
    "--class-field", "klass",          "--class-map", "1=primary,2=secondary", "--name-field",
    "namn",          "--oneway-field", "riktning",    "--oneway-map",          "M=forward,B=both,S=closed"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

run_result ogr2ogr(const std::vector<std::string>& args) {
  return run_program(installed_programs::ogr2ogr, args);
}

}  // namespace

TEST(ImportOgr, FieldMappingOfAGeoJsonSource) {
  std::string dir = make_test_dir();
  std::string in = fixture(dir, "roads.geojson", agency_roads());
  auto r = import(with({in, "-o", dir + "/net"}, mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("no kind    '9' 1"), std::string::npos) << r.out;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  // The four corners; the closed road is left out, the class 9 path has no kind.
  ASSERT_EQ(n.nodes.size(), 5u);  // four corners and the bend of Genvägen
  ASSERT_EQ(n.links.size(), 6u);
  int primary = 0, secondary = 0;
  for (const file_link& l : n.links) {
    if (l.kind() == 5) {
      ++primary;
      EXPECT_EQ(l.cls(), 1);
    } else {
      ++secondary;
      EXPECT_EQ(l.kind(), 7);
      // Genvägen runs west to east: from the smaller node number to the larger.
      EXPECT_EQ(l.cls(), 2);
    }
  }
  EXPECT_EQ(primary, 4);
  EXPECT_EQ(secondary, 2);
  // Names: the south-west corner meets Ringvägen and Genvägen.
  EXPECT_EQ(n.place_of(1).substr(6), std::string("Ringv\xE4gen/Genv\xE4gen  "));
}

TEST(ImportOgr, SpeedField) {
  std::string dir = make_test_dir();
  std::string in = fixture(dir, "roads.geojson", agency_roads());
  // With classes: the kind's speed is the length-weighted mean of its roads.
  auto r = import(with({in, "-o", dir + "/a", "--speed-field", "fart"}, mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  auto a = read_network(dir + "/a", "a.qvl");
  EXPECT_GT(a.speed[5], 80);
  EXPECT_LT(a.speed[5], 90);
  EXPECT_EQ(a.speed[7], 40);
  // An explicit --speed wins.
  r = import(with({in, "-o", dir + "/b", "--speed-field", "fart", "--speed", "primary=75"}, mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_network(dir + "/b", "b.qvl").speed[5], 75);
  // Without a class field the speed chooses the kind.
  r = import({in, "-o", dir + "/c", "--class-field", "none", "--speed-field", "fart", "--roads", "all",
              "--oneway-field", "riktning", "--oneway-map", "M=forward,B=both,S=closed"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no class field 'none'"), std::string::npos) << r.err;
  r = import({in, "-o", dir + "/c", "--class-field", "", "--speed-field", "fart", "--roads", "all"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto c = read_network(dir + "/c", "c.qvl");
  std::set<int> kinds;
  for (const file_link& l : c.links) kinds.insert(l.kind());
  EXPECT_EQ(kinds, (std::set<int>{3, 11, 12})) << "80 and 90 km/h trunk, 40 unclassified, 5 residential";
}

TEST(ImportOgr, SameNetworkFromEveryFormat) {
  std::string dir = make_test_dir();
  std::string json = fixture(dir, "roads.geojson", agency_roads());
  struct format {
    const char* name;
    std::string file;
    std::vector<std::string> ogr_args;
  } formats[] = {
      {"GeoPackage", dir + "/roads.gpkg", {"-f", "GPKG"}},
      {"Shapefile", dir + "/roads.shp", {"-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8"}},
      {"FlatGeobuf", dir + "/roads.fgb", {"-f", "FlatGeobuf"}},
      {"CSV with WKT", dir + "/roads.csv", {"-f", "CSV", "-lco", "GEOMETRY=AS_WKT"}},
  };
  ASSERT_EQ(import(with({json, "-o", dir + "/json"}, mapping)).status, 0);
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> args = f.ogr_args;
    args.push_back(f.file);
    args.push_back(json);
    auto made = ogr2ogr(args);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string out = dir + "/" + fs::path(f.file).extension().string().substr(1);
    auto r = import(with({f.file, "-o", out, "--name", "json"}, mapping));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"LINKS", "NODES", "ROADTYPE", "PLACES", "COLOURS", "json.qvl"})
      EXPECT_EQ(read_file(out + "/" + file), read_file(dir + "/json/" + file)) << file;
  }
}

TEST(ImportOgr, PlacesAndTopoJsonBorder) {
  std::string dir = make_test_dir();
  std::string roads = fixture(dir, "roads.geojson", agency_roads());
  std::string places = fixture(dir, "towns.geojson",
                               R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{"namn":"Storby","folk":50000},"geometry":{"type":"Point","coordinates":[11.905,57.705]}},
        {"type":"Feature","properties":{"namn":"Lillby","folk":900},"geometry":{"type":"Point","coordinates":[11.9053,57.705]}},
        {"type":"Feature","properties":{"namn":"Mellanby","folk":5000},"geometry":{"type":"Point","coordinates":[11.93,57.715]}},
        {"type":"Feature","properties":{"namn":"Fjärran","folk":99999},"geometry":{"type":"Point","coordinates":[13.5,58.5]}}]})");
  // A coast as a TopoJSON polygon across the roads' area, and far beyond it.
  std::string coast =
      fixture(dir, "coast.topojson",
              R"({"type":"Topology","objects":{"land":{"type":"GeometryCollection","geometries":[
        {"type":"Polygon","arcs":[[0]]}]}},
        "arcs":[[[11.91,57.60],[11.91,57.71],[11.94,57.71],[11.94,57.60],[13.0,57.0],[11.91,57.60]]]})");
  auto r = import(with({roads, "-o", dir + "/net", "--places", places, "--place-name-field", "namn",
                        "--place-population-field", "folk", "--border", coast},
                       mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  // Largest first; Lillby's label would overlap Storby's; Fjärran lies far away.
  ASSERT_EQ(n.place_list.size(), 2u);
  EXPECT_EQ(n.place_list[0].name.substr(6, 6), "Storby");
  EXPECT_EQ(n.place_list[0].name.substr(0, 6), "50k   ");
  EXPECT_EQ(n.place_list[1].name.substr(6, 8), "Mellanby");
  // --all-places keeps overlapping labels.
  r = import(with({roads, "-o", dir + "/all", "--places", places, "--place-name-field", "namn",
                   "--place-population-field", "folk", "--all-places"},
                  mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_network(dir + "/all", "all.qvl").place_list.size(), 3u);

  // The border: the coast's segments near the roads, clipped; nothing of the far corner.
  ASSERT_FALSE(n.border.empty());
  uint16_t x0 = 65535, x1 = 0;
  for (const auto& node : n.nodes) x0 = std::min(x0, node.x), x1 = std::max(x1, node.x);
  for (const auto& b : n.border) {
    EXPECT_LE(std::max(b.x1, b.x2), x1 + 20) << "clipped near the roads";
    EXPECT_TRUE(b.x1 != b.x2 || b.y1 != b.y2);
  }
  bool north_edge = false;
  for (const auto& b : n.border) north_edge |= b.y1 == b.y2 && b.y1 > n.nodes[0].y;
  EXPECT_TRUE(north_edge) << "the coast's edge at 57.71 N";
}

TEST(ImportOgr, NamedCrsKeepsItsCoordinates) {
  std::string dir = make_test_dir();
  std::string in = fixture(dir, "roads.geojson", agency_roads());
  auto r = import(with({in, "-o", dir + "/net", "--crs", "EPSG:3006"}, mapping));
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  // SWEREF 99 TM: 11.90 E 57.70 N lies near E 316 000, N 6 400 000 (metres).
  EXPECT_NEAR(n.nodes[0].x * 100, 316000, 3000);
  EXPECT_NEAR(n.nodes[0].y * 100, 6400000, 5000);
  EXPECT_NE(n.sidecar.find("SWEREF99 TM"), std::string::npos);
  EXPECT_NE(n.sidecar.find("\"offset_m\": [\n      0.0,\n      0.0\n    ]"), std::string::npos) << n.sidecar;
}

TEST(ImportOgr, FieldErrors) {
  std::string dir = make_test_dir();
  std::string in = fixture(dir, "roads.geojson", agency_roads());
  struct c {
    std::vector<std::string> args;
    std::string message;
    int status = 1;  // 2 for a bad command line
  } cases[] = {
      {{in, "-o", dir + "/x"}, "has no field 'highway' for the road class"},
      {{in, "-o", dir + "/x", "--class-field", "class"},
       "has no class field 'class' (fields: klass, namn, riktning, fart)"},
      {{in, "-o", dir + "/x", "--class-field", "klass"},
       "class values without a kind: \"1\" 4 \"2\" 2 \"9\" 1"},
      {{in, "-o", dir + "/x", "--class-field", "klass", "--class-map", "1=highway"},
       "unknown road kind \"highway\"",
       2},
      {{in, "-o", dir + "/x", "--oneway-map", "M=up"}, "--oneway-map needs VALUE=forward", 2},
      {{in + ":nolayer", "-o", dir + "/x"}, "no layer \"nolayer\""},
      {{in, "-o", dir + "/x", "--places", in, "--class-field", "klass", "--class-map", "1=primary",
        "--place-name-field", "namn"},
       ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.message);
    auto r = import(tc.args);
    if (tc.message.empty()) {
      // Lines given as places are no points: no place list, no error.
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, tc.status);
    EXPECT_NE(r.err.find(tc.message), std::string::npos) << r.err;
  }
}

// Coordinates that are not longitude and latitude: a GeoJSON in a national
// grid without a word about it (GDAL takes GeoJSON as WGS 84), and a source
// whose CRS is given wrong with --source-crs. The message names the file.
TEST(ImportOgr, CoordinatesThatAreNotLongitudeAndLatitude) {
  std::string dir = make_test_dir();
  std::string metres = fixture(
      dir, "metres.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"highway":"primary"},)"
      R"("geometry":{"type":"LineString","coordinates":[[319000,6400000],[320000,6401000]]}}]})");
  auto r = import({metres, "-o", dir + "/a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("metres.geojson: coordinates outside longitude -180 to 180 and latitude -90 to 90"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--source-crs"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("proj_create"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/a"));
  // The same file with its real CRS named imports.
  auto named = import({metres, "-o", dir + "/b", "--source-crs", "EPSG:3006"});
  EXPECT_EQ(named.status, 0) << named.err;
}

// A source CRS gives places on the map only when it is geographic or
// projected (a compound one by its horizontal part): a geocentric,
// engineering or vertical --source-crs is refused, naming the option and
// what the CRS is, before a network of nonsense is written.
TEST(ImportOgr, SourceCrsMustBeGeographicOrProjected) {
  std::string dir = make_test_dir();
  std::string lines =
      fixture(dir, "grid.csv",
              "WKT,highway\n\"LINESTRING (319000 6400000,320000 6401000,321000 6401000)\",primary\n");
  struct crs_case {
    std::string crs;
    const char* refused;  // what the message says it is; nullptr: imported
  } cases[] = {
      {"EPSG:4978", "is geocentric"},
      {"EPSG:5703", "is vertical"},
      {R"(ENGCRS["site",EDATUM["site datum"],CS[Cartesian,2],AXIS["x",east,LENGTHUNIT["metre",1]],)"
       R"(AXIS["y",north,LENGTHUNIT["metre",1]]])",
       "is an engineering CRS"},
      {"EPSG:3006", nullptr},
      {"EPSG:3006+5613", nullptr},  // projected and heights
  };
  int run = 0;
  for (const crs_case& c : cases) {
    SCOPED_TRACE(c.crs);
    const std::string out = dir + "/out" + std::to_string(run++);
    auto r = import({lines, "-o", out, "--source-crs", c.crs});
    if (c.refused == nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(read_network(out, "out" + std::to_string(run - 1) + ".qvl").links.empty());
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--source-crs \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.refused), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << "quotes at most 80 characters of the CRS";
    EXPECT_FALSE(fs::exists(out));
  }
}

// Every text file the importer reads a line at a time refuses a line over
// 4096 bytes at once, in bounded memory, naming the file and the line: the
// --colours file and a CSV of places (a file of 1 GiB without a line end
// among them, sparse on disk). A CSV of roads may hold a whole line as WKT,
// up to 1 MiB.
TEST(ImportOgr, ImporterLinesAreBounded) {
  std::string dir = make_test_dir();
  const std::string roads =
      fixture(dir, "line.osm",
              osm_xml({{1, 50.00, 9.99}, {2, 50.00, 10.00}, {3, 50.00, 10.01}},
                      {{10, {1, 2}, {{"highway", "primary"}}}, {11, {2, 3}, {{"highway", "tertiary"}}}}));
  const std::string good_colours = palette::colour_file_text(palette::default_colours(false), {});
  auto with_line_3 = [&](const std::string& line) {
    const size_t second = good_colours.find('\n', good_colours.find('\n') + 1) + 1;
    return good_colours.substr(0, second) + line + "\n" +
           good_colours.substr(good_colours.find('\n', second) + 1);
  };
  auto padded = [](std::string start, size_t bytes) {
    return start + std::string(bytes - start.size(), 'x');
  };
  auto sparse = [&](const std::string& name) {
    const std::string path = dir + "/" + name;
    fs::resize_file(fixture(dir, name, ""), size_t(1) << 30);
    return path;
  };
  std::string wkt = "WKT,highway\n\"LINESTRING (";
  for (int i = 0; i < 400; ++i) wkt += (i ? "," : "") + std::to_string(319000 + 10 * i) + " 6400000";
  wkt += ")\",primary\n";
  ASSERT_GT(wkt.size(), 4096u);

  struct text_case {
    const char* what;
    std::vector<std::string> args;
    const char* says;  // nullptr: read
  } cases[] = {
      {"colours line of 4096 bytes",
       {roads, "--colours", fixture(dir, "a.colours", with_line_3(padded("   60   10", 4096)))},
       nullptr},
      {"colours line of 4097 bytes",
       {roads, "--colours", fixture(dir, "b.colours", with_line_3(padded("   60   10", 4097)))},
       "b.colours: line 3: line longer than 4096 bytes"},
      {"colours file without a line end",
       {roads, "--colours", sparse("c.colours")},
       "c.colours: line 1: line longer than 4096 bytes"},
      {"places line of 4097 bytes",
       {roads, "--places", fixture(dir, "d.csv", "name,lon,lat\n" + padded("Town,10.01,50.0,", 4097) + "\n")},
       "d.csv: line 2: line longer than 4096 bytes"},
      {"places file without a line end",
       {roads, "--places", sparse("e.csv")},
       "e.csv: line 1: line longer than 4096 bytes"},
      {"roads line as WKT", {fixture(dir, "f.csv", wkt), "--source-crs", "EPSG:3006"}, nullptr},
      {"roads file without a line end", {sparse("g.csv")}, "g.csv: line 1: line longer than 1048576 bytes"},
  };
  int run = 0;
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir + "/out" + std::to_string(run++);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    auto r = import(args);
    if (c.says == nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}
