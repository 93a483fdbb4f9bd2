// quorvel-import on small hand-written OpenStreetMap files: topology,
// merging, one-way roads, names, places, the files' invariants and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "import_support.h"
#include "installed.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

// A cross of two streets meeting at node 3, about 700 m and 1100 m arms.
std::string cross(const std::string& dir) {
  return fixture(
      dir, "cross.osm",
      osm_xml({{1, 50.00, 9.99}, {2, 49.99, 10.00}, {3, 50.00, 10.00}, {4, 50.01, 10.00}, {5, 50.00, 10.01}},
              {{10, {1, 3, 5}, {{"highway", "primary"}, {"name", "Långgatan"}, {"ref", "E6"}}},
               {11, {2, 3, 4}, {{"highway", "secondary"}, {"name", "Åvägen"}}}}));
}

// A grid of `streets` x `streets` streets with `shape` nodes from one
// junction to the next, and `unused` nodes that no way uses (blocks of a
// PBF file that are read past).
void grid(int streets, int shape, int unused, std::vector<osm_node>& nodes, std::vector<osm_way>& ways) {
  const int fine = (streets - 1) * shape + 1;
  auto id = [&](int r, int c) { return static_cast<int64_t>(1 + r * fine + c); };
  for (int r = 0; r < fine; ++r)
    for (int c = 0; c < fine; ++c)
      if (r % shape == 0 || c % shape == 0) nodes.push_back({id(r, c), 50.0 + r * 0.0005, 10.0 + c * 0.0008});
  for (int i = 0; i < unused; ++i)
    nodes.push_back({id(fine, fine) + i, 50.001 + (i % 100) * 0.0002, 10.001 + (i / 100) * 0.0001});
  int64_t way = 1;
  for (int across = 0; across < 2; ++across)
    for (int s = 0; s < streets; ++s) {
      osm_way w{
          way++, {}, {{"highway", s % 2 ? "primary" : "residential"}, {"name", "Gata " + std::to_string(s)}}};
      for (int k = 0; k < fine; ++k) w.refs.push_back(across ? id(k, s * shape) : id(s * shape, k));
      ways.push_back(w);
    }
}

}  // namespace

TEST(ImportOsm, JunctionSplitsWays) {
  std::string dir = make_test_dir();
  auto r = import({cross(dir), "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  ASSERT_EQ(n.nodes.size(), 5u);
  ASSERT_EQ(n.links.size(), 4u);
  // Ascending x: west 1, then the middle column south to north, east 5.
  EXPECT_LT(n.nodes[0].x, n.nodes[2].x);
  EXPECT_EQ(n.nodes[1].x, n.nodes[2].x);
  EXPECT_LT(n.nodes[1].y, n.nodes[2].y);
  EXPECT_LT(n.nodes[2].y, n.nodes[3].y);
  int at_centre = 0;
  for (const file_link& l : n.links) at_centre += l.first == 3 || l.second == 3;
  EXPECT_EQ(at_centre, 4);
  // About 715 m and 1112 m arms in 10 m units (tenths stored).
  for (const file_link& l : n.links) {
    double m = l.length / 10.0 * 10;
    EXPECT_NEAR(m, l.kind() == 5 ? 716 : 1112, 10);
  }
}

TEST(ImportOsm, NamesAtJunctionAndTransliteration) {
  std::string dir = make_test_dir();
  auto r = import({cross(dir), "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  ASSERT_EQ(n.nodes.size(), 5u);
  // The junction: the road number first, then both names, primary first.
  auto record = [](std::string ref, std::string names) {
    ref.resize(6, ' ');
    names.resize(20, ' ');
    return ref + names;
  };
  EXPECT_EQ(n.place_of(3), record("E6", "L\xE5nggatan/\xC5v\xE4gen"));
  EXPECT_EQ(n.place_of(1), record("E6", "L\xE5nggatan"));
  EXPECT_EQ(n.place_of(2), record("", "\xC5v\xE4gen"));
  // Equal names share one record.
  EXPECT_EQ(n.nodes[0].place, n.nodes[4].place);
  EXPECT_EQ(n.places.size(), 3u);
}

// The road number's six characters: the first of several numbers, without
// blanks when it is long, never cut short into another number.
TEST(ImportOsm, RoadNumbersFitTheirSixCharacters) {
  struct ref_case {
    const char* ref;
    const char* field;  // the record's first six characters
  };
  const ref_case cases[] = {
      {"E 6", "E 6   "},     {"E 6;E 20", "E 6   "},   {"40;27", "40    "},      {"E 6.21", "E 6.21"},
      {"E 45.01", "E45.01"}, {"155;E 6.21", "155   "}, {"AB 1234567", "AB1234"},
  };
  for (const ref_case& c : cases) {
    SCOPED_TRACE(c.ref);
    std::string dir = make_test_dir(std::string("ref") + std::to_string(&c - cases));
    std::string path =
        fixture(dir, "road.osm",
                osm_xml({{1, 50.00, 9.99}, {2, 50.00, 10.01}},
                        {{10, {1, 2}, {{"highway", "primary"}, {"name", "Kungsgatan"}, {"ref", c.ref}}}}));
    auto r = import({path, "-o", dir + "/net"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(dir + "/net", "net.qvl");
    ASSERT_EQ(n.nodes.size(), 2u);
    // A number that fills its six characters keeps a blank before the name.
    std::string name = std::string(c.field).back() == ' ' ? "Kungsgatan          " : " Kungsgatan         ";
    EXPECT_EQ(n.place_of(1), std::string(c.field) + name);
  }
}

TEST(ImportOsm, DegreeTwoChainMerges) {
  std::string dir = make_test_dir();
  struct c {
    const char* what;
    std::string second_name;
    size_t nodes, links;
  } cases[] = {
      {"same street continues", "Main Street", 2, 1},
      {"other name", "High Street", 3, 2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    std::string path = fixture(dir, std::string("chain-") + tc.second_name + ".osm",
                               osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.01}, {3, 50.0, 10.02}},
                                       {{10, {1, 2}, {{"highway", "primary"}, {"name", "Main Street"}}},
                                        {11, {2, 3}, {{"highway", "primary"}, {"name", tc.second_name}}}}));
    std::string out = dir + "/out-" + std::to_string(tc.nodes);
    auto r = import({path, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(out, fs::path(out).filename().string() + ".qvl");
    expect_valid(n);
    EXPECT_EQ(n.nodes.size(), tc.nodes);
    EXPECT_EQ(n.links.size(), tc.links);
    unsigned total = 0;
    for (const file_link& l : n.links) total += l.length;
    EXPECT_NEAR(total / 10.0 * 10, 1432, 20);  // 2 x 0.01 degree of longitude at 50 N
  }
}

TEST(ImportOsm, ShapeKeptWithinTolerance) {
  // Bends of 300 m and 200 m off the straight line stay as nodes; a wiggle of 4 m does not.
  std::string dir = make_test_dir();
  std::string path = fixture(
      dir, "bend.osm",
      osm_xml(
          {{1, 50.0, 10.00}, {2, 50.0027, 10.01}, {3, 50.0, 10.02}, {4, 50.00004, 10.03}, {5, 50.0, 10.04}},
          {{10, {1, 2, 3, 4, 5}, {{"highway", "primary"}}}}));
  auto r = import({path, "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  ASSERT_EQ(n.nodes.size(), 4u);
  EXPECT_EQ(n.links.size(), 3u);
  EXPECT_EQ(n.nodes[3].x - n.nodes[2].x, 14) << "no node at the wiggle, 0.01 degree after the last bend";
}

TEST(ImportOsm, OneWayClassesAfterReordering) {
  // Every way runs from west to east; the larger node number is the east end,
  // so "along the way" means from the second node to the first (class 2).
  std::string dir = make_test_dir();
  struct c {
    std::map<std::string, std::string> tags;
    int cls;
  } cases[] = {
      {{{"highway", "primary"}}, 1},
      {{{"highway", "primary"}, {"oneway", "yes"}}, 2},
      {{{"highway", "primary"}, {"oneway", "true"}}, 2},
      {{{"highway", "primary"}, {"oneway", "1"}}, 2},
      {{{"highway", "primary"}, {"oneway", "-1"}}, 0},
      {{{"highway", "primary"}, {"oneway", "no"}}, 1},
      {{{"highway", "primary"}, {"oneway", "reversible"}}, 1},
      {{{"highway", "primary"}, {"junction", "roundabout"}}, 2},
      {{{"highway", "motorway"}}, 2},
      {{{"highway", "motorway"}, {"oneway", "no"}}, 1},
  };
  int i = 0;
  for (const auto& tc : cases) {
    std::string what;
    for (const auto& [k, v] : tc.tags) what += k + "=" + v + " ";
    SCOPED_TRACE(what);
    std::string path = fixture(dir, "oneway" + std::to_string(i) + ".osm",
                               osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.01}}, {{10, {1, 2}, tc.tags}}));
    std::string out = dir + "/o" + std::to_string(i++);
    auto r = import({path, "-o", out, "--roads", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(out, fs::path(out).filename().string() + ".qvl");
    ASSERT_EQ(n.links.size(), 1u);
    EXPECT_EQ(n.links[0].first, 2);
    EXPECT_EQ(n.links[0].cls(), tc.cls);
  }
}

TEST(ImportOsm, PlaceNodeInPlaceList) {
  std::string dir = make_test_dir();
  std::string path =
      fixture(dir, "place.osm",
              osm_xml({{1, 50.0, 10.00},
                       {2, 50.0, 10.02},
                       {3, 50.001, 10.01, {{"place", "town"}, {"name", "Łódź"}, {"population", "12345"}}},
                       {4, 50.002, 10.03, {{"place", "locality"}, {"name", "Nowhere"}}}},
                      {{10, {1, 2}, {{"highway", "primary"}}}}));
  auto r = import({path, "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  ASSERT_EQ(n.place_list.size(), 1u);
  // Six characters, then the name: the map shows characters 7 to 18.
  EXPECT_EQ(n.place_list[0].name, std::string("12k   L\xF3"
                                              "dz                "));
  EXPECT_EQ(n.place_list[0].name.substr(6, 12), std::string("L\xF3"
                                                            "dz        "));
  // Between the two nodes, one cell above them.
  EXPECT_GT(n.place_list[0].x, n.nodes[0].x);
  EXPECT_LT(n.place_list[0].x, n.nodes[1].x);
  EXPECT_EQ(n.place_list[0].y, n.nodes[0].y + 1u);
}

TEST(ImportOsm, ColourFilesAndParameters) {
  std::string dir = make_test_dir();
  auto r = import({cross(dir), "-o", dir + "/net", "--speed", "primary=80", "--time-percentage", "60"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto colour = read_network(dir + "/net", "net.qvl");
  auto mono = read_network(dir + "/net", "netBW.QVL");
  EXPECT_EQ(colour.parameters[5], "60");
  EXPECT_EQ(colour.parameters[6], "1");
  EXPECT_EQ(colour.parameters[7], "100");
  EXPECT_EQ(colour.parameters[8], "*");  // no places in this file
  EXPECT_EQ(colour.parameters[10], "net.geo.json");
  EXPECT_NE(colour.parameters[2], mono.parameters[2]);
  EXPECT_EQ(colour.speed[5], 80);
  EXPECT_EQ(colour.speed[7], 60);
  for (int i = 1; i <= 40; ++i) {
    EXPECT_LE(colour.colour[i], 15) << i;
    EXPECT_LE(mono.colour[i], 1) << i;
    if (i <= 16) {
      EXPECT_EQ(colour.speed[i], mono.speed[i]);
    }
  }
  EXPECT_NE(colour.colour[17], colour.colour[5]) << "roads differ from the background";
  EXPECT_NE(mono.colour[17], mono.colour[5]);
  EXPECT_TRUE(fs::exists(dir + "/net/hlpidx.dat"));
  EXPECT_NE(colour.sidecar.find("OpenStreetMap contributors"), std::string::npos);
  EXPECT_NE(colour.sidecar.find("+proj=tmerc"), std::string::npos);
}

// On a two-colour screen the roads are white; a route preview in white would
// not show. The planner on the importer's two-colour file, in CGA: the preview
// from the west end to the east end of the cross changes the road between them.
TEST(ImportOsm, RoutePreviewShowsOnATwoColourScreen) {
  std::string dir = make_test_dir();
  ASSERT_EQ(import({cross(dir), "-o", dir + "/net"}).status, 0);
  const std::string script =
      "wait 3\nclick left\nwait 10\nsnap map.png\n"
      "move 196 4\nwait 3\nclick left\nwait 5\n"   // Route
      "move 2 100\nwait 5\nclick left\nwait 30\n"  // the start: the west end
      "move 637 100\nwait 30\nsnap preview.png\n"  // over the east end
      "click right\nwait 10\n";
  write_file(dir + "/net/route.txt", script);
  auto run =
      run_program(QUORVEL_BIN, {"--headless", "--adapter", "cga", "--script", "route.txt"}, dir + "/net");
  EXPECT_EQ(run.status, 3) << run.err;
  indexed_png map, preview;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/net/map.png", &map, &error)) << error;
  ASSERT_TRUE(read_indexed_png(dir + "/net/preview.png", &preview, &error)) << error;
  // The east-west road: the map row with the longest run of road pixels.
  int road_y = -1, west = 0, east = 0;
  for (int y = 8; y < map.height; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < map.width; ++x)
      if (map.at(x, y) != 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first >= 0 && last - first > east - west) road_y = y, west = first, east = last;
  }
  ASSERT_GT(east - west, 150) << "the road spans the map";
  // Between the two label boxes (each 97 pixels from its node to the right).
  int changed = 0;
  for (int x = west + 100; x < east - 2; ++x) changed += map.at(x, road_y) != preview.at(x, road_y);
  EXPECT_GT(changed, (east - west - 102) / 4) << "the preview shows along the road on row " << road_y;
}

TEST(ImportOsm, IdenticalBytesOnTwoRuns) {
  std::string dir = make_test_dir();
  std::string in = cross(dir);
  ASSERT_EQ(import({in, "-o", dir + "/a/net"}).status, 0);
  ASSERT_EQ(import({in, "-o", dir + "/b/net"}).status, 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/a/net")) {
    ++files;
    EXPECT_EQ(read_file(e.path().string()), read_file(dir + "/b/net/" + e.path().filename().string()))
        << e.path().filename();
  }
  EXPECT_GE(files, 10);
}

TEST(ImportOsm, FittingDropsKindsAndSaysSo) {
  std::string dir = make_test_dir();
  auto r = import({cross(dir), "-o", dir + "/net", "--max-nodes", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("dropped secondary"), std::string::npos) << r.out;
  auto n = read_network(dir + "/net", "net.qvl");
  EXPECT_EQ(n.nodes.size(), 2u);  // the primary road alone, its middle node merged away
  for (const file_link& l : n.links) EXPECT_EQ(l.kind(), 5);
}

TEST(ImportOsm, ErrorsAreClearAndNonZero) {
  std::string dir = make_test_dir();
  std::string good = cross(dir);
  std::string footway =
      fixture(dir, "footway.osm",
              osm_xml({{1, 50.0, 10.0}, {2, 50.0, 10.01}}, {{10, {1, 2}, {{"highway", "footway"}}}}));
  // One road with four bends too sharp to simplify: four nodes, none to spare.
  std::string bent =
      fixture(dir, "bent.osm",
              osm_xml({{1, 50.0, 10.0}, {2, 50.01, 10.01}, {3, 50.02, 10.0}, {4, 50.03, 10.01}},
                      {{10, {1, 2, 3, 4}, {{"highway", "primary"}}}}));
  std::string garbage = fixture(dir, "garbage.osm", "this is not XML\n");
  std::string text = fixture(dir, "notes.geojson", "hello\n");
  fs::create_directories(dir + "/full");
  write_file(dir + "/full/keep.txt", "mine");
  // Status 1 for what the data or the output directory makes impossible,
  // 2 for a bad command line.
  struct c {
    std::vector<std::string> args;
    std::string message;
    int status = 1;
  } cases[] = {
      {{dir + "/missing.osm", "-o", dir + "/x"}, "missing.osm: no such file"},
      {{garbage, "-o", dir + "/x"}, "garbage.osm: cannot be read as OpenStreetMap data"},
      {{text, "-o", dir + "/x"}, "notes.geojson: not a file that GDAL or libosmium reads"},
      {{footway, "-o", dir + "/x"}, "no roads of the kinds kept"},
      {{good, "-o", dir + "/full"}, "exists and is not empty; use --force"},
      {{good, "-o", dir + "/full", "--force"}, "holds no network"},
      {{good}, "no output directory", 2},
      {{good, "-o", dir + "/x", "--roads", "highways"}, "unknown road kind \"highways\"", 2},
      {{good, "-o", dir + "/x", "--bogus"}, "unknown option \"--bogus\"", 2},
      {{good, "-o", dir + "/x", "--crs", "EPSG:4326"}, "not a projected CRS"},
      {{good, "-o", dir + "/x", "--crs", "nonsense"}, "not a CRS that PROJ knows"},
      {{good, "-o", dir + "/x", "--time-percentage", "150"}, "--time-percentage needs a whole number", 2},
      {{bent, "-o", dir + "/x", "--max-nodes", "3"}, "cannot be fitted"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.message);
    auto r = import(tc.args);
    EXPECT_EQ(r.status, tc.status);
    EXPECT_NE(r.err.find(tc.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/x")) << "nothing is left behind";
  }
  EXPECT_EQ(read_file(dir + "/full/keep.txt"), "mine");
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    EXPECT_EQ(e.path().filename().string().find(".qvn-"), std::string::npos) << e.path();
  }
}

TEST(ImportOsm, ForceReplacesAnEarlierNetwork) {
  std::string dir = make_test_dir();
  std::string in = cross(dir);
  ASSERT_EQ(import({in, "-o", dir + "/net"}).status, 0);
  auto again = import({in, "-o", dir + "/net"});
  EXPECT_EQ(again.status, 1);
  auto forced = import({in, "-o", dir + "/net", "--force", "--roads", "primary"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read_network(dir + "/net", "net.qvl").links.size(), 1u);
}

TEST(ImportOsm, HelpDocumentsEveryOption) {
  auto r = import({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* o : {"--output",
                        "--name",
                        "--force",
                        "--help-file",
                        "--attribution",
                        "--roads",
                        "--speed",
                        "--bbox",
                        "--polygon",
                        "--tolerance",
                        "--max-tolerance",
                        "--min-component",
                        "--strongly-connected",
                        "--time-percentage",
                        "--max-nodes",
                        "--class-field",
                        "--name-field",
                        "--ref-field",
                        "--oneway-field",
                        "--junction-field",
                        "--speed-field",
                        "--class-map",
                        "--oneway-map",
                        "--default-kind",
                        "--source-crs",
                        "--crs",
                        "--places",
                        "--no-osm-places",
                        "--place-kinds",
                        "--place-name-field",
                        "--place-population-field",
                        "--place-kind-field",
                        "--all-places",
                        "--max-places",
                        "--border",
                        "--no-osm-border",
                        "--admin-level",
                        "--border-margin",
                        "--quiet",
                        "--no-progress",
                        "Examples:"})
    EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

TEST(ImportOsm, DebianExtractsImport) {
  std::string dir = make_test_dir();
  auto r = import({installed_path(installed_files::west_oakland), "-o", dir + "/oakland", "--roads", "all"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/oakland", "oakland.qvl");
  expect_valid(n);
  EXPECT_GT(n.links.size(), 20u);
  // The Karlsruhe extract holds boundaries and one place but no roads: it is
  // read whole and refused as an empty result with a clear message.
  auto k = import({installed_path(installed_files::karlsruhe), "-o", dir + "/karlsruhe", "--roads", "all"});
  EXPECT_EQ(k.status, 1);
  EXPECT_NE(k.err.find("no roads of the kinds kept"), std::string::npos) << k.err;
}

TEST(ImportOsm, StronglyConnectedDropsOneWayStubs) {
  // A two-way street with a one-way road leaving it (cut off at the data's
  // edge) and one arriving from outside: neither leads anywhere and back.
  std::string dir = make_test_dir();
  std::string in = fixture(
      dir, "stubs.osm",
      osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.01}, {3, 50.0, 10.02}, {4, 50.01, 10.01}, {5, 49.99, 10.01}},
              {{10, {1, 2, 3}, {{"highway", "primary"}, {"name", "Main"}}},
               {11, {2, 4}, {{"highway", "primary"}, {"oneway", "yes"}}},
               {12, {5, 2}, {{"highway", "primary"}, {"oneway", "yes"}}}}));
  ASSERT_EQ(import({in, "-o", dir + "/all"}).status, 0);
  EXPECT_EQ(read_network(dir + "/all", "all.qvl").nodes.size(), 5u);
  auto r = import({in, "-o", dir + "/strong", "--strongly-connected"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 links cut off"), std::string::npos) << r.out;
  auto n = read_network(dir + "/strong", "strong.qvl");
  expect_valid(n);
  EXPECT_EQ(n.nodes.size(), 3u);
  EXPECT_EQ(n.links.size(), 2u);
}

TEST(ImportOsm, ParallelLinksKept) {
  // Two streets of different names between the same two junctions.
  std::string dir = make_test_dir();
  std::string in = fixture(dir, "parallel.osm",
                           osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.01}, {3, 50.0, 10.02}},
                                   {{10, {1, 2}, {{"highway", "primary"}, {"name", "Old Road"}}},
                                    {11, {1, 2}, {{"highway", "secondary"}, {"name", "New Road"}}},
                                    {12, {2, 3}, {{"highway", "primary"}, {"name", "Old Road"}}}}));
  ASSERT_EQ(import({in, "-o", dir + "/net"}).status, 0);
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  ASSERT_EQ(n.links.size(), 3u);
  EXPECT_EQ(n.links[0].first, n.links[1].first);
  EXPECT_EQ(n.links[0].second, n.links[1].second);
  EXPECT_NE(n.links[0].kind(), n.links[1].kind());
}

TEST(ImportOsm, BorderFromCoastlinesAndBoundaries) {
  // Roads from 10.00 to 10.02 E at 50.00 N; a coastline at 50.004 N, a state
  // boundary (admin_level 4, a relation's member) at 10.012 E, a municipal
  // one (admin_level 8) at 10.008 E, and a country boundary tagged on its way at 10.016 E.
  std::string dir = make_test_dir();
  std::string in = fixture(
      dir, "border.osm",
      osm_xml({{1, 50.0, 10.00},
               {2, 50.0, 10.02},
               {3, 49.999, 10.01},
               {11, 50.004, 9.99},
               {12, 50.004, 10.03},
               {21, 49.99, 10.012},
               {22, 50.01, 10.012},
               {31, 49.99, 10.008},
               {32, 50.01, 10.008},
               {41, 49.99, 10.016},
               {42, 50.01, 10.016}},
              {{10, {1, 3, 2}, {{"highway", "primary"}}},
               {20, {11, 12}, {{"natural", "coastline"}}},
               {30, {21, 22}, {}},
               {40, {31, 32}, {}},
               {50, {41, 42}, {{"boundary", "administrative"}, {"admin_level", "2"}}}},
              "  <relation id=\"1\" version=\"1\">\n    <member type=\"way\" ref=\"30\" role=\"outer\"/>\n"
              "    <tag k=\"type\" v=\"boundary\"/>\n    <tag k=\"boundary\" v=\"administrative\"/>\n"
              "    <tag k=\"admin_level\" v=\"4\"/>\n  </relation>\n"
              "  <relation id=\"2\" version=\"1\">\n    <member type=\"way\" ref=\"40\" role=\"outer\"/>\n"
              "    <tag k=\"type\" v=\"boundary\"/>\n    <tag k=\"boundary\" v=\"administrative\"/>\n"
              "    <tag k=\"admin_level\" v=\"8\"/>\n  </relation>\n"));
  // Grid lines of the border: horizontal ones by y, vertical ones by x,
  // relative to the road's west end.
  auto lines = [](const network_files& n, std::vector<int>& horizontal, std::vector<int>& vertical) {
    std::set<int> h, v;
    for (const auto& b : n.border) {
      if (b.y1 == b.y2) h.insert(b.y1 - n.nodes[0].y);
      if (b.x1 == b.x2) v.insert(b.x1 - n.nodes[0].x);
    }
    horizontal.assign(h.begin(), h.end());
    vertical.assign(v.begin(), v.end());
  };
  std::vector<int> h, v;
  ASSERT_EQ(import({in, "-o", dir + "/a"}).status, 0);
  lines(read_network(dir + "/a", "a.qvl"), h, v);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NEAR(h[0], 4, 1);  // the coast, 445 m north
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 9, 1);   // the state boundary, 0.012 degree east
  EXPECT_NEAR(v[1], 11, 1);  // the country boundary, 0.016 degree east
  ASSERT_EQ(import({in, "-o", dir + "/b", "--admin-level", "8"}).status, 0);
  lines(read_network(dir + "/b", "b.qvl"), h, v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], 6, 1);  // the municipal boundary, 0.008 degree east
  ASSERT_EQ(import({in, "-o", dir + "/c", "--no-osm-border"}).status, 0);
  EXPECT_EQ(read_network(dir + "/c", "c.qvl").parameters[9], "*");
}

// A border file is taken whole, as the country outlines shipped with map
// editors are: closed ways and multipolygon relations with neither
// boundary nor coastline tags, numbered negatively. Roads from 10.00 to
// 10.02 E at 50.00 N; in the border file an outline (a closed way) from
// 10.004 to 10.008 E, a multipolygon whose outer ring is two untagged ways
// from 10.012 to 10.016 E, and an open line along 50.004 N.
TEST(ImportOsm, BorderFileOfMultipolygonsGivesABorder) {
  std::string dir = make_test_dir();
  std::string roads = fixture(dir, "roads.osm",
                              osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.02}, {3, 49.999, 10.01}},
                                      {{10, {1, 3, 2}, {{"highway", "primary"}}}}));
  std::string border =
      fixture(dir, "outlines.osm",
              osm_xml({{-1, 49.996, 10.004},
                       {-2, 49.996, 10.008},
                       {-3, 50.003, 10.008},
                       {-4, 50.003, 10.004},
                       {-11, 49.996, 10.012},
                       {-12, 49.996, 10.016},
                       {-13, 50.003, 10.016},
                       {-14, 50.003, 10.012},
                       {-21, 50.004, 9.99},
                       {-22, 50.004, 10.03}},
                      {{-10, {-1, -2, -3, -4, -1}, {{"name", "Outline"}, {"ISO3166-1", "XA"}}},
                       {-20, {-11, -12, -13}, {}},
                       {-30, {-13, -14, -11}, {}},
                       {-40, {-21, -22}, {}}},
                      "  <relation id=\"-1\" version=\"1\">\n"
                      "    <member type=\"way\" ref=\"-20\" role=\"outer\"/>\n"
                      "    <member type=\"way\" ref=\"-30\" role=\"outer\"/>\n"
                      "    <tag k=\"type\" v=\"multipolygon\"/>\n    <tag k=\"name\" v=\"Ring\"/>\n"
                      "  </relation>\n"));
  auto r = import({roads, "-o", dir + "/net", "--border", border, "--no-osm-border"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("no features"), std::string::npos) << r.out;
  EXPECT_EQ(summary_line(r.out, "border").find("border     0 segments"), std::string::npos) << r.out;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  std::set<int> vertical, horizontal;
  for (const auto& b : n.border) {
    if (b.x1 == b.x2) vertical.insert(b.x1 - n.nodes[0].x);
    if (b.y1 == b.y2) horizontal.insert(b.y1 - n.nodes[0].y);
  }
  // The outline's sides at 10.004 and 10.008 E, the ring's at 10.012 and 10.016 E.
  ASSERT_EQ(vertical.size(), 4u) << r.out;
  const int east[] = {3, 6, 9, 11};
  int i = 0;
  for (int x : vertical) EXPECT_NEAR(x, east[i++], 1);
  EXPECT_GE(horizontal.size(), 2u) << "the shapes' north and south sides and the line";
}

// A file from an editor, not yet uploaded, numbers its new objects
// negatively: its roads are read as those of any other file.
TEST(ImportOsm, NegativeIdsAreNodesLikeAnyOther) {
  std::string dir = make_test_dir();
  std::string positive = cross(dir);
  std::string negative = fixture(
      dir, "negative.osm",
      osm_xml(
          {{-1, 50.00, 9.99}, {-2, 49.99, 10.00}, {-3, 50.00, 10.00}, {-4, 50.01, 10.00}, {-5, 50.00, 10.01}},
          {{-10, {-1, -3, -5}, {{"highway", "primary"}, {"name", "Långgatan"}, {"ref", "E6"}}},
           {-11, {-2, -3, -4}, {{"highway", "secondary"}, {"name", "Åvägen"}}}}));
  ASSERT_EQ(import({positive, "-o", dir + "/positive", "--name", "net"}).status, 0);
  auto r = import({negative, "-o", dir + "/negative", "--name", "net"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("missing"), std::string::npos) << r.out;
  for (const char* file : {"LINKS", "NODES", "ROADTYPE", "PLACES", "net.qvl"})
    EXPECT_EQ(read_file(dir + "/negative/" + file), read_file(dir + "/positive/" + file)) << file;
}

// Files are sorted by id as a rule; one that is not (nodes in falling
// order, in one block as XML and in many as PBF) gives the same network.
// So do ids far apart (2^33 between neighbours, so that one block's ids
// span more than 32 bits), in order and not.
TEST(ImportOsm, NodesOutOfOrderGiveTheSameNetwork) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  grid(12, 4, 20000, nodes, ways);
  std::string sorted = fixture(dir, "sorted.osm", osm_xml(nodes, ways));
  auto spread = [](int64_t id) { return id * (int64_t{1} << 33) + 7; };
  std::vector<osm_node> far_nodes = nodes;
  std::vector<osm_way> far_ways = ways;
  for (osm_node& n : far_nodes) n.id = spread(n.id);
  for (osm_way& w : far_ways)
    for (int64_t& r : w.refs) r = spread(r);
  std::string far = fixture(dir, "far.osm", osm_xml(far_nodes, far_ways));
  std::reverse(nodes.begin(), nodes.end());
  std::reverse(far_nodes.begin(), far_nodes.end());
  std::string falling = fixture(dir, "falling.osm", osm_xml(nodes, ways));
  std::string far_falling = fixture(dir, "far_falling.osm", osm_xml(far_nodes, far_ways));
  auto cat = pbf_from_osm_xml(falling, dir + "/falling.osm.pbf");
  ASSERT_EQ(cat.status, 0) << cat.err;
  ASSERT_EQ(import({sorted, "-o", dir + "/sorted", "--name", "net"}).status, 0);
  for (const std::string& in : {falling, dir + "/falling.osm.pbf", far, far_falling}) {
    SCOPED_TRACE(in);
    std::string out = dir + "/" + fs::path(in).filename().string() + ".out";
    auto r = import({in, "-o", out, "--name", "net"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"LINKS", "NODES", "ROADTYPE", "PLACES", "BORDER", "net.qvl"})
      EXPECT_EQ(read_file(out + "/" + file), read_file(dir + "/sorted/" + file)) << file;
  }
}

// A PBF file of many blocks that is cut short, or has a block spoilt, is
// refused with the reason while blocks before it are still being read.
TEST(ImportOsm, BrokenPbfOfManyBlocksIsRefused) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  grid(12, 4, 40000, nodes, ways);
  std::string osm = fixture(dir, "grid.osm", osm_xml(nodes, ways));
  auto cat = pbf_from_osm_xml(osm, dir + "/grid.osm.pbf");
  ASSERT_EQ(cat.status, 0) << cat.err;
  auto info = run_program(installed_programs::osmium,
                          {"fileinfo", "-e", "-g", "data.buffers.count", dir + "/grid.osm.pbf"});
  ASSERT_GT(std::atoi(info.out.c_str()), 4) << "the PBF file should hold several blocks";
  const std::string pbf = read_file(dir + "/grid.osm.pbf");
  std::string spoilt = pbf;
  for (size_t i = pbf.size() / 2; i < pbf.size() / 2 + 64; ++i)
    spoilt[i] = static_cast<char>(spoilt[i] ^ 0x5a);
  write_file(dir + "/short.osm.pbf", pbf.substr(0, pbf.size() * 2 / 3));
  write_file(dir + "/spoilt.osm.pbf", spoilt);
  for (const char* name : {"short.osm.pbf", "spoilt.osm.pbf"}) {
    SCOPED_TRACE(name);
    auto r = import({dir + "/" + name, "-o", dir + "/x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(name) + ": cannot be read as OpenStreetMap data"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir + "/x"));
  }
}

TEST(ImportOsm, EveryOsmFormatGivesTheSameNetwork) {
  std::string dir = make_test_dir();
  std::string osm = cross(dir);
  ASSERT_EQ(run_program(installed_programs::gzip, {"-k", osm}).status, 0);
  ASSERT_EQ(run_program(installed_programs::bzip2, {"-k", osm}).status, 0);
  auto cat = pbf_from_osm_xml(osm, dir + "/cross.osm.pbf");
  ASSERT_EQ(cat.status, 0) << cat.err;
  ASSERT_EQ(import({osm, "-o", dir + "/xml", "--name", "net"}).status, 0);
  for (const char* ext : {".osm.gz", ".osm.bz2", ".osm.pbf"}) {
    SCOPED_TRACE(ext);
    std::string out = dir + "/" + std::string(ext).substr(5);
    auto r = import({dir + "/cross" + ext, "-o", out, "--name", "net"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"LINKS", "NODES", "ROADTYPE", "PLACES", "net.qvl"})
      EXPECT_EQ(read_file(out + "/" + file), read_file(dir + "/xml/" + file)) << file;
  }
}

// A PBF file of many blocks, read with libosmium's thread pool and the
// boundary relations read beside the nodes, gives the same files as the XML
// it was made from (read in one thread) and as a pool of one thread.
TEST(ImportOsm, PbfOfManyBlocksReadInParallelGivesTheSameFiles) {
  std::string dir = make_test_dir();
  // 30 x 30 streets 250 m apart with a shape node every 50 m, 20 000
  // untagged nodes that no way uses (the blocks the pool decodes), a place,
  // a coastline and a boundary that a relation names.
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  const int streets = 30, shape = 5, fine = (streets - 1) * shape + 1;
  auto id = [&](int r, int c) { return static_cast<int64_t>(1 + r * fine + c); };
  for (int r = 0; r < fine; ++r)
    for (int c = 0; c < fine; ++c)
      if (r % shape == 0 || c % shape == 0)
        nodes.push_back({id(r, c), 50.0 + r * 0.00045, 10.0 + c * 0.0007});
  int64_t next = id(fine, fine);
  for (int i = 0; i < 20000; ++i)
    nodes.push_back({next++, 50.001 + (i % 200) * 0.0003, 10.001 + (i / 200) * 0.0004});
  nodes.push_back({next++, 50.03, 10.05, {{"place", "town"}, {"name", "Blockby"}, {"population", "5000"}}});
  const int64_t coast = next, boundary = next + 2;
  nodes.push_back({next++, 50.03, 10.03});  // symmetric about the projection's meridian
  nodes.push_back({next++, 50.03, 10.07});
  nodes.push_back({next++, 49.99, 10.05});
  nodes.push_back({next++, 50.08, 10.05});
  const char* kinds[] = {"primary", "secondary", "tertiary", "residential", "service"};
  int64_t way = 1;
  for (int across = 0; across < 2; ++across)
    for (int s = 0; s < streets; ++s) {
      osm_way w{way++, {}, {{"highway", kinds[s % 5]}, {"name", "Gata " + std::to_string(across * 100 + s)}}};
      if (s % 7 == 3) w.tags["oneway"] = "yes";
      for (int k = 0; k < fine; ++k) w.refs.push_back(across ? id(k, s * shape) : id(s * shape, k));
      ways.push_back(w);
    }
  ways.push_back({way++, {coast, coast + 1}, {{"natural", "coastline"}}});
  const int64_t boundary_way = way++;
  ways.push_back({boundary_way, {boundary, boundary + 1}, {}});
  std::string osm = fixture(
      dir, "blocks.osm",
      osm_xml(nodes, ways,
              "  <relation id=\"1\" version=\"1\">\n    <member type=\"way\" ref=\"" +
                  std::to_string(boundary_way) +
                  "\" role=\"outer\"/>\n    <tag k=\"type\" v=\"boundary\"/>\n"
                  "    <tag k=\"boundary\" v=\"administrative\"/>\n    <tag k=\"admin_level\" v=\"4\"/>\n"
                  "  </relation>\n"));
  auto cat = pbf_from_osm_xml(osm, dir + "/blocks.osm.pbf");
  ASSERT_EQ(cat.status, 0) << cat.err;
  auto info = run_program(installed_programs::osmium,
                          {"fileinfo", "-e", "-g", "data.buffers.count", dir + "/blocks.osm.pbf"});
  ASSERT_GT(std::atoi(info.out.c_str()), 2) << "the PBF file should hold several blocks";

  auto files_of = [](const std::string& out) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(out))
      files[e.path().filename().string()] = read_file(e.path().string());
    return files;
  };
  auto r = import({osm, "-o", dir + "/xml", "--name", "net"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto expected = files_of(dir + "/xml");
  auto n = read_network(dir + "/xml", "net.qvl");
  EXPECT_GT(n.nodes.size(), 300u);
  // The coastline runs east-west, the relation's boundary north-south.
  bool coastline = false, boundary_line = false;
  for (const auto& b : n.border) coastline |= b.y1 == b.y2, boundary_line |= b.x1 == b.x2;
  EXPECT_TRUE(coastline);
  EXPECT_TRUE(boundary_line);
  EXPECT_FALSE(n.place_list.empty());
  std::map<std::string, std::string> first_pbf;
  for (const char* threads : {"", "1"}) {
    SCOPED_TRACE(std::string("pool threads: ") + (*threads ? threads : "default"));
    std::string out = dir + "/pbf" + threads;
    auto p = run_program(QUORVEL_IMPORT_BIN,
                         {dir + "/blocks.osm.pbf", "-o", out, "--name", "net", "--no-progress"}, ".",
                         {std::string("OSMIUM_POOL_THREADS=") + threads});
    ASSERT_EQ(p.status, 0) << p.err;
    const auto got = files_of(out);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      ASSERT_TRUE(got.count(name)) << name;
      // The sidecar and the help file's page about the network name the
      // source file: they are compared between the PBF runs.
      if (name != "net.geo.json" && name != "hlpidx.dat") {
        EXPECT_EQ(got.at(name), bytes) << name;
      }
    }
    if (first_pbf.empty()) {
      first_pbf = got;
    } else {
      EXPECT_EQ(got, first_pbf);
    }
  }
}

// Vertices are projected in blocks on several threads; a road outside a
// named projection is still the first such vertex of the data, named with
// its place, and nothing is written.
TEST(ImportOsm, FirstRoadOutsideTheProjectionIsNamed) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  std::vector<int64_t> refs;
  // One road of 70 000 nodes north from Paris, two of them at the South
  // Pole's side of Lambert-93, in different blocks.
  for (int64_t i = 1; i <= 70000; ++i) {
    nodes.push_back({i, 48.85 + i * 0.00001, 2.35});
    refs.push_back(i);
  }
  nodes[40000].lat = -89.9, nodes[40000].lon = 100.0;
  nodes[60000].lat = -89.8, nodes[60000].lon = 120.0;
  std::string in = fixture(dir, "far.osm", osm_xml(nodes, {{1, refs, {{"highway", "primary"}}}}));
  auto r = import({in, "-o", dir + "/net", "--crs", "EPSG:2154"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a road at 100.000000, -89.900000 lies outside the projection EPSG:2154"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir + "/net"));
}
