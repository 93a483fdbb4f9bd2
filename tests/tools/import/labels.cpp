// quorvel-import's place list at national scale: a place whose label is in
// the way at the usual position tries the others the planner can draw, and
// no smaller place is labelled within the reach of a larger one left out.
#include <gtest/gtest.h>

#include <sstream>

#include "import_support.h"

using namespace import_test;

namespace {

struct town {
  const char* name;
  int64_t population;
  double x_km, y_km;  // east and north of 50 N 10 E
};

// A square of roads 20 km a side (the first view then shows about 45 m a
// pixel: a label is some 4.4 km long and 360 m high) and the towns as
// place nodes.
std::string towns_file(const std::string& dir, const std::string& name, const std::vector<town>& towns) {
  auto lat = [](double y_km) { return 50.0 + y_km / 111.25; };
  auto lon = [](double x_km) { return 10.0 + x_km / 71.70; };
  std::vector<osm_node> nodes = {
      {1, lat(0), lon(0)}, {2, lat(0), lon(20)}, {3, lat(20), lon(20)}, {4, lat(20), lon(0)}};
  int64_t id = 100;
  for (const town& t : towns)
    nodes.push_back({id++,
                     lat(t.y_km),
                     lon(t.x_km),
                     {{"place", "city"}, {"name", t.name}, {"population", std::to_string(t.population)}}});
  return fixture(dir, name, osm_xml(nodes, {{1, {1, 2, 3, 4, 1}, {{"highway", "primary"}}}}));
}

const list_place* listed(const network_files& n, const std::string& name) {
  for (const list_place& p : n.place_list)
    if (p.name.find(name) != std::string::npos) return &p;
  return nullptr;
}

}  // namespace

TEST(ImportLabels, LargerPlacesAreLabelledFirst) {
  std::string dir = make_test_dir();
  // Alpha's label right of it and left of it lies on Bigtown's: below it,
  // it fits, and it is there that Corner would have gone.
  {
    auto r = import(
        {towns_file(dir, "below.osm",
                    {{"Bigtown", 2000000, 5, 10}, {"Alpha", 1000000, 7, 9.8}, {"Corner", 10000, 8, 9.3}}),
         "-o", dir + "/below"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(dir + "/below", "below.qvl");
    ASSERT_NE(listed(n, "Bigtown"), nullptr) << r.out;
    const list_place* alpha = listed(n, "Alpha");
    ASSERT_NE(alpha, nullptr) << r.out;
    EXPECT_EQ(listed(n, "Corner"), nullptr) << r.out;
    // Its label stands below it: the list's position is some 450 m (10
    // pixels) south of the place, at the place's x.
    const list_place* big = listed(n, "Bigtown");
    EXPECT_NEAR(static_cast<double>(alpha->x) - big->x, 20, 1);
    EXPECT_NEAR(static_cast<double>(alpha->y) - big->y, -2 - 4.5, 1);
    EXPECT_NE(summary_line(r.out, "unlabelled").find("Corner"), std::string::npos) << r.out;
  }
  // With Dome's label below Alpha as well, Alpha has no position left; then
  // Cove, whose label would be free, stays out too: it lies within Alpha's
  // reach.
  {
    auto r = import({towns_file(dir, "blocked.osm",
                                {{"Dome", 3000000, 7, 9.0},
                                 {"Bigtown", 2000000, 5, 10},
                                 {"Alpha", 1000000, 7, 9.8},
                                 {"Cove", 10000, 10.5, 9.65}}),
                     "-o", dir + "/blocked"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto n = read_network(dir + "/blocked", "blocked.qvl");
    EXPECT_NE(listed(n, "Dome"), nullptr) << r.out;
    EXPECT_NE(listed(n, "Bigtown"), nullptr) << r.out;
    EXPECT_EQ(listed(n, "Alpha"), nullptr) << r.out;
    EXPECT_EQ(listed(n, "Cove"), nullptr) << r.out;
    EXPECT_NE(
        summary_line(r.out, "names").find("1 under a larger place's label, 1 near a larger place left out"),
        std::string::npos)
        << r.out;
    EXPECT_NE(summary_line(r.out, "unlabelled").find("Alpha (1000000), Cove (10000)"), std::string::npos)
        << r.out;
  }
}
