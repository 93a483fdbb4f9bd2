// The three questions of the query tool and their output.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "tool.h"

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
  int64_t distance = 0, time = 0;         // the leg's work-record figures
  std::string leg_figures, trip_figures;  // as the planner's bar shows them
  std::vector<uint16_t> nodes;            // from `from` to `to`
  std::vector<uint16_t> links;            // links[k] joins nodes[k] and nodes[k + 1]
};

using json = nlohmann::ordered_json;

// Where a node lies: on its links' lines when the sidecar names a line file.
json point_json(uint16_t node) { return query_position_json(query_node_metres(node)); }

// A leg along its links' lines, no position twice in a row; a leg that
// never leaves its node is a point.
json leg_geometry(const leg_result& leg) {
  json line = json::array();
  for (const query_xy& p : query_path_metres(leg.nodes, leg.links)) {
    json position = query_position_json(p);
    if (line.empty() || line.back() != position) line.push_back(std::move(position));
  }
  if (line.size() == 1) return {{"type", "Point"}, {"coordinates", line[0]}};
  return {{"type", "LineString"}, {"coordinates", std::move(line)}};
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
      tool_fail("node " + std::to_string(leg.to) + " cannot be reached from node " +
                std::to_string(leg.from));
    for (uint16_t n = leg.to;; n = pointer_kortste[n - 1].predecessor) {
      leg.nodes.push_back(n);
      if (n == leg.from || leg.nodes.size() > node_count) break;
    }
    std::reverse(leg.nodes.begin(), leg.nodes.end());
    for (size_t k = 0; k + 1 < leg.nodes.size(); k++)
      leg.links.push_back(query_link_between(leg.nodes[k], leg.nodes[k + 1]));
    leg.distance = end.distance;
    leg.time = end.time;
    char figures[80];
    format_route_figures(figures, sizeof figures, "%5li.%1li Km%3li:%2li", leg.distance, leg.time);
    leg.leg_figures = figures;
    total_distance += leg.distance;
    total_time += leg.time;
    format_route_figures(figures, sizeof figures, "%4li.%1li Km%3li:%2li", total_distance, total_time);
    leg.trip_figures = figures;
    legs.push_back(leg);
  }

  if (options.format == query_format::text) {
    for (size_t i = 0; i < legs.size(); i++) {
      const leg_result& leg = legs[i];
      std::printf("leg %zu: node %u %s-> node %u %s\n", i + 1, leg.from,
                  query_node_name(leg.from).empty() ? "" : ("(" + query_node_name(leg.from) + ") ").c_str(),
                  leg.to,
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
  query_geo_open();
  json out = feature_collection();
  for (size_t i = 0; i < legs.size(); i++) {
    const leg_result& leg = legs[i];
    out["features"].push_back(feature({{"leg", i + 1},
                                       {"from", leg.from},
                                       {"from_name", query_node_name(leg.from)},
                                       {"to", leg.to},
                                       {"to_name", query_node_name(leg.to)},
                                       {"leg_figures", leg.leg_figures},
                                       {"trip_figures", leg.trip_figures}},
                                      leg_geometry(leg)));
  }
  print_json(out);
  return 0;
}

int query_search(const query_options& options, uint16_t from) {
  search_from(from);
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::geojson) query_geo_open();
  if (format == query_format::csv) std::printf("node,x,y,distance,time,predecessor,status\n");
  if (format == query_format::text)
    std::printf("%6s %6s %6s %8s %8s %11s %s\n", "node", "x", "y", "distance", "time", "predecessor",
                "status");
  json out = format == query_format::geojson ? feature_collection() : json::array();
  for (uint16_t n = 1; n <= node_count; n++) {
    const work_record& w = pointer_kortste[n - 1];
    bool reached = w.status != STATUS_UNREACHED;
    const coord_record& c = pointer_coord[n - 1];
    std::string d = reached ? std::to_string(w.distance) : "", t = reached ? std::to_string(w.time) : "",
                p = reached ? std::to_string(w.predecessor) : "";
    switch (format) {
      case query_format::csv:
        std::printf("%u,%u,%u,%s,%s,%s,%s\n", n, c.x, c.y, d.c_str(), t.c_str(), p.c_str(),
                    status_name(w.status));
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
  if (format == query_format::geojson) query_geo_open();
  const char* measure = options.by_time ? "time" : "distance";
  if (format == query_format::csv) std::printf("node,x,y,%s,iso_value,band\n", measure);
  if (format == query_format::text)
    std::printf("%6s %6s %6s %8s %10s %s\n", "node", "x", "y", measure, "iso_value", "band");
  json out = format == query_format::geojson ? feature_collection() : json::array();
  // With --bands a node's band is its number among them (none beyond the
  // last); else the colour entry of the planner's bands.
  const bool own_bands = !options.bands.empty();
  std::vector<int> bands(node_count, 0);
  if (own_bands)
    for (uint16_t n = 1; n <= node_count; n++)
      bands[n - 1] = query_band_of(best[n - 1], options.by_time, options.bands);
  if (own_bands && format == query_format::geojson) {
    out["features"] = query_band_features(bands, options);
    print_json(out);
    return 0;
  }
  for (uint16_t n = 1; n <= node_count; n++) {
    int64_t v = best[n - 1];
    bool reached = v >= 0;
    const coord_record& c = pointer_coord[n - 1];
    const uint16_t value = static_cast<uint16_t>(reached ? v : 0);
    int64_t iso =
        reached ? isochrone_value(options.by_time ? isochrones_by_time : isochrones_by_distance, value, value)
                : 0;
    int64_t band = !reached ? 0 : own_bands ? bands[n - 1] : isochrone_band_entry(iso);
    bool banded = reached && band != 0;
    std::string vs = reached ? std::to_string(v) : "", is = reached ? std::to_string(iso) : "",
                bs = banded ? std::to_string(band) : "";
    switch (format) {
      case query_format::csv:
        std::printf("%u,%u,%u,%s,%s,%s\n", n, c.x, c.y, vs.c_str(), is.c_str(), bs.c_str());
        break;
      case query_format::text:
        std::printf("%6u %6u %6u %8s %10s %s\n", n, c.x, c.y, reached ? vs.c_str() : "-",
                    reached ? is.c_str() : "-", banded ? bs.c_str() : "-");
        break;
      case query_format::json:
        out.push_back({{"node", n},
                       {"x", c.x},
                       {"y", c.y},
                       {measure, reached_or_null(reached, v)},
                       {"iso_value", reached_or_null(reached, iso)},
                       {"band", reached_or_null(banded, band)}});
        break;
      case query_format::geojson:
        out["features"].push_back(feature({{"node", n},
                                           {measure, reached_or_null(reached, v)},
                                           {"iso_value", reached_or_null(reached, iso)},
                                           {"band", reached_or_null(banded, band)}},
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
      {"nodes", node_count},
      {"links", link_count},
      {"named_nodes", named},
      {"listed_places", place_count},
      {"x_min", map_x_min},
      {"y_min", map_y_min},
      {"x_max", map_x_max},
      {"y_max", map_y_max},
      {"time_percentage", time_percentage},
      {"distance_factor", distance_factor},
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
