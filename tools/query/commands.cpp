// The three questions of the query tool and their output.
#include <algorithm>
#include <iterator>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "frame/frame.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "tool.h"
#include "ui/ui.h"

namespace {

// One full search from `from`, exactly as the planner runs it outside the
// Route command (which alone polls the pointer during a search). What the
// search writes to the console (the planner's "tabel bottom" line) goes to
// standard error, as query_open_network set it: standard output carries the
// answer.
void search_from(uint16_t from) {
  menu_choice = 0;
  abort_flag = 0;
  search_start = from;
  shortest_path_search();
}

struct leg_result {
  uint16_t from = 0, to = 0;
  int64_t distance = 0, time = 0;        // the leg's work-record figures
  int64_t trip_distance = 0, trip_time = 0;
  std::string leg_figures, trip_figures;  // as the planner's bar shows them
  std::vector<uint16_t> nodes;            // from `from` to `to`
};

using json = nlohmann::ordered_json;

// Longitude and latitude to seven decimals (about a centimetre), network
// coordinates as whole numbers.
json point_json(uint16_t node) {
  double x, y;
  query_geo_point(pointer_coord[node - 1].x, pointer_coord[node - 1].y, &x, &y);
  if (!query_geo_projected()) return json::array({std::llround(x), std::llround(y)});
  return json::array({std::round(x * 1e7) / 1e7, std::round(y * 1e7) / 1e7});
}

// A FeatureCollection; without a sidecar's projection its coordinates are
// the network's own units, which a named crs member says.
json feature_collection() {
  json collection = {{"type", "FeatureCollection"}};
  if (!query_geo_projected())
    collection["crs"] = {{"type", "name"}, {"properties", {{"name", query_geo_crs_name()}}}};
  collection["features"] = json::array();
  return collection;
}

json feature(json properties, json geometry) {
  return {{"type", "Feature"}, {"properties", std::move(properties)}, {"geometry", std::move(geometry)}};
}

void print_json(const json& document) { std::printf("%s\n", document.dump().c_str()); }

// A figure of a node that a search did not reach is null.
json reached_or_null(bool reached, int64_t value) { return reached ? json(value) : json(nullptr); }

void open_geo_or_warn() {
  std::string error;
  if (!query_geo_open(&error)) tool_fail(error);
}

// Status names of the work records.
const char* status_name(uint8_t status) {
  return status == STATUS_SETTLED ? "settled" : status == STATUS_CANDIDATE ? "candidate" : "unreached";
}

}  // namespace

int query_route(const query_options& options, const std::vector<uint16_t>& given) {
  // FROM, the VIAs in turn, then TO.
  std::vector<uint16_t> stops;
  stops.push_back(given[0]);
  for (size_t i = 2; i < given.size(); i++) stops.push_back(given[i]);
  stops.push_back(given[1]);

  std::vector<leg_result> legs;
  int64_t total_distance = 0, total_time = 0;
  for (size_t i = 0; i + 1 < stops.size(); i++) {
    leg_result leg;
    leg.from = stops[i];
    leg.to = stops[i + 1];
    search_from(leg.from);
    const work_record& end = pointer_kortste[leg.to - 1];
    if (end.status != STATUS_SETTLED)
      tool_fail("node " + std::to_string(leg.to) + " cannot be reached from node " + std::to_string(leg.from));
    for (uint16_t n = leg.to;; n = pointer_kortste[n - 1].predecessor) {
      leg.nodes.push_back(n);
      if (n == leg.from || leg.nodes.size() > node_count) break;
    }
    std::reverse(leg.nodes.begin(), leg.nodes.end());
    leg.distance = end.distance;
    leg.time = end.time;
    char figures[80];
    format_route_figures(figures, sizeof figures, "%5li.%1li Km%3li:%2li", leg.distance, leg.time);
    leg.leg_figures = figures;
    format_route_figures(figures, sizeof figures, "%4li.%1li Km%3li:%2li", total_distance + leg.distance,
                         total_time + leg.time);
    leg.trip_figures = figures;
    total_distance += leg.distance;
    total_time += leg.time;
    leg.trip_distance = total_distance;
    leg.trip_time = total_time;
    legs.push_back(leg);
  }

  if (options.format == query_format::text) {
    for (size_t i = 0; i < legs.size(); i++) {
      const leg_result& leg = legs[i];
      std::printf("leg %zu: node %u %s-> node %u %s\n", i + 1, leg.from,
                  query_node_name(leg.from).empty() ? "" : ("(" + query_node_name(leg.from) + ") ").c_str(), leg.to,
                  query_node_name(leg.to).empty() ? "" : ("(" + query_node_name(leg.to) + ")").c_str());
      std::printf("  leg  %s\n  trip %s\n  nodes", leg.leg_figures.c_str(), leg.trip_figures.c_str());
      for (uint16_t n : leg.nodes) std::printf(" %u", n);
      std::printf("\n");
    }
    return 0;
  }
  if (options.format == query_format::json) {
    json out = {{"legs", json::array()}};
    for (const leg_result& leg : legs)
      out["legs"].push_back({{"from", leg.from},
                             {"from_name", query_node_name(leg.from)},
                             {"to", leg.to},
                             {"to_name", query_node_name(leg.to)},
                             {"distance_units", leg.distance},
                             {"time_units", leg.time},
                             {"leg", leg.leg_figures},
                             {"trip", leg.trip_figures},
                             {"nodes", leg.nodes}});
    out["trip"] = legs.back().trip_figures;
    print_json(out);
    return 0;
  }
  open_geo_or_warn();
  json out = feature_collection();
  for (size_t i = 0; i < legs.size(); i++) {
    const leg_result& leg = legs[i];
    json line = json::array();
    for (uint16_t n : leg.nodes) line.push_back(point_json(n));
    // A leg that starts and ends at one node is still a valid line.
    if (leg.nodes.size() == 1) line.push_back(point_json(leg.nodes[0]));
    out["features"].push_back(feature({{"leg", i + 1},
                                       {"from", leg.from},
                                       {"from_name", query_node_name(leg.from)},
                                       {"to", leg.to},
                                       {"to_name", query_node_name(leg.to)},
                                       {"leg_figures", leg.leg_figures},
                                       {"trip_figures", leg.trip_figures}},
                                      {{"type", "LineString"}, {"coordinates", std::move(line)}}));
  }
  print_json(out);
  return 0;
}

int query_search(const query_options& options, uint16_t from) {
  search_from(from);
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::geojson) open_geo_or_warn();
  if (format == query_format::csv) std::printf("node,x,y,distance,time,predecessor,status\n");
  if (format == query_format::text)
    std::printf("%6s %6s %6s %8s %8s %11s %s\n", "node", "x", "y", "distance", "time", "predecessor", "status");
  json out = format == query_format::geojson ? feature_collection() : json::array();
  for (uint16_t n = 1; n <= node_count; n++) {
    const work_record& w = pointer_kortste[n - 1];
    bool reached = w.status != STATUS_UNREACHED;
    const coord_record& c = pointer_coord[n - 1];
    std::string d = reached ? std::to_string(w.distance) : "", t = reached ? std::to_string(w.time) : "",
                p = reached ? std::to_string(w.predecessor) : "";
    switch (format) {
      case query_format::csv:
        std::printf("%u,%u,%u,%s,%s,%s,%s\n", n, c.x, c.y, d.c_str(), t.c_str(), p.c_str(), status_name(w.status));
        break;
      case query_format::text:
        std::printf("%6u %6u %6u %8s %8s %11s %s\n", n, c.x, c.y, d.empty() ? "-" : d.c_str(),
                    t.empty() ? "-" : t.c_str(), p.empty() ? "-" : p.c_str(), status_name(w.status));
        break;
      case query_format::json:
        out.push_back({{"node", n},
                       {"x", c.x},
                       {"y", c.y},
                       {"distance", reached_or_null(reached, w.distance)},
                       {"time", reached_or_null(reached, w.time)},
                       {"predecessor", reached_or_null(reached, w.predecessor)},
                       {"status", status_name(w.status)}});
        break;
      case query_format::geojson:
        out["features"].push_back(feature({{"node", n},
                                           {"distance", reached_or_null(reached, w.distance)},
                                           {"time", reached_or_null(reached, w.time)},
                                           {"predecessor", reached_or_null(reached, w.predecessor)},
                                           {"status", status_name(w.status)}},
                                          {{"type", "Point"}, {"coordinates", point_json(n)}}));
        break;
    }
  }
  if (format == query_format::json || format == query_format::geojson) print_json(out);
  return 0;
}

int query_isochrones(const query_options& options, const std::vector<uint16_t>& origins) {
  // Per node the smallest value over the searches that reached it; a node that
  // no search reached has no value.
  std::vector<int64_t> best(node_count, -1);
  for (uint16_t origin : origins) {
    search_from(origin);
    for (uint16_t n = 1; n <= node_count; n++) {
      const work_record& w = pointer_kortste[n - 1];
      if (w.status != STATUS_SETTLED) continue;
      int64_t v = options.by_time ? w.time : w.distance;
      if (best[n - 1] < 0 || v < best[n - 1]) best[n - 1] = v;
    }
  }
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::geojson) open_geo_or_warn();
  const char* measure = options.by_time ? "time" : "distance";
  if (format == query_format::csv) std::printf("node,x,y,%s,iso_value,band\n", measure);
  if (format == query_format::text) std::printf("%6s %6s %6s %8s %10s %s\n", "node", "x", "y", measure, "iso_value", "band");
  json out = format == query_format::geojson ? feature_collection() : json::array();
  for (uint16_t n = 1; n <= node_count; n++) {
    int64_t v = best[n - 1];
    bool reached = v >= 0;
    const coord_record& c = pointer_coord[n - 1];
    const uint16_t value = static_cast<uint16_t>(reached ? v : 0);
    int64_t iso = reached ? isochrone_value(options.by_time ? isochrones_by_time : isochrones_by_distance, value, value) : 0;
    int64_t band = reached ? isochrone_band_entry(iso) : 0;
    std::string vs = reached ? std::to_string(v) : "", is = reached ? std::to_string(iso) : "",
                bs = reached ? std::to_string(band) : "";
    switch (format) {
      case query_format::csv:
        std::printf("%u,%u,%u,%s,%s,%s\n", n, c.x, c.y, vs.c_str(), is.c_str(), bs.c_str());
        break;
      case query_format::text:
        std::printf("%6u %6u %6u %8s %10s %s\n", n, c.x, c.y, reached ? vs.c_str() : "-", reached ? is.c_str() : "-",
                    reached ? bs.c_str() : "-");
        break;
      case query_format::json:
        out.push_back({{"node", n},
                       {"x", c.x},
                       {"y", c.y},
                       {measure, reached_or_null(reached, v)},
                       {"iso_value", reached_or_null(reached, iso)},
                       {"band", reached_or_null(reached, band)}});
        break;
      case query_format::geojson:
        out["features"].push_back(feature({{"node", n},
                                           {measure, reached_or_null(reached, v)},
                                           {"iso_value", reached_or_null(reached, iso)},
                                           {"band", reached_or_null(reached, band)}},
                                          {{"type", "Point"}, {"coordinates", point_json(n)}}));
        break;
    }
  }
  if (format == query_format::json || format == query_format::geojson) print_json(out);
  return 0;
}

int query_info(const query_options& options) {
  int32_t named = 0;
  for (uint16_t n = 1; n <= node_count; n++) named += pointer_ingang[n - 1] != 0;
  struct item {
    const char* name;
    int64_t value;
  } items[] = {
      {"nodes", node_count},          {"links", link_count},
      {"named_nodes", named},         {"listed_places", place_count},
      {"x_min", map_x_min},           {"y_min", map_y_min},
      {"x_max", map_x_max},           {"y_max", map_y_max},
      {"time_percentage", time_percentage}, {"distance_factor", distance_factor},
      {"coordinate_factor", coordinate_factor},
  };
  if (options.format == query_format::json) {
    json out = json::object();
    for (const item& i : items) out[i.name] = i.value;
    print_json(out);
  } else if (options.format == query_format::csv) {
    std::printf("name,value\n");
    for (const item& i : items) std::printf("%s,%" PRId64 "\n", i.name, i.value);
  } else {
    for (const item& i : items) std::printf("%-18s %" PRId64 "\n", i.name, i.value);
  }
  return 0;
}
