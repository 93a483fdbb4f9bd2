// What the importer writes, judged by the planner itself: its loader reads
// the directory in this process and its search follows the one-way roads;
// on the sample network a headless planner draws the map and a known route
// has the length measured along the source geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "../../../bench/gothenburg_osm.h"
#include "import_support.h"
#include "in_process.h"
#include "installed.h"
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

// The links' lines of an imported directory in longitude and latitude, or
// (`projected`) in the network's projected metres.
std::vector<std::vector<std::pair<double, double>>> lines_lon_lat(const std::string& dir,
                                                                  const std::string& name,
                                                                  bool projected = false) {
  std::vector<std::string> args = {"-f",        "GeoJSON",     "-t_srs",
                                   "EPSG:4326", "/vsistdout/", dir + "/" + name + ".lines.fgb"};
  if (projected) args.erase(args.begin() + 2, args.begin() + 4);
  auto dump = run_program(installed_programs::ogr2ogr, args);
  EXPECT_EQ(dump.status, 0) << dump.err;
  std::vector<std::vector<std::pair<double, double>>> lines;
  const auto all = nlohmann::json::parse(dump.out);
  for (const auto& f : all["features"]) {
    lines.emplace_back();
    for (const auto& c : f["geometry"]["coordinates"]) lines.back().push_back({c[0], c[1]});
  }
  return lines;
}

// The node at a junction of the roads, by its true place: a link's line
// starts at its first node's place and ends at its second's, and where
// nodes were merged into one it runs on from the junction's place to
// theirs (at most 71 m), so the junction lies at a line's end or on its
// first or last piece near the end. 0 when no node lies within 5 m.
uint16_t node_at(const std::vector<std::vector<std::pair<double, double>>>& lines, double lon, double lat) {
  const double kx = 111320.0 * std::cos(lat * M_PI / 180), ky = 110574.0;
  // The distance from the piece a-b, and how far along it from a.
  auto to_piece = [&](std::pair<double, double> a, std::pair<double, double> b, double& along) {
    const double ax = (a.first - lon) * kx, ay = (a.second - lat) * ky;
    const double dx = (b.first - a.first) * kx, dy = (b.second - a.second) * ky, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(-(ax * dx + ay * dy) / l2, 0.0, 1.0) : 0;
    along = t * std::sqrt(l2);
    return std::hypot(ax + t * dx, ay + t * dy);
  };
  double best = 5;
  uint16_t node = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.size() < 2) continue;
    double along_first, along_second;
    const double first = to_piece(l[0], l[1], along_first);
    const double second = to_piece(l[l.size() - 1], l[l.size() - 2], along_second);
    if (first < best && along_first <= 75) best = first, node = pointer_segment[i].first_node;
    if (second < best && along_second <= 75) best = second, node = pointer_segment[i].second_node;
  }
  return node;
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
  const auto lines = lines_lon_lat(s.dir, "gothenburg");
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
    auto ref = run_program(
        installed_programs::node,
        {QUORVEL_SOURCE_DIR "/tests/tools/import/known_route.js", s.modules, roads, std::to_string(r.lon1),
         std::to_string(r.lat1), std::to_string(r.lon2), std::to_string(r.lat2)});
    ASSERT_EQ(ref.status, 0) << ref.err;
    auto j = nlohmann::json::parse(ref.out);
    // From the first point of the path that is a node to the last (a
    // junction of the roads given up, or cut off, is none).
    const auto& path = j["path"];
    size_t first = 0, last = path.size() - 1;
    while (first < last && !node_at(lines, path[first][0], path[first][1])) ++first;
    while (last > first && !node_at(lines, path[last][0], path[last][1])) --last;
    const uint16_t a = node_at(lines, path[first][0], path[first][1]);
    const uint16_t b = node_at(lines, path[last][0], path[last][1]);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    search_from(a, 0);  // shortest routes
    ASSERT_TRUE(reached(b));
    double metres = pointer_kortste[b - 1].distance * distance_factor * 10.0;
    const double expected = path[last][2].get<double>() - path[first][2].get<double>();
    ASSERT_GT(expected, j["metres"].get<double>() * 0.8);
    // Within 1 %: these routes of 7 to 11 km pass a few dozen merged
    // junctions, each of which gives the ways through it within its
    // largest difference (see SampleRouteDistancesMatchTheSourceGeometry),
    // and those differences mostly even out; they are off by 0.4 %, 0.3 %
    // and 0.1 %.
    EXPECT_NEAR(metres, expected, expected * 0.01) << "nodes " << a << " and " << b;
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

// Every short link of the sample is drawn the way its road runs: at most 5
// of those between 30 and 200 m from end to end run against it between
// their nodes' cells (a zigzag: a node pushed past its neighbour).
TEST_F(Roundtrip, SampleLinksAreDrawnTheWayTheirRoadsRun) {
  NEED_SAMPLE();
  auto n = read_network(s.dir, "gothenburg.qvl");
  const auto lines = lines_lon_lat(s.dir, "gothenburg", true);
  ASSERT_EQ(lines.size(), n.links.size());
  int zigzags = 0, short_links = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.size() < 2) continue;
    double length = 0;
    for (size_t k = 1; k < l.size(); ++k)
      length += std::hypot(l[k].first - l[k - 1].first, l[k].second - l[k - 1].second);
    const double tx = l.back().first - l.front().first, ty = l.back().second - l.front().second;
    if (length > 200 || std::hypot(tx, ty) < 30) continue;
    // The line runs from the link's first node to its second.
    const file_node &a = n.nodes[n.links[i].first - 1], &b = n.nodes[n.links[i].second - 1];
    ++short_links;
    zigzags += (b.x - a.x) * tx + (b.y - a.y) * ty < 0;
  }
  EXPECT_GT(short_links, 100);
  EXPECT_LE(zigzags, 5) << "of " << short_links;
}

// The README's Block example, 340-341, done by pointing in the planner as
// a user does it: Block, the pointer on node 340 (the number line names
// it), a click, the pointer on node 341, a click; the link is drawn in the
// blocked colour.
TEST_F(Roundtrip, SampleBlockExampleByPointing) {
  NEED_SAMPLE();
  const uint16_t a = 340, b = 341;
  int16_t ax, ay, bx, by;
  {
    ASSERT_EQ(load_imported(s.dir, "gothenburg.qvl"), "");
    bool joined = false;
    for (uint32_t i = 0; i < link_count; ++i)
      joined |= pointer_segment[i].first_node == b && pointer_segment[i].second_node == a;
    ASSERT_TRUE(joined) << "a link joins 340 and 341";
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
  EXPECT_EQ(screen_text(pick, 1, 28, 7), "v   340");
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
  EXPECT_GE(red, steps - 8) << "the link between 340 and 341 in the blocked colour";
}

// Route distances in the network against the shortest paths over the
// source geometry, between the junctions nearest a grid of points over
// the sample: every pair of their nodes both ways.
//
// What is measured: the reference is the shortest path over the roads the
// network keeps (the sample keeps every main road), measured on the
// ellipsoid as the importer measures. A node that is a merged junction
// stands for all the places merged into it, and a route from or to it may
// begin or end at any of them, as a user who picks the junction on the map
// expects: the reference is then the range from the shortest to the
// longest of the paths between those places, and a distance within the
// range is no error. Routes through merged junctions are held to the
// paths through them. Routes under a kilometre are left out: there the
// distance unit of 10 m alone is a share of more than 1 %.
TEST_F(Roundtrip, SampleRouteDistancesMatchTheSourceGeometry) {
  NEED_SAMPLE();
  ASSERT_EQ(load_imported(s.dir, "gothenburg.qvl"), "");
  const std::string dir = make_test_dir();
  std::string points;
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 12; ++k)
      points += std::to_string(11.88 + 0.016 * i) + "," + std::to_string(57.645 + 0.01 * k) + "\n";
  const std::string roads = s.modules + "/geojson-path-finder/test/large-network.json";
  auto reference = [&](const std::string& mode, const std::string& input) {
    const std::string in = fixture(dir, mode + ".txt", input);
    // The input on standard input: the shell's $0 is its file.
    auto ref =
        run_program(installed_programs::sh,
                    {"-c", "exec \"$@\" " + mode + " <\"$0\"", in, installed_path(installed_programs::node),
                     QUORVEL_SOURCE_DIR "/tests/tools/import/known_route.js", s.modules, roads});
    EXPECT_EQ(ref.status, 0) << ref.err;
    return ref.status == 0 ? nlohmann::json::parse(ref.out) : nlohmann::json();
  };
  const auto j = reference("pairs", points);
  ASSERT_TRUE(j.contains("junctions"));
  const auto lines = lines_lon_lat(s.dir, "gothenburg");
  std::vector<uint16_t> node;
  for (const auto& p : j["junctions"]) {
    const uint16_t n = node_at(lines, p[0], p[1]);
    if (n && std::find(node.begin(), node.end(), n) == node.end()) node.push_back(n);
  }
  // The places of every node: the junctions of the roads at it, or where
  // nodes were merged, those at its lines' first pieces (node_at).
  const uint16_t no_node = 0;
  std::map<uint16_t, std::vector<std::pair<double, double>>> at_node;
  for (const auto& p : j["all"]) {
    const uint16_t n = node_at(lines, p[0], p[1]);
    if (n != no_node) at_node[n].push_back({p[0], p[1]});
  }
  std::string groups;
  for (uint16_t n : node) {
    // A node that was not merged lies at one of them: that one alone.
    std::vector<std::pair<double, double>> places = at_node[n];
    for (uint16_t i = 0; i < link_count; ++i) {
      if (pointer_segment[i].first_node != n && pointer_segment[i].second_node != n) continue;
      const auto end = pointer_segment[i].first_node == n ? lines[i].front() : lines[i].back();
      for (const auto& p : at_node[n])
        if (std::hypot((p.first - end.first) * 60000, (p.second - end.second) * 111000) < 1) places = {p};
      break;
    }
    std::string line;
    for (const auto& p : places) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.9f,%.9f", p.first, p.second);
      line += (line.empty() ? "" : " ") + std::string(buf);
    }
    groups += line + "\n";
  }
  const auto range = reference("groups", groups);
  ASSERT_TRUE(range.contains("metres"));
  int pairs = 0, shorter = 0;
  double worst = 0, sum = 0;
  std::string worst_pair;
  for (size_t a = 0; a < node.size(); ++a) {
    search_from(node[a], 0);
    for (size_t b = 0; b < node.size(); ++b) {
      const auto& r = range["metres"][a][b];
      if (a == b || r.is_null() || r[0].get<double>() < 1000) continue;
      const double least = r[0], most = r[1];
      EXPECT_TRUE(reached(node[b])) << "nodes " << node[a] << " and " << node[b];
      if (!reached(node[b])) continue;
      const double metres = pointer_kortste[node[b] - 1].distance * distance_factor * 10.0;
      const double e = metres < least ? 1 - metres / least : metres > most ? metres / most - 1 : 0;
      ++pairs, sum += e, shorter += metres < least;
      if (e > worst)
        worst = e, worst_pair = std::to_string(node[a]) + " to " + std::to_string(node[b]) + ": " +
                                std::to_string(metres) + " m for " + std::to_string(least) + " to " +
                                std::to_string(most) + " m";
    }
  }
  ASSERT_GT(pairs, 4000);
  const std::string figures = std::to_string(pairs) + " pairs, mean " + std::to_string(sum / pairs) +
                              ", worst " + std::to_string(worst) + " (" + worst_pair + "), " +
                              std::to_string(shorter) + " shorter";
  std::printf("%s\n", figures.c_str());
  // Measured: mean 0.33 %, worst 4.0 %, of which the format's 10 m unit
  // (the links' lengths rounded to it) makes at most 0.3 %. The rest comes
  // from the merged junctions: one node gives every way through it the sum
  // of two lengths, one for the link in and one for the link out, and no
  // such sums give every way its own length (a roundabout 60 m across,
  // merged, has ways from 0 to 155 m between its arms; the best sums are
  // within 59 m of every one; an interchange merged into one node, with a
  // way through of 150 m, more). So the worst is bounded here, not by 1 %;
  // the mean is held within 0.4 %.
  EXPECT_LT(sum / pairs, 0.004) << figures;
  EXPECT_LT(worst, 0.045) << figures;
}

namespace {

// A dual carriageway crossed by a road: the carriageways one-way, about
// 21 m apart, 2.2 km from south to north; the road across both ways, 1.4 km
// from west to east, meeting them at latitude 50. Nodes 1-3 the northbound
// carriageway (south end, crossing, north end), 4-6 the southbound one, 7
// and 8 the road's west and east ends.
std::string dual_carriageway(const std::string& dir) {
  const double w = 10.0, e = 10.0003;  // the two carriageways
  return fixture(dir, "dual.osm",
                 osm_xml({{1, 49.99, w},
                          {2, 50.0, w},
                          {3, 50.01, w},
                          {4, 50.01, e},
                          {5, 50.0, e},
                          {6, 49.99, e},
                          {7, 50.0, 9.99},
                          {8, 50.0, 10.01}},
                         {{10, {1, 2, 3}, {{"highway", "primary"}, {"oneway", "yes"}, {"name", "Norra"}}},
                          {11, {4, 5, 6}, {{"highway", "primary"}, {"oneway", "yes"}, {"name", "Norra"}}},
                          {12, {7, 2, 5, 8}, {{"highway", "secondary"}, {"name", "Tvärgatan"}}}}));
}

// Metres of the shortest route between two nodes of the network loaded.
double route_metres(uint16_t from, uint16_t to) {
  search_from(from, 0);
  EXPECT_TRUE(reached(to)) << from << " to " << to;
  return pointer_kortste[to - 1].distance * distance_factor * 10.0;
}

// The shortest route from a node within 2 cells of one point of the grid
// to a node within 2 cells of another (the carriageways' ends lie side by
// side; one of them leads the way asked). -1 when there is none.
double shortest_between(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto near = [](uint16_t i, int32_t x, int32_t y) {
    return std::abs(pointer_coord[i - 1].x - x) <= 2 && std::abs(pointer_coord[i - 1].y - y) <= 2;
  };
  double best = -1;
  for (uint16_t a = 1; a <= node_count; ++a) {
    if (!near(a, x1, y1)) continue;
    search_from(a, 0);
    for (uint16_t b = 1; b <= node_count; ++b)
      if (near(b, x2, y2) && reached(b)) {
        const double m = pointer_kortste[b - 1].distance * distance_factor * 10.0;
        if (best < 0 || m < best) best = m;
      }
  }
  return best;
}

}  // namespace

// The two carriageways and the road across them meet in one node: the
// crossings 21 m apart are one junction, no node is pushed aside, and the
// summary and the sidecar say what was merged.
TEST_F(Roundtrip, DualCarriagewayJunctionBecomesOneNode) {
  std::string dir = make_test_dir();
  auto r = import({dual_carriageway(dir), "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  EXPECT_EQ(n.nodes.size(), 7u);  // the six ends and the junction
  auto geo = nlohmann::json::parse(n.sidecar);
  EXPECT_EQ(geo["positions"]["merged_nodes"], 2);
  EXPECT_EQ(geo["positions"]["junctions"], 1);
  EXPECT_LE(geo["positions"]["largest_distance_m"].get<double>(), 141.5);
  EXPECT_NE(r.out.find("positions  2 nodes merged into 1 junctions"), std::string::npos) << r.out;
}

// Two points of a one-way road 20 m apart, each where a one-way side road
// of 1 km meets it. Where the side road from the south joins first and the
// one to the north leaves after, every route through passes from the first
// point to the second: they become one junction. Where the road to the
// north leaves first and the one from the south joins after, one node
// would let a route from the south turn back to the north, which the roads
// do not allow: they stay two, and no route leads from south to north.
TEST_F(Roundtrip, OneWayJunctionsMergeWhereTheyOpenNoWay) {
  const double lon_20m = 20.0 / 71700, lat_1km = 1000.0 / 111200;
  struct case_ {
    const char* what;
    double joins_at, leaves_at;  // longitudes of the side roads
    int junctions;
    bool south_to_north;
  } cases[] = {
      {"joins, then leaves", 10.0, 10.0 + lon_20m, 1, true},
      {"leaves, then joins", 10.0 + lon_20m, 10.0, 0, false},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_test_dir() + "/" + std::to_string(&c - cases);
    fs::create_directories(dir);
    const std::map<std::string, std::string> one_way = {{"highway", "tertiary"}, {"oneway", "yes"}};
    // The road west to east through 2 and 3; from 5 in the south to the
    // point at joins_at, from the point at leaves_at to 6 in the north.
    const int64_t joins = c.joins_at == 10.0 ? 2 : 3, leaves = c.leaves_at == 10.0 ? 2 : 3;
    auto r = import(
        {fixture(
             dir, "oneway.osm",
             osm_xml({{1, 50.0, 9.986},
                      {2, 50.0, 10.0},
                      {3, 50.0, 10.0 + lon_20m},
                      {4, 50.0, 10.014},
                      {5, 50.0 - lat_1km, c.joins_at},
                      {6, 50.0 + lat_1km, c.leaves_at}},
                     {{10, {1, 2, 3, 4}, one_way}, {11, {5, joins}, one_way}, {12, {leaves, 6}, one_way}})),
         "-o", dir + "/net"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(dir + "/net", "net.qvl");
    expect_valid(n);
    EXPECT_EQ(n.nodes.size(), c.junctions ? 5u : 6u);
    EXPECT_EQ(nlohmann::json::parse(n.sidecar)["positions"]["junctions"], c.junctions);
    ASSERT_EQ(load_imported(dir + "/net", "net.qvl"), "");
    uint16_t south = 1, north = 1, west = 1, east = 1;
    for (uint16_t i = 1; i <= node_count; ++i) {
      if (pointer_coord[i - 1].y < pointer_coord[south - 1].y) south = i;
      if (pointer_coord[i - 1].y > pointer_coord[north - 1].y) north = i;
      if (pointer_coord[i - 1].x < pointer_coord[west - 1].x) west = i;
      if (pointer_coord[i - 1].x > pointer_coord[east - 1].x) east = i;
    }
    search_from(south, 0);
    EXPECT_EQ(reached(north), c.south_to_north);
    EXPECT_TRUE(reached(east));
    search_from(west, 0);
    EXPECT_TRUE(reached(north));
    EXPECT_NEAR(route_metres(west, east), 2000, 30);
  }
}

// A roundabout of eight points 30 m from its centre, driven one way, with
// four roads of 1 km leading off it: the ring becomes one node, the four
// roads meet there, and none can be driven the wrong way round into
// another road than the ring gives (it gives every one).
TEST_F(Roundtrip, RoundaboutBecomesOneNode) {
  std::string dir = make_test_dir();
  std::vector<osm_node> nodes;
  const double lat0 = 50.0, lon0 = 10.0, dlat = 30.0 / 111200, dlon = 30.0 / 71500;
  std::vector<int64_t> ring;
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;  // anticlockwise from the east
    nodes.push_back({1 + k, lat0 + dlat * std::sin(a), lon0 + dlon * std::cos(a)});
    ring.push_back(1 + k);
  }
  ring.push_back(1);
  std::vector<osm_way> ways = {{10, ring, {{"highway", "tertiary"}, {"junction", "roundabout"}}}};
  // Arms off the points east, north, west and south, 1 km long.
  const int arm_at[] = {1, 3, 5, 7};
  for (int k = 0; k < 4; ++k) {
    const double a = k * M_PI / 2;
    nodes.push_back({20 + k, lat0 + 1030.0 / 111200 * std::sin(a), lon0 + 1030.0 / 71500 * std::cos(a)});
    ways.push_back({30 + k, {arm_at[k], 20 + k}, {{"highway", "tertiary"}}});
  }
  auto r = import({fixture(dir, "ring.osm", osm_xml(nodes, ways)), "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  expect_valid(n);
  EXPECT_EQ(n.nodes.size(), 5u);  // the ring and the ends of the four roads
  auto geo = nlohmann::json::parse(n.sidecar);
  EXPECT_EQ(geo["positions"]["junctions"], 1);
  ASSERT_EQ(load_imported(dir + "/net", "net.qvl"), "");
  // From every road's end to every other's: the two roads and a part of
  // the ring (a quarter to three quarters of its 188 m).
  const double ring_m = 2 * M_PI * 30;
  for (uint16_t a = 1; a <= node_count; ++a)
    for (uint16_t b = 1; b <= node_count; ++b) {
      const file_node &na = n.nodes[a - 1], &nb = n.nodes[b - 1];
      if (a == b || std::abs(na.x - nb.x) + std::abs(na.y - nb.y) < 50) continue;  // not two road ends
      const double m = route_metres(a, b);
      EXPECT_GE(m, 2 * 1000 + ring_m / 8 - 20) << a << " to " << b;
      EXPECT_LE(m, 2 * 1000 + ring_m * 7 / 8 + 20) << a << " to " << b;
    }
}

// Merging a junction keeps the lengths of the routes through it, straight
// on and turning, as the source geometry measures them. The junction's
// ways (0 m straight on, 21 m across between the carriageways) cannot all
// be kept by one node: the lengths carried keep each within 11 m, at most
// half as far again (16 m) where that brings the others nearer. Each route
// is two links whose stored lengths are rounded to the 10 m unit, half a
// unit each: within 1 % and 10 m.
TEST_F(Roundtrip, ContractedLengthsKeepRouteDistances) {
  std::string dir = make_test_dir();
  ASSERT_EQ(import({dual_carriageway(dir), "-o", dir + "/net"}).status, 0);
  ASSERT_EQ(load_imported(dir + "/net", "net.qvl"), "");
  // The ends lie at the edges of the network's extent, the junction in
  // its middle.
  const int32_t cx = (map_x_min + map_x_max) / 2, cy = (map_y_min + map_y_max) / 2;
  // Metres at 50 degrees north: a carriageway from its end to the
  // junction, the road across from its west and east ends to the nearer
  // carriageway, and between the carriageways.
  const double half = 1112.3, west = 717.0, east = 0.0097 * 71696, between = 0.0003 * 71696;
  struct {
    const char* what;
    int32_t x1, y1, x2, y2;
    double metres;
  } routes[] = {
      {"south to north", cx, map_y_min, cx, map_y_max, 2 * half},
      {"north to south", cx, map_y_max, cx, map_y_min, 2 * half},
      {"west to east", map_x_min, cy, map_x_max, cy, west + between + east},
      {"east to west", map_x_max, cy, map_x_min, cy, west + between + east},
      {"south to east", cx, map_y_min, map_x_max, cy, half + between + east},
      {"south to west", cx, map_y_min, map_x_min, cy, half + west},
      {"north to east", cx, map_y_max, map_x_max, cy, half + east},
      {"north to west", cx, map_y_max, map_x_min, cy, half + between + west},
      {"west to north", map_x_min, cy, cx, map_y_max, west + half},
      {"west to south", map_x_min, cy, cx, map_y_min, west + between + half},
      {"east to north", map_x_max, cy, cx, map_y_max, east + between + half},
      {"east to south", map_x_max, cy, cx, map_y_min, east + half},
  };
  for (const auto& r : routes)
    EXPECT_NEAR(shortest_between(r.x1, r.y1, r.x2, r.y2), r.metres, r.metres * 0.01 + 10) << r.what;
}

// Where the 8 x 8 tiling of bench_import_scale once crashed with --roads
// all: the sample's roads as its copy 37 (5 east, 4 north), the ways with a
// node within 0.01 degrees of longitude and 0.005 of latitude of the place,
// projected as the whole tiling was. A node that found no cell chose a
// neighbour to join that was then dropped as a shape point, and the join
// read past the end of the nodes. Now it imports, or is refused with the
// reason.
TEST(ImportSample, JoinWhoseNeighbourWentIsNoCrash) {
  NEED_SAMPLE();
  const std::string dir = make_test_dir();
  const sample_osm sample = read_sample_osm(s.modules + "/geojson-path-finder/test/large-network.json");
  const int64_t copy = 37, copy_nodes = static_cast<int64_t>(sample.nodes.size()) + 80010,
                copy_ways = sample.last_way + 20010;
  const double shift_lon = 5 * (sample.e - sample.w) * 1.1, shift_lat = 4 * (sample.n - sample.s) * 1.1;
  const double lon = 13.2821, lat = 58.1964;
  auto lon_of = [&](int64_t n) { return sample.nodes[n - 1].first / 1e7 + shift_lon; };
  auto lat_of = [&](int64_t n) { return sample.nodes[n - 1].second / 1e7 + shift_lat; };
  std::vector<char> needed(sample.nodes.size() + 1, 0);
  std::vector<osm_way> ways;
  for (const sample_way& w : sample.ways) {
    bool road = false, near = false;
    for (const auto& [key, value] : w.tags) road = road || key == "highway";
    for (int64_t n : w.nodes)
      near = near || (std::fabs(lon_of(n) - lon) <= 0.01 && std::fabs(lat_of(n) - lat) <= 0.005);
    if (!road || !near) continue;
    osm_way o{copy * copy_ways + w.id, {}, {}};
    for (int64_t n : w.nodes) o.refs.push_back(copy * copy_nodes + n), needed[n] = 1;
    for (const auto& [key, value] : w.tags) o.tags[key] = value;
    ways.push_back(o);
  }
  std::vector<osm_node> nodes;
  for (int64_t n = 1; n <= static_cast<int64_t>(sample.nodes.size()); ++n)
    if (needed[n]) nodes.push_back({copy * copy_nodes + n, lat_of(n), lon_of(n)});
  const std::string in = fixture(dir, "copy37.osm", osm_xml(nodes, ways));
  auto r = import({in, "-o", dir + "/net", "--roads", "all", "--crs",
                   "+proj=tmerc +lat_0=58.14 +lon_0=12.88 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m +no_defs "
                   "+type=crs"});
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
  if (r.status == 1) {
    EXPECT_NE(r.err.find("too dense for 100 m cells"), std::string::npos) << r.err;
  }
}

// A road of twenty pieces of 144 m, each a link of its own (the names
// change at every node): the stored lengths, whole units of 10 m, are
// rounded as they add up along the road, so that the route along it is
// within half a unit of the road's length (each rounded alone, 14 units of
// 14.4, it would be 80 m short).
TEST_F(Roundtrip, StoredLengthsAddUpAlongARoad) {
  std::string dir = make_test_dir();
  const double lat = 50.0, step = 144.0 / 71696;  // degrees of longitude
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  for (int k = 0; k <= 20; ++k) nodes.push_back({1 + k, lat, 10.0 + k * step});
  for (int k = 0; k < 20; ++k)
    ways.push_back({100 + k, {1 + k, 2 + k}, {{"highway", "tertiary"}, {"name", k % 2 ? "Ena" : "Andra"}}});
  ASSERT_EQ(import({fixture(dir, "road.osm", osm_xml(nodes, ways)), "-o", dir + "/net"}).status, 0);
  ASSERT_EQ(load_imported(dir + "/net", "net.qvl"), "");
  ASSERT_EQ(node_count, 21);
  // On the ellipsoid, with its radius along the parallel at 50 degrees.
  const double f = 1 / 298.257223563, e2 = f * (2 - f), phi = lat * M_PI / 180;
  const double along_parallel = 6378137 / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)) * std::cos(phi);
  const double road = 20 * step * M_PI / 180 * along_parallel;
  EXPECT_NEAR(route_metres(1, 21), road, 5);
  EXPECT_NEAR(route_metres(21, 1), road, 5);
}

// The sample's roads with --roads all, a city too dense for 100 m cells
// in places: a network every node of which lies within a cell's diagonal
// of its true place, or status 1 and the reason; never a crash (a merged
// junction dropped as a dead end once left its members behind), never a
// hairball reported as a success.
TEST(ImportSample, RoadsAllIsLegibleOrRefusedWithTheReason) {
  NEED_SAMPLE();
  const std::string dir = make_test_dir();
  auto r = import({s.modules + "/geojson-path-finder/test/large-network.json", "-o", dir + "/all", "--roads",
                   "all", "--name", "all"});
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
  if (r.status == 1) {
    EXPECT_NE(r.err.find("too dense for 100 m cells"), std::string::npos) << r.err;
    return;
  }
  auto n = read_network(dir + "/all", "all.qvl");
  expect_valid(n);
  EXPECT_LE(nlohmann::json::parse(n.sidecar)["positions"]["largest_distance_m"].get<double>(), 141.5)
      << r.out;
}
