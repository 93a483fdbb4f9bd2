// route --steps and --format gpx on a network whose line file names its
// roads: the turns, the steps' sums, whole names, and the GPX read back by
// GDAL onto the lines.
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "support.h"

using namespace query_test;

namespace {

// 1 (0,0) north to 2 (0,10) on Alfavagen, east to 3 (10,10) on
// Betagatorna (bending a little north), north to 4 (10,20) on Gammelgatan
// (E45), which goes on north and then east to 5 (20,30); 3-6 runs east
// without a name, only a ref. Node 2's record cuts its two names to twenty
// characters, as the importer does.
network_description road_network() {
  network_description net;
  net.speeds[0] = 50;
  net.node(0, 0, "      Alfavagen")
      .node(0, 10, "      Alfavagen/Betagatorn")
      .node(10, 10)
      .node(10, 20)
      .node(20, 30)
      .node(20, 10);
  net.link(1, 2, 10).link(2, 3, 10).link(3, 4, 10).link(4, 5, 15).link(3, 6, 10);
  return net;
}

std::pair<double, double> m(double x, double y) { return {offset_x + 100 * x, offset_y + 100 * y}; }

std::vector<test_line> road_lines(const network_description& net) {
  // Each line from the link's first (larger) node to its second.
  return {
      {link_number(net, 0), {m(0, 10), m(0, 0)}},    {link_number(net, 1), {m(10, 10), m(5, 10.5), m(0, 10)}},
      {link_number(net, 2), {m(10, 20), m(10, 10)}}, {link_number(net, 3), {m(20, 30), m(10, 30), m(10, 20)}},
      {link_number(net, 4), {m(20, 10), m(10, 10)}},
  };
}

const std::vector<test_road> roads = {{"Alfavagen", "", "residential"},
                                      {"Betagatorna", "", "tertiary"},
                                      {"Gammelgatan", "E45", "primary"},
                                      {"Gammelgatan", "E45", "primary"},
                                      {"", "41", "secondary"}};

std::string road_dir() {
  const network_description net = road_network();
  std::string dir = make_test_dir();
  write_network(dir, net);
  write_line_file(dir, road_lines(net), "NET.lines.fgb", "EPSG:3006", roads);
  write_sidecar(dir, sidecar_with_lines());
  return dir;
}

}  // namespace

TEST(QuerySteps, StepsAddUpAndTurnTheRightWay) {
  const std::string dir = road_dir();
  // 1 -> 5, then back to 4 (a u-turn at 5), then on to 6 (straight on
  // south at 4, then left onto the numbered road, east).
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", "--steps", "1", "6", "5", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = parse(r.out);
  const nlohmann::json& steps = j["steps"];
  const struct {
    const char *type, *turn, *name, *ref;
    int node;
    int64_t distance_m;
  } want[] = {
      {"depart", "", "Alfavagen", "", 1, 10000},
      {"turn", "right", "Betagatorna", "", 2, 10000},
      {"turn", "left", "Gammelgatan", "E45", 3, 25000},
      {"arrive", "", "", "", 5, 0},
      {"turn", "u-turn", "Gammelgatan", "E45", 5, 15000},
      {"arrive", "", "", "", 4, 0},
      {"turn", "straight", "Gammelgatan", "E45", 4, 10000},
      {"turn", "left", "", "41", 3, 10000},
      {"arrive", "", "", "", 6, 0},
  };
  ASSERT_EQ(steps.size(), std::size(want)) << steps.dump(1);
  int64_t distance = 0;
  double time = 0;
  for (size_t i = 0; i < std::size(want); i++) {
    const nlohmann::json& s = steps[i];
    EXPECT_EQ(s["type"], want[i].type) << i << ": " << s;
    EXPECT_EQ(s.value("turn", ""), want[i].turn) << i << ": " << s;
    EXPECT_EQ(s["name"], want[i].name) << i;
    EXPECT_EQ(s["ref"], want[i].ref) << i;
    EXPECT_EQ(s["node"], want[i].node) << i;
    EXPECT_EQ(s["distance_m"], want[i].distance_m) << i;
    distance += s["distance_m"].get<int64_t>();
    time += s["time_s"].get<double>();
  }
  EXPECT_EQ(steps[2]["kind"], "primary");
  EXPECT_EQ(distance, j["trip_distance_m"].get<int64_t>());
  EXPECT_DOUBLE_EQ(time, j["trip_time_s"].get<double>());

  // The text: one line a step.
  run_result text = query(dir, {"net.qvl", "route", "--steps", "1", "4"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  depart on Alfavagen, 10.0 km, 12 min\n"
                          "  turn right onto Betagatorna, 10.0 km, 12 min\n"
                          "  turn left onto Gammelgatan (E45), 10.0 km, 12 min\n"
                          "  arrive at node 4\n"),
            std::string::npos)
      << text.out;

  // GeoJSON carries the same steps.
  run_result geojson = query(dir, {"--format", "geojson", "net.qvl", "route", "--steps", "1", "3"});
  ASSERT_EQ(geojson.status, 0) << geojson.err;
  EXPECT_EQ(parse(geojson.out)["steps"].size(), 3u) << geojson.out;
}

// With the road names in the line file, a name that PLACES cut is given
// whole; a record of another making is shown as it is.
TEST(QuerySteps, NamesAreGivenWhole) {
  const std::string dir = road_dir();
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", "2", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parse(r.out)["legs"][0]["from_name"], "Alfavagen/Betagatorna");
  EXPECT_EQ(parse(r.out)["legs"][0]["to_name"], "Alfavagen");
  // A line file without the road columns still loads.
  const network_description net = road_network();
  write_line_file(dir, road_lines(net));
  r = query(dir, {"--format", "json", "net.qvl", "route", "--steps", "2", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = parse(r.out);
  EXPECT_EQ(j["legs"][0]["from_name"], "Alfavagen/Betagatorn");
  EXPECT_EQ(j["steps"][0]["name"], "");
}

TEST(QueryGpx, GpxOpensInGdal) {
  const std::string dir = road_dir();
  const network_description net = road_network();
  run_result r = query(dir, {"--format", "gpx", "net.qvl", "route", "-o", "trip.gpx", "1", "5", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  GDALAllRegister();
  std::unique_ptr<GDALDataset> gpx(
      GDALDataset::Open((dir + "/trip.gpx").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(gpx) << "GDAL cannot open the GPX";
  OGRLayer* waypoints = gpx->GetLayerByName("waypoints");
  OGRLayer* tracks = gpx->GetLayerByName("tracks");
  ASSERT_TRUE(waypoints && tracks);
  // The places in the trip's order: 1, 3 (the VIA), 5.
  std::vector<std::string> names;
  for (auto& f : *waypoints) names.push_back(f->GetFieldAsString("desc"));
  EXPECT_EQ(names, (std::vector<std::string>{"node 1", "node 3", "node 5"}));
  ASSERT_EQ(tracks->GetFeatureCount(), 1);
  std::unique_ptr<OGRFeature> track(tracks->GetNextFeature());
  const OGRMultiLineString* segments = track->GetGeometryRef()->toMultiLineString();
  ASSERT_EQ(segments->getNumGeometries(), 2) << "one segment a leg";
  // Every point lies on a point of the line file (to a centimetre, in
  // longitude and latitude written by GDAL).
  std::vector<std::pair<double, double>> line_points;
  for (const test_line& l : road_lines(net))
    for (auto [x, y] : l.points) line_points.push_back({x, y});
  const transformation back("EPSG:4326", "EPSG:3006");
  int points = 0;
  for (const OGRLineString* segment : *segments) {
    for (int i = 0; i < segment->getNumPoints(); i++, points++) {
      auto [x, y] = back(segment->getX(i), segment->getY(i));
      double nearest = 1e18;
      for (auto [lx, ly] : line_points) nearest = std::min(nearest, std::hypot(x - lx, y - ly));
      EXPECT_LT(nearest, 0.01) << "track point " << i;
    }
  }
  EXPECT_EQ(points, 4 + 4) << "1-2-3 over the bend, then 3-4-5 over theirs";

  // Without -o the GPX goes to standard output; without a projection there is none.
  run_result out = query(dir, {"--format", "gpx", "net.qvl", "route", "1", "2"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out.rfind("<?xml", 0), 0u) << out.out;
  EXPECT_NE(out.out.find("<trk>"), std::string::npos);
  write_sidecar(dir, {{"name", "none"}});
  run_result none = query(dir, {"--format", "gpx", "net.qvl", "route", "1", "2"});
  EXPECT_EQ(none.status, 2) << none.err;
  EXPECT_NE(none.err.find("needs the network's projection"), std::string::npos) << none.err;
}
