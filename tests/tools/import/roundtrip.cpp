// What the importer writes, judged by the planner itself: its loader reads
// the directory in this process and its search follows the one-way roads;
// on the sample network a headless planner draws the map and a known route
// has the length measured along the source geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "import_support.h"
#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/dos.h"
#include "route/route.h"
#include "sample.h"
#include "screen_text.h"
#include "state/command.h"
#include "state/parameters.h"
#include "state/screen.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

// Loads an imported directory as the start-up does; returns the fatal
// message, "" when it loaded.
std::string load_imported(const std::string& dir, const std::string& qvl) {
  unload_test_network();
  return fatal_message_of([&] { load_network_from(fs::absolute(fs::path(dir) / qvl).string()); });
}

void search_from(uint16_t node, int32_t time_weight = 0) {
  time_percentage = time_weight;
  distance_percentage = 100 - time_weight;
  menu_choice = 0;
  search_start = node;
  shortest_path_search();
}
bool reached(uint16_t node) { return pointer_kortste[node - 1].status == STATUS_SETTLED; }

class Roundtrip : public ::testing::Test {
 protected:
  void TearDown() override { unload_test_network(); }
};

}  // namespace

TEST_F(Roundtrip, OneWayRoadsAsTheSearchFollowsThem) {
  // Node 1 is the west end, node 2 the east end, whichever way the way is drawn.
  std::string dir = make_test_dir();
  struct c {
    const char* what;
    bool drawn_west_to_east;
    std::map<std::string, std::string> tags;
    bool east_from_west, west_from_east;
  } cases[] = {
      {"two-way", true, {{"highway", "primary"}}, true, true},
      {"forward, drawn west to east", true, {{"highway", "primary"}, {"oneway", "yes"}}, true, false},
      {"forward, drawn east to west", false, {{"highway", "primary"}, {"oneway", "yes"}}, false, true},
      {"backward, drawn west to east", true, {{"highway", "primary"}, {"oneway", "-1"}}, false, true},
      {"backward, drawn east to west", false, {{"highway", "primary"}, {"oneway", "-1"}}, true, false},
      {"motorway", false, {{"highway", "motorway"}}, false, true},
  };
  int i = 0;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    std::vector<int64_t> refs =
        tc.drawn_west_to_east ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{2, 1};
    std::string in = fixture(dir, "w" + std::to_string(i) + ".osm",
                             osm_xml({{1, 50.0, 10.00}, {2, 50.0, 10.01}}, {{10, refs, tc.tags}}));
    std::string out = dir + "/n" + std::to_string(i++);
    ASSERT_EQ(import({in, "-o", out, "--name", "net"}).status, 0);
    ASSERT_EQ(load_imported(out, "net.qvl"), "");
    ASSERT_EQ(node_count, 2);
    search_from(1);
    EXPECT_EQ(reached(2), tc.east_from_west);
    search_from(2);
    EXPECT_EQ(reached(1), tc.west_from_east);
  }
}

TEST_F(Roundtrip, RoundaboutIsDrivenOneWayRound) {
  // A ring of four nodes drawn anticlockwise (north, west, south, east, north)
  // about 700 m apart: from the west, south is one step, north three.
  std::string dir = make_test_dir();
  std::string in = fixture(
      dir, "ring.osm",
      osm_xml(
          {{1, 50.0045, 10.0}, {2, 50.0, 9.993}, {3, 49.9955, 10.0}, {4, 50.0, 10.007}},
          {{10, {1, 2, 3, 4, 1}, {{"highway", "primary"}, {"junction", "roundabout"}, {"name", "Ringen"}}}}));
  ASSERT_EQ(import({in, "-o", dir + "/net"}).status, 0);
  ASSERT_EQ(load_imported(dir + "/net", "net.qvl"), "");
  ASSERT_EQ(node_count, 4);
  // Ascending x: west 1, then south 2 and north 3 (same x), east 4.
  EXPECT_LT(pointer_coord[1].y, pointer_coord[2].y);
  search_from(1);
  uint16_t step = pointer_kortste[1].distance;  // west to south
  EXPECT_NEAR(step * distance_factor * 10.0, 707, 30);
  EXPECT_NEAR(pointer_kortste[3].distance, 2 * step, 2);  // east
  EXPECT_NEAR(pointer_kortste[2].distance, 3 * step, 3);  // north, the long way round
  search_from(3);
  EXPECT_NEAR(pointer_kortste[0].distance, step, 1);  // north to west directly
}

namespace {

// Network coordinates of a point, from the sidecar's transverse Mercator
// projection (second-order series; a few metres off at the sample's edges).
void to_network(const nlohmann::json& geo, double lon, double lat, double& x, double& y) {
  double lon0 = geo["projection"]["centre_lon_lat"][0], lat0 = geo["projection"]["centre_lon_lat"][1];
  double ox = geo["coordinates"]["offset_m"][0], oy = geo["coordinates"]["offset_m"][1];
  const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f), d = M_PI / 180;
  double phi = lat * d, dl = (lon - lon0) * d, pm = (lat + lat0) / 2 * d;
  double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  double m = a * (1 - e2) / std::pow(1 - e2 * std::sin(pm) * std::sin(pm), 1.5);
  double east = n * std::cos(phi) * dl;
  double north = m * (lat - lat0) * d + n * std::sin(phi) * std::cos(phi) * dl * dl / 2;
  x = (east - ox) / 100, y = (north - oy) / 100;
}

uint16_t nearest_node(double x, double y) {
  uint16_t best = 1;
  double best_d = 1e18;
  for (uint16_t i = 1; i <= node_count; ++i) {
    double dx = pointer_coord[i - 1].x - x, dy = pointer_coord[i - 1].y - y, dd = dx * dx + dy * dy;
    if (dd < best_d) best_d = dd, best = i;
  }
  return best;
}

}  // namespace

TEST_F(Roundtrip, SampleLoadsWithBorderAndPlaces) {
  NEED_SAMPLE();
  ASSERT_EQ(load_imported(s.dir, "gothenburg.qvl"), "");
  EXPECT_GT(node_count, 500);
  EXPECT_GT(link_count, 800);
  EXPECT_GT(border_count, 0u);
  EXPECT_GE(place_count, 2);
  EXPECT_EQ(std::string(pointer_plaats[1].name + 6, 8), "G\xF6teborg");
  auto n = read_network(s.dir, "gothenburg.qvl");
  expect_valid(n);
  auto bw = read_network(s.dir, "gothenburgBW.QVL");
  EXPECT_EQ(bw.links.size(), n.links.size());
}

TEST_F(Roundtrip, SampleKnownRoutesMatchTheSourceGeometry) {
  NEED_SAMPLE();
  ASSERT_EQ(load_imported(s.dir, "gothenburg.qvl"), "");
  auto geo = nlohmann::json::parse(read_file(s.dir + "/gothenburg.geo.json"));
  std::string roads = s.modules + "/geojson-path-finder/test/large-network.json";
  struct c {
    const char* what;
    double lon1, lat1, lon2, lat2;
  } routes[] = {
      // geojson-path-finder's own test route on this file.
      {"the package's test route", 11.9954516, 57.7125743, 11.9608099, 57.6808616},
      {"north-east to south-west", 12.04, 57.745, 11.93, 57.665},
      {"west to south-east", 11.88, 57.72, 12.05, 57.68},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.what);
    auto ref = run_program("/usr/bin/env", {"node", QUORVEL_SOURCE_DIR "/tests/tools/import/known_route.js",
                                            s.modules, roads, std::to_string(r.lon1), std::to_string(r.lat1),
                                            std::to_string(r.lon2), std::to_string(r.lat2)});
    ASSERT_EQ(ref.status, 0) << ref.err;
    auto j = nlohmann::json::parse(ref.out);
    double x1, y1, x2, y2;
    to_network(geo, j["from"][0], j["from"][1], x1, y1);
    to_network(geo, j["to"][0], j["to"][1], x2, y2);
    uint16_t a = nearest_node(x1, y1), b = nearest_node(x2, y2);
    search_from(a, 0);  // shortest routes
    ASSERT_TRUE(reached(b));
    double metres = pointer_kortste[b - 1].distance * distance_factor * 10.0;
    double expected = j["metres"];
    EXPECT_NEAR(metres, expected, expected * 0.02) << "nodes " << a << " and " << b;
  }
}

TEST_F(Roundtrip, HeadlessPlannerDrawsTheSample) {
  NEED_SAMPLE();
  std::string dir = make_test_dir();
  std::string script = fixture(dir, "script.txt", "wait 5\nclick left\nwait 30\nsnap " + dir + "/map.png\n");
  auto run = run_program(QUORVEL_BIN, {"--headless", "--script", script}, s.dir);
  EXPECT_EQ(run.status, 3) << run.err;  // the script ends, as it should
  indexed_png png;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/map.png", &png, &error)) << error;
  auto n = read_network(s.dir, "gothenburg.qvl");
  // Motorways, tertiary roads, the border and the place names all show.
  std::map<int, int> count;
  for (int y = 20; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) ++count[png.at(x, y)];
  for (int entry : {1, 9, 21, 33}) EXPECT_GT(count[n.colour[entry]], 30) << "SPEED/COLOR entry " << entry;
  EXPECT_GT(count[n.colour[17]], png.width * png.height / 2) << "mostly background";
}

// Every node of the sample lies on a cell of its own, so that pointing can
// pick any of them.
TEST_F(Roundtrip, SampleNodesNeverSharePositions) {
  NEED_SAMPLE();
  auto n = read_network(s.dir, "gothenburg.qvl");
  std::set<std::pair<int, int>> cells;
  for (size_t i = 0; i < n.nodes.size(); ++i)
    EXPECT_TRUE(cells.insert({n.nodes[i].x, n.nodes[i].y}).second) << "node " << i + 1;
  auto geo = nlohmann::json::parse(n.sidecar);
  EXPECT_GT(geo["positions"]["moved_nodes"].get<int>(), 0);
  EXPECT_EQ(geo["coordinates"]["coordinate_factor"], 100);  // a city: metres
}

// The README's Block example, 116-117, done by pointing in the planner as
// a user does it: Block, the pointer on node 116 (the number line names
// it), a click, the pointer on node 117, a click; the link is drawn in the
// blocked colour.
TEST_F(Roundtrip, SampleBlockExampleByPointing) {
  NEED_SAMPLE();
  const uint16_t a = 116, b = 117;
  int16_t ax, ay, bx, by;
  {
    ASSERT_EQ(load_imported(s.dir, "gothenburg.qvl"), "");
    bool joined = false;
    for (uint32_t i = 0; i < link_count; ++i)
      joined |= pointer_segment[i].first_node == b && pointer_segment[i].second_node == a;
    ASSERT_TRUE(joined) << "a link joins 116 and 117";
    // The first view, as start-up and Clear make it on the 640 x 480 screen.
    vga_bar_geometry();
    video_config.x_pixels = 640;
    video_config.y_pixels = 480;
    map_y_max += (map_y_max - map_y_min) * cell_height / 480;
    view_x_min = map_x_min, view_x_max = map_x_max, view_y_min = map_y_min, view_y_max = map_y_max;
    menu_choice = 0;
    fit_view();
    // A user moves the pointer until the number line names the node: the
    // pixel near the node whose world point is the node's own cell.
    auto pixel_of = [](uint16_t node, int16_t* px, int16_t* py) {
      int16_t sx, sy;
      world_to_screen(pointer_coord[node - 1].x, pointer_coord[node - 1].y, &sx, &sy);
      for (int r = 0; r <= 8; ++r)
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            int32_t wx, wy;
            screen_to_world(static_cast<int16_t>(sx + dx), static_cast<int16_t>(sy + dy), &wx, &wy);
            if (wx == pointer_coord[node - 1].x && wy == pointer_coord[node - 1].y) {
              *px = static_cast<int16_t>(sx + dx), *py = static_cast<int16_t>(sy + dy);
              return true;
            }
          }
      return false;
    };
    ASSERT_TRUE(pixel_of(a, &ax, &ay));
    ASSERT_TRUE(pixel_of(b, &bx, &by));
    // Pointing there picks it: no other node shares its cell.
    screen_to_world(ax, ay, &pointer_world_x, &pointer_world_y);
    find_nearest_node();
    EXPECT_EQ(picked_node, a);
  }
  auto at = [](int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 5\n"; };
  std::string dir = make_test_dir() + "/block";  // beside the sample
  fs::create_directories(dir);
  std::string script = "press right\nwait 1\nrelease right\nwait 5\n";                   // the title's wait
  script += "move " + std::to_string(56 * 4 + 28) + " 8\nwait 3\nclick left\nwait 5\n";  // Block
  script += at(ax, ay) + "snap " + dir + "/pick.png\nclick left\nwait 5\n" + at(bx, by) +
            "click left\nwait 10\nsnap " + dir + "/blocked.png\n";
  fixture(dir, "block.txt", script);
  auto run =
      run_program(QUORVEL_BIN, {"--headless", "--script", dir + "/block.txt", "gothenburg.qvl"}, s.dir);
  EXPECT_EQ(run.status, 3) << run.err;  // the script ends
  indexed_png pick, blocked;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/pick.png", &pick, &error)) << error;
  EXPECT_EQ(screen_text(pick, 1, 28, 7), "v   116");
  ASSERT_TRUE(read_indexed_png(dir + "/blocked.png", &blocked, &error)) << error;
  auto n = read_network(s.dir, "gothenburg.qvl");
  int red = 0, steps = 20;
  for (int k = 3; k < steps - 3; ++k) {
    int x = ax + (bx - ax) * k / steps, y = ay + (by - ay) * k / steps;
    bool near = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) near |= blocked.at(x + dx, y + dy) == n.colour[22];
    red += near;
  }
  EXPECT_GE(red, steps - 8) << "the link between 116 and 117 in the blocked colour";
}
