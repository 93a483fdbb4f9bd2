// Fixtures for quorvel-query's tests on real-data features: running the
// query, reading its JSON, and the sidecar and line file the importer writes
// beside a network (NET.geo.json, named on parameter line 11 by the tests'
// network writer, and NET.lines.fgb).
#pragma once
#include <gtest/gtest.h>
#include <proj.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "installed.h"
#include "network_writer.h"
#include "support.h"

namespace query_test {

inline run_result query(const std::string& dir, const std::vector<std::string>& args) {
  return run_program(QUORVEL_QUERY_BIN, args, dir);
}

inline nlohmann::json parse(const std::string& text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not JSON: " << e.what() << "\n" << text;
    return {};
  }
}

// The keys that appear more than once in one object of a JSON text (a
// parser keeps only one of them), as "key" each.
inline std::vector<std::string> repeated_keys(const std::string& text) {
  std::vector<std::set<std::string>> open;
  std::vector<std::string> repeated;
  auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::object_start) open.emplace_back();
    if (event == nlohmann::json::parse_event_t::object_end && !open.empty()) open.pop_back();
    if (event == nlohmann::json::parse_event_t::key && !open.empty() &&
        !open.back().insert(parsed.get<std::string>()).second)
      repeated.push_back(parsed.get<std::string>());
    return true;
  };
  try {
    [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text, watch);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not JSON: " << e.what() << "\n" << text;
  }
  return repeated;
}

// The sidecar the tests' network writer names: NET.geo.json.
inline void write_sidecar(const std::string& dir, const nlohmann::json& sidecar) {
  write_file(dir + "/NET.geo.json", sidecar.dump(2));
}

// Network coordinates (units of 100 m) of SWEREF 99 TM near Gothenburg.
constexpr double offset_x = 310000, offset_y = 6390000;

inline nlohmann::json projected_sidecar() {
  return {{"name", "test"},
          {"projection", {{"crs", "EPSG:3006"}}},
          {"coordinates",
           {{"unit_m", 100},
            {"offset_m", {offset_x, offset_y}},
            {"coordinate_factor", 100},
            {"shown_unit_m", 100}}}};
}

// A PROJ transformation from one CRS to another, longitude before latitude.
struct transformation {
  PJ_CONTEXT* context = proj_context_create();
  PJ* transform = nullptr;
  transformation(const char* from, const char* to) {
    PJ* raw = proj_create_crs_to_crs(context, from, to, nullptr);
    transform = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
  }
  ~transformation() {
    proj_destroy(transform);
    proj_context_destroy(context);
  }
  transformation(const transformation&) = delete;
  transformation& operator=(const transformation&) = delete;
  std::pair<double, double> operator()(double x, double y) const {
    PJ_COORD r = proj_trans(transform, PJ_FWD, proj_coord(x, y, 0, 0));
    return {r.xy.x, r.xy.y};
  }
};

struct test_line {
  int link;                                       // 1-based, LINKS order
  std::vector<std::pair<double, double>> points;  // projected metres, first node to second
};
// The road columns of a line: name, ref and the kind's name.
struct test_road {
  std::string name, ref, kind;
};

// Writes `lines` as a FlatGeobuf in EPSG:3006 (through a GeoJSON and
// ogr2ogr) with the integer field `link`, and where `roads` gives one for
// each line, the text fields name, ref and kind as the importer writes them.
inline void write_line_file(const std::string& dir, const std::vector<test_line>& lines,
                            const std::string& name = "NET.lines.fgb", const std::string& crs = "EPSG:3006",
                            const std::vector<test_road>& roads = {}) {
  nlohmann::json collection = {{"type", "FeatureCollection"}, {"features", nlohmann::json::array()}};
  for (size_t i = 0; i < lines.size(); i++) {
    const test_line& l = lines[i];
    nlohmann::json coordinates = nlohmann::json::array();
    for (auto [x, y] : l.points) coordinates.push_back({x, y});
    nlohmann::json properties = {{"link", l.link}};
    if (i < roads.size())
      properties.update({{"name", roads[i].name}, {"ref", roads[i].ref}, {"kind", roads[i].kind}});
    collection["features"].push_back({{"type", "Feature"},
                                      {"properties", properties},
                                      {"geometry", {{"type", "LineString"}, {"coordinates", coordinates}}}});
  }
  write_file(dir + "/lines.geojson", collection.dump());
  std::filesystem::remove(dir + "/" + name);
  run_result made = run_program(installed_programs::ogr2ogr, {"-f", "FlatGeobuf", "-a_srs", crs,
                                                              dir + "/" + name, dir + "/lines.geojson"});
  ASSERT_EQ(made.status, 0) << made.err;
}

// Link numbers as the network writer stores the links: link_number(net, i)
// of description link i, and the record's first (larger) node.
inline int link_number(const network_description& net, size_t description_index) {
  stored_links stored = store_links(net);
  for (size_t k = 0; k < stored.source.size(); k++)
    if (stored.source[k] == description_index) return static_cast<int>(k + 1);
  ADD_FAILURE() << "no link " << description_index;
  return 0;
}

// A sidecar in EPSG:3006 that names the line file NET.lines.fgb.
inline nlohmann::json sidecar_with_lines() {
  nlohmann::json s = projected_sidecar();
  s["geometry"] = {{"file", "NET.lines.fgb"}, {"format", "FlatGeobuf"}, {"link_field", "link"}};
  return s;
}

// Longitude and latitude of network coordinates (units of 100 m) of the
// projected sidecar.
inline std::pair<double, double> lon_lat_of(double x, double y) {
  static const transformation forward("EPSG:3006", "EPSG:4326");
  return forward(offset_x + 100 * x, offset_y + 100 * y);
}

// "LON,LAT" of network coordinates, to nine decimals (a tenth of a millimetre).
inline std::string position_of(double x, double y) {
  auto [lon, lat] = lon_lat_of(x, y);
  char text[64];
  std::snprintf(text, sizeof text, "%.9f,%.9f", lon, lat);
  return text;
}

}  // namespace query_test
