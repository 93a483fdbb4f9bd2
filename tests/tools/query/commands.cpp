// quorvel-query on small networks written to disk, run as the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "session_network.h"
#include "support.h"
#include "tools/import/import_support.h"

using query_test::parse;
using query_test::query;
using query_test::transformation;

namespace {

// A small network: a chain 1-2-3-4 along x with a short cut 1-4 and an
// unreachable node 6 (joined only to 5, in its own component).
//
//   node:  1(0,0)  2(100,0)  3(200,0)  4(300,0)  5(400,0)  6(500,0)
network_description chain_network() {
  network_description net;
  net.node(0, 0, "      Alphaby")
      .node(100, 0, "E6    Brogatan")
      .node(200, 0, "      Centrum")
      .node(300, 0, "      Dalen")
      .node(400, 0, "      Ekbacken")
      .node(500, 0, "      Ekbacken Norra");
  net.link(1, 2, 57).link(2, 3, 57).link(3, 4, 57).link(1, 4, 120).link(5, 6, 399);
  net.place("      Storstad", 205, 3);
  return net;
}

}  // namespace

TEST(QueryRoute, LegsAndTripAsThePlannerShowsThem) {
  std::string dir = make_test_dir();
  network_description net = chain_network();
  write_network(dir, net);

  // 1 -> 3 via 2 (114 units), then 3 -> 4 (57 units); kind 1 runs at the
  // default speed, so time follows from length * 50 / speed.
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", "1", "4", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = parse(r.out);
  ASSERT_EQ(j["legs"].size(), 2u);
  EXPECT_EQ(j["legs"][0]["nodes"], nlohmann::json::parse("[1,2,3]"));
  EXPECT_EQ(j["legs"][1]["nodes"], nlohmann::json::parse("[3,4]"));
  EXPECT_EQ(j["legs"][0]["distance_units"], 114);
  EXPECT_EQ(j["legs"][1]["distance_units"], 57);

  auto figures = [&](int64_t distance, int64_t time, const char* format) {
    int64_t km = distance * 100 / 100, tenths = distance * 100 / 10 - km * 10;
    int64_t minutes = time * 100 * 60 / 5000, hours = minutes / 60;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long>(km), static_cast<long>(tenths),
                  static_cast<long>(hours), static_cast<long>(minutes - hours * 60));
    return std::string(buffer);
  };
  int64_t t0 = j["legs"][0]["time_units"], t1 = j["legs"][1]["time_units"];
  EXPECT_EQ(j["legs"][0]["leg"], figures(114, t0, "%5li.%1li Km%3li:%2li"));
  EXPECT_EQ(j["legs"][1]["leg"], figures(57, t1, "%5li.%1li Km%3li:%2li"));
  EXPECT_EQ(j["trip"], figures(171, t0 + t1, "%4li.%1li Km%3li:%2li"));
  EXPECT_EQ(j["legs"][1]["from_name"], "Centrum");

  // The text form carries the same figures.
  run_result text = query(dir, {"net.qvl", "route", "1", "4", "3"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(j["legs"][0]["leg"].get<std::string>()), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(j["trip"].get<std::string>()), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("nodes 1 2 3"), std::string::npos) << text.out;
}

TEST(QueryRoute, TheFiguresOfThePlannersBar) {
  // The trip A -> B -> C of the scripted planner session (tests/route/
  // route_session.cpp), whose bar shows these texts read back from the screen.
  std::string dir = make_test_dir();
  write_network(dir, session_network());
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", "2", "5", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = parse(r.out);
  ASSERT_EQ(j["legs"].size(), 2u);
  EXPECT_EQ(j["legs"][0]["leg"], "   57.0 Km  1: 8");
  EXPECT_EQ(j["legs"][0]["trip"], "  57.0 Km  1: 8");
  EXPECT_EQ(j["legs"][1]["leg"], "   43.0 Km  0:51");
  EXPECT_EQ(j["legs"][1]["trip"], " 100.0 Km  2: 0");
  EXPECT_EQ(j["legs"][0]["to_name"], "Node  Bravo");
}

TEST(QueryRoute, FiguresOfAKnownLeg) {
  // 57 units at 50 km/h: 57 time units; with distance_factor 100 that is
  // 57.0 km and 57 * 100 * 60 / 5000 = 68 minutes, 1:08 shown as "1: 8";
  // in metres 57 * 100 * 10 and in seconds 57 * 100 * 0.72. The trip's
  // figure, one column narrower on the bar, lines up with the leg's.
  std::string dir = make_test_dir();
  network_description net;
  net.speeds[0] = 50;
  net.node(0, 0).node(10, 0).link(1, 2, 57);
  write_network(dir, net);
  run_result r = query(dir, {"net.qvl", "route", "1", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  leg     57.0 Km  1: 8      57000 m    4104.00 s\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  trip    57.0 Km  1: 8      57000 m    4104.00 s\n"), std::string::npos) << r.out;
}

TEST(QueryRoute, ABlockedLinkChangesTheRoute) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  // The short cut 1-4 (120) beats the chain (171) ...
  run_result open = query(dir, {"--format", "json", "net.qvl", "route", "1", "4"});
  ASSERT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(parse(open.out)["legs"][0]["nodes"], nlohmann::json::parse("[1,4]"));
  // ... until it is closed, either way round; naming it twice keeps it closed.
  run_result closed =
      query(dir, {"--block", "4-1", "--block=1-4", "--format", "json", "net.qvl", "route", "1", "4"});
  ASSERT_EQ(closed.status, 0) << closed.err;
  EXPECT_EQ(parse(closed.out)["legs"][0]["nodes"], nlohmann::json::parse("[1,2,3,4]"));
}

TEST(QueryRoute, NamesFromThePlaceListAndThePlacesFile) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  // "Storstad" is a listed place at (205, 3): its nearest node is 3.
  // "dalen" is node 4's name; "brogatan" the street part of node 2's record.
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", "storstad", "DALEN", "Brogatan"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = parse(r.out);
  EXPECT_EQ(j["legs"][0]["from"], 3);
  EXPECT_EQ(j["legs"][0]["to"], 2);
  EXPECT_EQ(j["legs"][1]["to"], 4);
}

// A name beyond Latin-1 goes through the importer and the query by one
// spelling: "Łódź" is written as "Lódz" and found again under its own name,
// under the spelling the files hold, and by a street name with a Polish
// letter.
TEST(QueryNames, AnImportedNameBeyondLatin1IsFoundByItsName) {
  using namespace import_test;
  std::string dir = make_test_dir();
  std::string path =
      fixture(dir, "lodz.osm",
              osm_xml({{1, 50.0, 10.00},
                       {2, 50.0, 10.02},
                       {3, 50.0, 10.04},
                       {4, 50.001, 10.017, {{"place", "city"}, {"name", "Łódź"}, {"population", "670000"}}}},
                      {{10, {1, 2}, {{"highway", "primary"}, {"name", "Piotrkowska"}}},
                       {11, {2, 3}, {{"highway", "secondary"}, {"name", "Żeromskiego"}}}}));
  run_result imported = import({path, "-o", dir + "/net"});
  ASSERT_EQ(imported.status, 0) << imported.err;

  struct name_case {
    std::string name;
    int from;
  } cases[] = {{"Łódź", 2},
               {"ŁÓDŹ", 2},
               {"L\xC3\xB3"
                "dz",
                2},
               {"Żeromskiego", 3}};
  for (const name_case& c : cases) {
    run_result r = query(dir + "/net", {"--format", "json", "net.qvl", "route", c.name, "1"});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(parse(r.out)["legs"][0]["from"], c.from) << c.name;
  }
}

TEST(QueryErrors, StatusAndMessage) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  struct error_case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"net.qvl", "route", "1", "99"}, 1, "node 99 is not in the network"},
      {{"net.qvl", "route", "1", "Nowhere"}, 1, "no place or node name matches \"Nowhere\""},
      {{"net.qvl", "route", "1", "ekback"}, 1, "ambiguous"},
      {{"net.qvl", "route", "1", "6"}, 1, "node 6 cannot be reached from node 1"},
      {{"net.qvl", "route", "1"}, 2, "route needs FROM and TO"},
      {{"net.qvl", "fly", "1"}, 2, "unknown command \"fly\""},
      {{"--colour", "net.qvl", "route", "1", "2"}, 2, "unknown option \"--colour\""},
      {{"--block", "1-x", "net.qvl", "route", "1", "2"}, 2, "--block takes two node numbers"},
      {{"--block", "2-4", "net.qvl", "route", "1", "2"}, 1, "no link joins these nodes"},
      {{"net.qvl", "isochrones", "1"}, 2, "--by distance or --by time"},
      {{"missing.qvl", "route", "1", "2"}, 1, "Parameter file missing.qvl is not in this directory"},
  };
  for (const error_case& c : cases) {
    run_result r = query(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // An ambiguous name lists its candidates.
  run_result r = query(dir, {"net.qvl", "route", "1", "ekback"});
  EXPECT_NE(r.err.find("Ekbacken Norra"), std::string::npos) << r.err;
}

// A named pipe in place of the parameter file, a file it names or the
// sidecar is refused by name instead of blocking the query.
TEST(QueryErrors, NamedPipesAreRefused) {
  struct pipe_case {
    std::string file, message;
  } cases[] = {
      {"net.qvl", "net.qvl: not a regular file (a named pipe)"},
      {"NET.LNK", "NET.LNK: not a regular file (a named pipe)"},
      {"NET.PLC", "NET.PLC: not a regular file (a named pipe)"},
      {"NET.geo.json", "NET.geo.json: not a regular file (a named pipe)"},
  };
  for (const pipe_case& c : cases) {
    std::string dir = make_test_dir("pipe_" + c.file);
    write_network(dir, chain_network());
    std::string path = dir + "/" + c.file;
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "3"});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST(QueryErrors, TheLoadersMessagesAreShownAsTheyAre) {
  std::string dir = make_test_dir();
  network_description net = chain_network();
  net.raw_roadtypes = std::string(3, '\x01');  // one byte per link is needed, five links
  write_network(dir, net);
  run_result r = query(dir, {"net.qvl", "search", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error in read file ROADTYPES 3"), std::string::npos) << r.err;
}

TEST(QuerySearch, EveryNodeAsCsv) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  run_result r = query(dir, {"net.qvl", "search", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "node,x,y,distance,time,predecessor,status");
  EXPECT_NE(r.out.find("\n2,100,0,0,0,2,settled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n4,300,0,114,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n6,500,0,,,,unreached\n"), std::string::npos) << r.out;
}

// A search whose candidate table reaches its high end says "tabel bottom" on
// the planner's standard output; the query's standard output is its answer
// (CSV, JSON), so the line goes to standard error there.
TEST(QuerySearch, TheTablesHighEndLeavesTheAnswerClean) {
  std::string dir = make_test_dir();
  network_description net;
  const uint16_t spine = 512;  // the search test's network that reaches slot 1024
  for (int n = 1; n <= spine + 510 + 3; n++) net.node(static_cast<uint16_t>(n), 0);
  for (uint16_t i = 1; i < spine; i++) net.link(i, static_cast<uint16_t>(i + 1), 1);
  for (uint16_t i = 1; i <= 510; i++) net.link(i, static_cast<uint16_t>(spine + i), 3000);
  net.link(spine, spine + 511, 1000).link(spine, spine + 512, 1000).link(spine, spine + 513, 3000);
  write_network(dir, net);
  run_result csv = query(dir, {"net.qvl", "search", "1"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "node,x,y,distance,time,predecessor,status");
  EXPECT_EQ(csv.out.find("tabel bottom"), std::string::npos);
  EXPECT_NE(csv.err.find("tabel bottom"), std::string::npos) << csv.err;
  run_result json = query(dir, {"--format", "json", "net.qvl", "route", "1", "1025"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(parse(json.out).is_object()) << json.out;
}

TEST(QueryIsochrones, BandsAtKnownDistances) {
  // Node 2 lies 399 units from node 1, node 3 400 units: at distance_factor
  // 100 their values are 39900 (band 25) and 40000 (band 26).
  std::string dir = make_test_dir();
  network_description net;
  net.node(0, 0).node(100, 0).node(200, 0).node(300, 0).node(400, 0);
  net.link(1, 2, 399).link(1, 3, 400).link(4, 5, 10);
  write_network(dir, net);
  run_result r = query(dir, {"net.qvl", "isochrones", "--by", "distance", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n2,100,0,399,39900,25\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n3,200,0,400,40000,26\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n4,300,0,,,\n"), std::string::npos) << r.out;  // unreached: no value

  // With a second origin at node 5, node 4 is reached and node 1's value stays its own.
  run_result two = query(dir, {"--format", "json", "net.qvl", "isochrones", "--by", "time", "1", "5"});
  ASSERT_EQ(two.status, 0) << two.err;
  nlohmann::json j = parse(two.out);
  EXPECT_EQ(j[0]["time"], 0);
  EXPECT_EQ(j[3]["band"], 25);
  EXPECT_FALSE(j[3]["time"].is_null());
}

TEST(QueryGeoJson, NetworkCoordinatesWithoutSidecar) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = parse(r.out);
  ASSERT_EQ(j["type"], "FeatureCollection");
  const nlohmann::json& line = j["features"][0]["geometry"];
  EXPECT_EQ(line["type"], "LineString");
  EXPECT_EQ(line["coordinates"].front(), nlohmann::json::parse("[0,0]"));
  EXPECT_EQ(line["coordinates"].back(), nlohmann::json::parse("[200,0]"));
}

// A sidecar that records no projection (a network made by hand, as the
// build's tiny one) leaves the GeoJSON in network coordinates too.
TEST(QueryGeoJson, NetworkCoordinatesWithoutSidecarProjection) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  std::string qvl = read_file(dir + "/net.qvl");
  size_t last = qvl.find_last_not_of(" \n\r\t");
  size_t start = qvl.find_last_of(" \n\t", last);
  write_file(dir + "/net.qvl", qvl.substr(0, start + 1) + "net.geo.json\n");
  write_file(dir + "/net.geo.json",
             R"({"name": "chain", "units": "coordinates 100 m", "source": "made up"})");
  run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json line = parse(r.out)["features"][0]["geometry"];
  EXPECT_EQ(line["coordinates"].front(), nlohmann::json::parse("[0,0]"));
  EXPECT_EQ(line["coordinates"].back(), nlohmann::json::parse("[200,0]"));
  // A sidecar that is not JSON at all is still an error.
  write_file(dir + "/net.geo.json", "{garbage");
  run_result bad = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "3"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("net.geo.json is not valid JSON"), std::string::npos) << bad.err;
}

TEST(QueryGeoJson, LongitudeAndLatitudeThroughTheSidecar) {
  std::string dir = make_test_dir();
  network_description net = chain_network();
  write_network(dir, net);
  // Line 11 names the sidecar: network units of 100 m of SWEREF 99 TM, offset.
  std::string qvl = read_file(dir + "/net.qvl");
  size_t last = qvl.find_last_not_of(" \n\r\t");
  size_t start = qvl.find_last_of(" \n\t", last);
  qvl = qvl.substr(0, start + 1) + "net.geo.json\n";
  write_file(dir + "/net.qvl", qvl);
  write_file(dir + "/net.geo.json",
             R"({"projection": {"definition": "EPSG:3006"},
                 "coordinates": {"unit_m": 100, "offset_m": [310000, 6390000]}})");

  run_result r = query(dir, {"--format", "geojson", "net.qvl", "route", "1", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json coords = parse(r.out)["features"][0]["geometry"]["coordinates"];

  const transformation to_lonlat("EPSG:3006", "EPSG:4326");
  const auto [end_x, end_y] = to_lonlat(310000 + 200 * 100, 6390000);
  EXPECT_NEAR(coords.back()[0].get<double>(), end_x, 1e-6);
  EXPECT_NEAR(coords.back()[1].get<double>(), end_y, 1e-6);
  EXPECT_NEAR(coords.front()[1].get<double>(), 57.6, 0.2);  // near Gothenburg
}

TEST(QueryInfo, WhatTheNetworkHolds) {
  std::string dir = make_test_dir();
  write_network(dir, chain_network());
  run_result r = query(dir, {"--format", "json", "net.qvl", "info"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = parse(r.out);
  EXPECT_EQ(j["nodes"], 6);
  EXPECT_EQ(j["links"], 5);
  EXPECT_EQ(j["listed_places"], 1);
  EXPECT_EQ(j["x_max"], 500);
  EXPECT_EQ(j["distance_factor"], 100);
}
