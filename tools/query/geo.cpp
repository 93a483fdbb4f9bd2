// The sidecar NAME.geo.json (parameter line 11) and the coordinates of the
// query's geometry: network coordinates, the projection's metres, and
// longitude and latitude through the inverse projection.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "network/files.h"
#include "network/network.h"
#include "query.h"
#include "state/parameters.h"
#include "tool.h"

namespace {

struct geo_state {
  bool opened = false;
  bool projected = false;
  std::string definition;  // the network's projection as the sidecar gives it
  double unit_m = 100.0;   // metres per network coordinate unit
  double offset_x = 0.0;   // projected metres of network coordinate 0
  double offset_y = 0.0;
  std::string crs = "network coordinates";
};
geo_state geo;

// The error is kept here, not raised while reading, so that query_sidecar reports it to whoever
// asks for the document.
struct sidecar_state {
  bool read = false;
  std::string error;  // why the sidecar could not be read ("" when it could)
  nlohmann::json document;
};
sidecar_state sidecar;

void read_sidecar() {
  if (sidecar.read) return;
  sidecar.read = true;
  const std::string& name = parameter_lines[parameter_sidecar];
  if (name.empty() || name[0] == '*') return;
  const std::string path = named_file_path(name);
  std::error_code exists_error;
  if (!std::filesystem::exists(path, exists_error)) return;  // no sidecar: network coordinates
  tool_check_input(path);
  std::ifstream in(path);
  if (!in) {
    sidecar.error = "cannot read the sidecar " + name;
    return;
  }
  try {
    sidecar.document = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    sidecar.error = "the sidecar " + name + " is not valid JSON: " + e.what();
    return;
  }
  if (!sidecar.document.is_object()) {
    sidecar.error = "the sidecar " + name + " is not a JSON object";
    sidecar.document = nullptr;
  }
}

// The sidecar's projection: under "projection", or the sidecar itself.
const nlohmann::json& projection_of(const nlohmann::json& j) {
  return j.contains("projection") && j["projection"].is_object() ? j["projection"] : j;
}

// The first key that holds a number wins; one of another type is passed over as if it were absent.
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

// Lives as long as the program, so query_sidecar can return a reference to it.
const nlohmann::json empty_object = nlohmann::json::object();

// A PROJ transformation is used by one thread at a time: every thread has
// its own, made from the definition when it first converts a position, with
// a context of its own.
struct thread_transform {
  PJ_CONTEXT* context = nullptr;
  PJ* transform = nullptr;  // from the network's projection to longitude/latitude
  thread_transform() = default;
  thread_transform(const thread_transform&) = delete;
  thread_transform& operator=(const thread_transform&) = delete;
  ~thread_transform() {
    if (transform) proj_destroy(transform);
    if (context) proj_context_destroy(context);
  }
};

// The transformation of the network's projection, or an error naming the
// sidecar.
PJ* make_transform(PJ_CONTEXT* context) {
  const std::string& name = parameter_lines[parameter_sidecar];
  PJ* raw = proj_create_crs_to_crs(context, geo.definition.c_str(), "EPSG:4326", nullptr);
  if (raw == nullptr)
    tool_fail("the projection of the sidecar " + name + " is not understood: " + geo.definition);
  PJ* transform = proj_normalize_for_visualization(context, raw);
  proj_destroy(raw);
  if (transform == nullptr)
    tool_fail("the projection of the sidecar " + name + " cannot be used: " + geo.definition);
  return transform;
}

PJ* this_threads_transform() {
  thread_local thread_transform mine;
  if (mine.transform == nullptr) {
    if (mine.context == nullptr) {
      mine.context = proj_context_create();
      proj_log_level(mine.context, PJ_LOG_NONE);
    }
    mine.transform = make_transform(mine.context);
  }
  return mine.transform;
}

}  // namespace

const nlohmann::json& query_sidecar() {
  read_sidecar();
  if (!sidecar.error.empty()) tool_fail(sidecar.error);
  return sidecar.document.is_object() ? sidecar.document : empty_object;
}

std::string query_sidecar_name() { return parameter_lines[parameter_sidecar]; }

std::string query_sidecar_crs() {
  return string_at(projection_of(query_sidecar()), {"crs", "proj", "definition", "proj4"});
}

void query_geo_open() {
  if (geo.opened) return;
  geo.opened = true;
  const nlohmann::json& j = query_sidecar();
  const std::string& name = parameter_lines[parameter_sidecar];
  // Projected metres = offset_m + unit_m * (x, y), given under "coordinates".
  const nlohmann::json& c =
      j.contains("coordinates") && j["coordinates"].is_object() ? j["coordinates"] : projection_of(j);
  geo.unit_m = number_at(c, {"unit_m"}, 100.0);
  if (!(geo.unit_m > 0) || !std::isfinite(geo.unit_m))
    tool_fail("the sidecar " + name + " gives a unit_m that is not a positive number");
  for (const char* key : {"offset_m", "offset"}) {
    if (c.contains(key) && c[key].is_array() && c[key].size() == 2 && c[key][0].is_number() &&
        c[key][1].is_number()) {
      geo.offset_x = c[key][0].get<double>();
      geo.offset_y = c[key][1].get<double>();
    }
  }
  const std::string crs = query_sidecar_crs();
  if (crs.empty()) return;  // a sidecar without a projection: network coordinates
  geo.definition = crs;
  this_threads_transform();  // a projection that cannot be used ends the run here
  geo.projected = true;
  geo.crs = "EPSG:4326";
}

bool query_geo_projected() { return geo.projected; }

std::string query_geo_crs_name() { return geo.crs; }

query_xy query_geo_metres(double x, double y) {
  // With a unit of 100 and an offset of 10000, coordinate 25 lies at 12500 metres; the unprojected
  // branch of query_geo_output turns 12500 back into 25.
  return {x * geo.unit_m + geo.offset_x, y * geo.unit_m + geo.offset_y};
}

query_xy query_geo_output(query_xy metres) {
  if (!geo.projected) return {(metres.x - geo.offset_x) / geo.unit_m, (metres.y - geo.offset_y) / geo.unit_m};
  PJ_COORD r = proj_trans(this_threads_transform(), PJ_FWD, proj_coord(metres.x, metres.y, 0, 0));
  return {r.xy.x, r.xy.y};
}

query_xy query_geo_from_lon_lat(double lon, double lat) {
  PJ_COORD r = proj_trans(this_threads_transform(), PJ_INV, proj_coord(lon, lat, 0, 0));
  return {r.xy.x, r.xy.y};
}

query_xy query_geo_output_rounded(query_xy metres) {
  const query_xy p = query_geo_output(metres);
  // Seven decimals of a degree are about a centimetre on the ground; network units keep two
  // decimals, a metre at the default unit.
  const double scale = geo.projected ? 1e7 : 1e2;
  return {std::round(p.x * scale) / scale, std::round(p.y * scale) / scale};
}

nlohmann::ordered_json query_position_json(query_xy metres) {
  const query_xy p = query_geo_output_rounded(metres);
  nlohmann::ordered_json position = nlohmann::ordered_json::array();
  for (double v : {p.x, p.y}) {
    // Whole network coordinates are written as integers, 25 and not 25.0. The bound keeps the cast
    // within int64_t.
    if (!geo.projected && v == std::floor(v) && std::fabs(v) < 1e15)
      position.push_back(static_cast<int64_t>(v));
    else
      position.push_back(v);
  }
  return position;
}
