// The sidecar NAME.geo.json (parameter line 11) and the inverse projection
// from network coordinates to longitude and latitude.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "frame/frame.h"
#include "network/network.h"
#include "query.h"
#include "tool.h"

namespace {

struct geo_state {
  bool opened = false;
  bool projected = false;
  PJ_CONTEXT* context = nullptr;
  PJ* transform = nullptr;  // from the network's projection to longitude/latitude
  double unit_m = 100.0;    // metres per network coordinate unit
  double offset_x = 0.0;    // projected metres of network coordinate 0
  double offset_y = 0.0;
  std::string crs = "network coordinates";
};
geo_state geo;

double number_at(const nlohmann::json& j, std::initializer_list<const char*> keys, double fallback) {
  for (const char* k : keys)
    if (j.contains(k) && j[k].is_number()) return j[k].get<double>();
  return fallback;
}

std::string string_at(const nlohmann::json& j, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (j.contains(k) && j[k].is_string()) return j[k].get<std::string>();
  return "";
}

}  // namespace

bool query_geo_open(std::string* error) {
  if (geo.opened) return true;
  geo.opened = true;
  const std::string& name = parameter_lines[10];
  std::error_code exists_error;
  if (!name.empty() && name[0] != '*' && std::filesystem::exists(name, exists_error)) tool_check_input(name);
  std::ifstream in(name);
  if (name.empty() || name[0] == '*' || !in) return true;  // no sidecar: network coordinates
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    *error = "the sidecar " + name + " is not valid JSON: " + e.what();
    return false;
  }
  const nlohmann::json& p = j.contains("projection") && j["projection"].is_object() ? j["projection"] : j;
  std::string crs = string_at(p, {"crs", "proj", "definition", "proj4"});
  if (crs.empty()) return true;  // a sidecar without a projection: network coordinates
  // Projected metres = offset_m + unit_m * (x, y), given under "coordinates".
  const nlohmann::json& c = j.contains("coordinates") && j["coordinates"].is_object() ? j["coordinates"] : p;
  geo.unit_m = number_at(c, {"unit_m"}, 100.0);
  for (const char* key : {"offset_m", "offset"}) {
    if (c.contains(key) && c[key].is_array() && c[key].size() == 2 && c[key][0].is_number() && c[key][1].is_number()) {
      geo.offset_x = c[key][0].get<double>();
      geo.offset_y = c[key][1].get<double>();
    }
  }
  geo.context = proj_context_create();
  proj_log_level(geo.context, PJ_LOG_NONE);
  PJ* raw = proj_create_crs_to_crs(geo.context, crs.c_str(), "EPSG:4326", nullptr);
  if (raw == nullptr) {
    *error = "the projection of the sidecar " + name + " is not understood: " + crs;
    return false;
  }
  geo.transform = proj_normalize_for_visualization(geo.context, raw);
  proj_destroy(raw);
  if (geo.transform == nullptr) {
    *error = "the projection of the sidecar " + name + " cannot be used: " + crs;
    return false;
  }
  geo.projected = true;
  geo.crs = "EPSG:4326";
  return true;
}

bool query_geo_projected() { return geo.projected; }

std::string query_geo_crs_name() { return geo.crs; }

void query_geo_point(uint16_t x, uint16_t y, double* out_x, double* out_y) {
  if (!geo.projected) {
    *out_x = x;
    *out_y = y;
    return;
  }
  PJ_COORD c = proj_coord(x * geo.unit_m + geo.offset_x, y * geo.unit_m + geo.offset_y, 0, 0);
  PJ_COORD r = proj_trans(geo.transform, PJ_FWD, c);
  *out_x = r.xy.x;
  *out_y = r.xy.y;
}
