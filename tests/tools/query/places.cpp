// quorvel-query names nodes by every place the importer read: the sidecar's
// places (labelled or not), the place list and the PLACES records, without
// regard to case and accents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "support.h"

using namespace query_test;

namespace {

// A chain 1-2-3-4-5-6 with named nodes, one listed place and the sidecar's
// places, most of them not labelled on the map.
network_description named_network() {
  network_description net;
  net.node(0, 0, "      Alphaby")
      .node(100, 0, "E6    Brogatan")
      .node(200, 0, "      \xC4ngelholmsv\xE4gen")
      .node(300, 0, "      Dalen")
      .node(400, 0, "      Ekbacken")
      .node(500, 0, "      Ekbacken Norra");
  net.link(1, 2, 57).link(2, 3, 57).link(3, 4, 57).link(4, 5, 57).link(5, 6, 57);
  net.place("      Storstad", 205, 3);
  return net;
}

nlohmann::json named_places() {
  return nlohmann::json::parse(R"([
    {"name": "Storstad", "kind": "city", "population": 90000, "node": 3, "labelled": true},
    {"name": "Pas de la Casa", "kind": "village", "population": 3000, "node": 5, "labelled": false},
    {"name": "Exeter", "kind": "city", "population": 130000, "node": 6, "labelled": false},
    {"name": "Sant Julià de Lòria", "kind": "town", "population": 9000, "node": 4, "labelled": false,
     "short_name": "Sant Julià"},
    {"name": "Łódź", "kind": "city", "population": 670000, "node": 2, "labelled": false},
    {"name": "Newport", "kind": "town", "population": 25000, "node": 1, "labelled": false},
    {"name": "Newport", "kind": "town", "population": 150000, "node": 6, "labelled": false}
  ])");
}

std::string dir_with_places() {
  std::string dir = make_test_dir();
  write_network(dir, named_network());
  nlohmann::json sidecar = {{"name", "named"}, {"places", named_places()}};
  write_sidecar(dir, sidecar);
  return dir;
}

// The node a name stands for, as the first node of a route from it.
int node_of(const std::string& dir, const std::string& name, std::string* error = nullptr) {
  run_result r = query(dir, {"--format", "json", "net.qvl", "route", name, "1"});
  if (error) *error = r.err;
  if (r.status != 0) return -r.status;
  return parse(r.out)["legs"][0]["from"].get<int>();
}

}  // namespace

TEST(QueryPlaces, QueryFindsUnlabelledPlaces) {
  std::string dir = make_test_dir();
  network_description net = named_network();
  write_network(dir, net);
  // Without the sidecar only the place list and the PLACES records name nodes.
  std::string error;
  EXPECT_EQ(node_of(dir, "Pas de la Casa", &error), -1);
  EXPECT_NE(error.find("no place or node name matches \"Pas de la Casa\""), std::string::npos) << error;

  write_sidecar(dir, {{"places", named_places()}});
  struct name_case {
    const char* name;
    int node;
  } cases[] = {
      {"Pas de la Casa", 5},  // a village nobody labelled
      {"Exeter", 6},          // a city of a places file, not labelled
      {"Storstad", 3},        // listed and in the sidecar: one node, no ambiguity
      {"Dalen", 4},           // a PLACES record
      {"Brogatan", 2},        // the street part of a PLACES record
  };
  for (const name_case& c : cases) EXPECT_EQ(node_of(dir, c.name, &error), c.node) << c.name << ": " << error;
}

// A labelled place is in the place list at its label's cell and in the
// sidecar with the node nearest its true position; the two may differ, and
// the name must still stand for one node: the sidecar's.
TEST(QueryPlaces, ListedPlaceIsNotAmbiguousWithItsSidecarEntry) {
  std::string dir = make_test_dir();
  write_network(dir, named_network());
  write_sidecar(dir, {{"places", nlohmann::json::parse(
                                     R"([{"name": "Storstad", "kind": "city", "population": 90000,
                                          "node": 4, "labelled": true}])")}});
  std::string error;
  EXPECT_EQ(node_of(dir, "Storstad", &error), 4) << error;
}

TEST(QueryPlaces, PlaceMatchIgnoresCaseAndAccents) {
  std::string dir = make_test_dir();
  network_description net = named_network();
  write_network(dir, net);
  write_sidecar(dir, {{"places", named_places()}});
  struct name_case {
    const char* name;
    int node;
  } cases[] = {
      {"sant julia", 4},
      {"SANT JULIÀ DE LÒRIA", 4},
      {"Sant  Julia de  Loria", 4},  // runs of blanks
      {"sant-julia de loria", 4},    // a hyphen for a blank
      {"sant julià", 4},             // the short name
      {"lodz", 2},
      {"Łódź", 2},
      {"ŁÓDŹ", 2},
      {"L\xC3\xB3"
       "dz",
       2},  // the Latin-1 spelling the importer writes
      {"pas de la casa", 5},
      {"angelholmsvagen", 3},  // a PLACES record in Latin-1 ("Ängelholmsvägen")
      {"ÄNGELHOLMSVÄGEN", 3},
      {"ekbacken", 5},  // a whole name beats one that holds it
  };
  for (const name_case& c : cases) {
    std::string error;
    EXPECT_EQ(node_of(dir, c.name, &error), c.node) << c.name << ": " << error;
  }
}

TEST(QueryPlaces, NamesOfSeveralPlacesAreListed) {
  std::string dir = dir_with_places();
  run_result r = query(dir, {"net.qvl", "route", "newport", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the name \"newport\" is ambiguous"), std::string::npos) << r.err;
  // The larger place first, each with its kind and node.
  size_t large = r.err.find("town \"Newport\" (nearest node 6)"),
         small = r.err.find("town \"Newport\" (nearest node 1)");
  EXPECT_NE(large, std::string::npos) << r.err;
  EXPECT_NE(small, std::string::npos) << r.err;
  EXPECT_LT(large, small) << r.err;
}

// A message quotes at most 80 characters of any input, and counts what it
// leaves out: the name asked for, the names of the candidates, a place of
// the sidecar that names no node. Two places with names of a million
// characters once put 2 MB on standard error.
TEST(QueryPlaces, MessagesQuoteAtMost80Characters) {
  const std::string million(1000000, 'x'), asked(100000, 'q');
  const std::string eighty_x = "\"" + std::string(80, 'x') + "...\" and 999920 more characters";
  struct message_case {
    nlohmann::json places;
    std::string name;
    std::vector<std::string> says;
  } cases[] = {
      {{{{"name", million}, {"kind", "town"}, {"node", 1}},
        {{"name", million + "y"}, {"kind", million}, {"node", 2}}},
       "xxxx",
       {"the name \"xxxx\" is ambiguous", "\n  town " + eighty_x + " (nearest node 1)",
        "\n  " + std::string(80, 'x') + "... (and 999920 more characters) \"" + std::string(80, 'x') +
            "...\" and 999921 more characters (nearest node 2)"}},
      {{{{"name", "Exeter"}, {"node", 6}}},
       asked,
       {"no place or node name matches \"" + std::string(80, 'q') + "...\" and 99920 more characters"}},
      {{{{"name", million}, {"node", 99}}},
       "Exeter",
       {"place 1 of the sidecar NET.geo.json (" + std::string(80, 'x') +
        "... (and 999920 more characters)) names no node"}},
  };
  std::string dir = make_test_dir();
  write_network(dir, named_network());
  for (const message_case& c : cases) {
    write_sidecar(dir, {{"places", c.places}});
    run_result r = query(dir, {"net.qvl", "route", c.name, "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(r.err.size(), 1000u) << r.err.substr(0, 1000);
    for (const std::string& part : c.says)
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err.substr(0, 1000);
  }
}

TEST(QueryPlaces, BadPlacesInTheSidecarAreNamed) {
  struct bad_case {
    const char* places;
    const char* message;
  } cases[] = {
      {R"({"Exeter": 6})", "\"places\" of the sidecar NET.geo.json is not a list"},
      {R"([{"name": "Exeter", "node": 6}, {"kind": "city", "node": 2}])",
       "place 2 of the sidecar NET.geo.json has no name"},
      {R"([{"name": "Exeter", "node": 99}])",
       "place 1 of the sidecar NET.geo.json (Exeter) names no node of the network"},
      {R"([{"name": "Exeter", "node": "6"}])", "names no node of the network"},
  };
  std::string dir = make_test_dir();
  network_description net = named_network();
  write_network(dir, net);
  for (const bad_case& c : cases) {
    write_sidecar(dir, {{"places", nlohmann::json::parse(c.places)}});
    run_result r = query(dir, {"net.qvl", "route", "Exeter", "1"});
    EXPECT_EQ(r.status, 1) << c.places;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.places << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Nodes given by number need no names: a bad sidecar does not stand in their way.
  run_result r = query(dir, {"net.qvl", "route", "6", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
}
