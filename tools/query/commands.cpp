// The three questions of the query tool and their output.
#include <algorithm>
#include <iterator>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/frame.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "ui/ui.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "quorvel-query: %s\n", message.c_str());
  program_exit(1);
}

// One full search from `from`, exactly as the planner runs it outside the
// Route command (which alone polls the pointer during a search). What the
// search writes to standard output (the planner's "tabel bottom" line) goes
// to standard error here: standard output carries the answer.
void search_from(uint16_t from) {
  menu_choice = 0;
  abort_flag = 0;
  search_start = from;
  std::fflush(stdout);
  const int answer = dup(STDOUT_FILENO);
  if (answer >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  shortest_path_search();
  std::fflush(stdout);
  if (answer >= 0) {
    dup2(answer, STDOUT_FILENO);
    close(answer);
  }
}

struct leg_result {
  uint16_t from = 0, to = 0;
  int64_t distance = 0, time = 0;        // the leg's work-record figures
  int64_t trip_distance = 0, trip_time = 0;
  std::string leg_figures, trip_figures;  // as the planner's bar shows them
  std::vector<uint16_t> nodes;            // from `from` to `to`
};

std::string coordinate_text(double v, bool projected) {
  char buf[40];
  std::snprintf(buf, sizeof buf, projected ? "%.7f" : "%.0f", v);
  return buf;
}

std::string point_json(uint16_t node) {
  double x, y;
  query_geo_point(pointer_coord[node - 1].x, pointer_coord[node - 1].y, &x, &y);
  bool projected = query_geo_projected();
  return "[" + coordinate_text(x, projected) + "," + coordinate_text(y, projected) + "]";
}

std::string crs_member() {
  if (query_geo_projected()) return "";
  // Without a sidecar the coordinates are the network's own units.
  return ",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":" + json_quote(query_geo_crs_name()) + "}}";
}

void open_geo_or_warn() {
  std::string error;
  if (!query_geo_open(&error)) fail(error);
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
      fail("node " + std::to_string(leg.to) + " cannot be reached from node " + std::to_string(leg.from));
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
    std::printf("{\"legs\":[");
    for (size_t i = 0; i < legs.size(); i++) {
      const leg_result& leg = legs[i];
      std::printf("%s\n{\"leg\":%zu,\"from\":%u,\"from_name\":%s,\"to\":%u,\"to_name\":%s,"
                  "\"distance_units\":%" PRId64 ",\"time_units\":%" PRId64 ",\"leg\":%s,\"trip\":%s,\"nodes\":[",
                  i ? "," : "", i + 1, leg.from, json_quote(query_node_name(leg.from)).c_str(), leg.to,
                  json_quote(query_node_name(leg.to)).c_str(), leg.distance, leg.time,
                  json_quote(leg.leg_figures).c_str(), json_quote(leg.trip_figures).c_str());
      for (size_t k = 0; k < leg.nodes.size(); k++) std::printf("%s%u", k ? "," : "", leg.nodes[k]);
      std::printf("]}");
    }
    std::printf("\n],\"trip\":%s}\n", json_quote(legs.back().trip_figures).c_str());
    return 0;
  }
  open_geo_or_warn();
  std::printf("{\"type\":\"FeatureCollection\"%s,\"features\":[", crs_member().c_str());
  for (size_t i = 0; i < legs.size(); i++) {
    const leg_result& leg = legs[i];
    std::printf("%s\n{\"type\":\"Feature\",\"properties\":{\"leg\":%zu,\"from\":%u,\"from_name\":%s,\"to\":%u,"
                "\"to_name\":%s,\"leg_figures\":%s,\"trip_figures\":%s},\"geometry\":{\"type\":\"LineString\","
                "\"coordinates\":[",
                i ? "," : "", i + 1, leg.from, json_quote(query_node_name(leg.from)).c_str(), leg.to,
                json_quote(query_node_name(leg.to)).c_str(), json_quote(leg.leg_figures).c_str(),
                json_quote(leg.trip_figures).c_str());
    for (size_t k = 0; k < leg.nodes.size(); k++) std::printf("%s%s", k ? "," : "", point_json(leg.nodes[k]).c_str());
    // A leg that starts and ends at one node is still a valid line.
    if (leg.nodes.size() == 1) std::printf(",%s", point_json(leg.nodes[0]).c_str());
    std::printf("]}}");
  }
  std::printf("\n]}\n");
  return 0;
}

int query_search(const query_options& options, uint16_t from) {
  search_from(from);
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::geojson) open_geo_or_warn();
  if (format == query_format::csv) std::printf("node,x,y,distance,time,predecessor,status\n");
  if (format == query_format::text)
    std::printf("%6s %6s %6s %8s %8s %11s %s\n", "node", "x", "y", "distance", "time", "predecessor", "status");
  if (format == query_format::json) std::printf("[");
  if (format == query_format::geojson)
    std::printf("{\"type\":\"FeatureCollection\"%s,\"features\":[", crs_member().c_str());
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
        std::printf("%s\n{\"node\":%u,\"x\":%u,\"y\":%u,\"distance\":%s,\"time\":%s,\"predecessor\":%s,\"status\":\"%s\"}",
                    n > 1 ? "," : "", n, c.x, c.y, reached ? d.c_str() : "null", reached ? t.c_str() : "null",
                    reached ? p.c_str() : "null", status_name(w.status));
        break;
      case query_format::geojson:
        std::printf("%s\n{\"type\":\"Feature\",\"properties\":{\"node\":%u,\"distance\":%s,\"time\":%s,"
                    "\"predecessor\":%s,\"status\":\"%s\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":%s}}",
                    n > 1 ? "," : "", n, reached ? d.c_str() : "null", reached ? t.c_str() : "null",
                    reached ? p.c_str() : "null", status_name(w.status), point_json(n).c_str());
        break;
    }
  }
  if (format == query_format::json) std::printf("\n]\n");
  if (format == query_format::geojson) std::printf("\n]}\n");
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
  if (format == query_format::json) std::printf("[");
  if (format == query_format::geojson)
    std::printf("{\"type\":\"FeatureCollection\"%s,\"features\":[", crs_member().c_str());
  for (uint16_t n = 1; n <= node_count; n++) {
    int64_t v = best[n - 1];
    const coord_record& c = pointer_coord[n - 1];
    const int16_t mode = options.by_time ? isochrones_by_time : isochrones_by_distance;
    int64_t iso = v < 0 ? 0 : isochrone_value(mode, (uint16_t)v, (uint16_t)v);
    std::string vs = v < 0 ? "" : std::to_string(v), is = v < 0 ? "" : std::to_string(iso),
                bs = v < 0 ? "" : std::to_string(isochrone_band_entry(iso));
    switch (format) {
      case query_format::csv:
        std::printf("%u,%u,%u,%s,%s,%s\n", n, c.x, c.y, vs.c_str(), is.c_str(), bs.c_str());
        break;
      case query_format::text:
        std::printf("%6u %6u %6u %8s %10s %s\n", n, c.x, c.y, v < 0 ? "-" : vs.c_str(), v < 0 ? "-" : is.c_str(),
                    v < 0 ? "-" : bs.c_str());
        break;
      case query_format::json:
        std::printf("%s\n{\"node\":%u,\"x\":%u,\"y\":%u,\"%s\":%s,\"iso_value\":%s,\"band\":%s}", n > 1 ? "," : "", n,
                    c.x, c.y, measure, v < 0 ? "null" : vs.c_str(), v < 0 ? "null" : is.c_str(),
                    v < 0 ? "null" : bs.c_str());
        break;
      case query_format::geojson:
        std::printf("%s\n{\"type\":\"Feature\",\"properties\":{\"node\":%u,\"%s\":%s,\"iso_value\":%s,\"band\":%s},"
                    "\"geometry\":{\"type\":\"Point\",\"coordinates\":%s}}",
                    n > 1 ? "," : "", n, measure, v < 0 ? "null" : vs.c_str(), v < 0 ? "null" : is.c_str(),
                    v < 0 ? "null" : bs.c_str(), point_json(n).c_str());
        break;
    }
  }
  if (format == query_format::json) std::printf("\n]\n");
  if (format == query_format::geojson) std::printf("\n]}\n");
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
    std::printf("{");
    for (size_t i = 0; i < std::size(items); i++)
      std::printf("%s\"%s\":%" PRId64, i ? "," : "", items[i].name, items[i].value);
    std::printf("}\n");
  } else if (options.format == query_format::csv) {
    std::printf("name,value\n");
    for (const item& i : items) std::printf("%s,%" PRId64 "\n", i.name, i.value);
  } else {
    for (const item& i : items) std::printf("%-18s %" PRId64 "\n", i.name, i.value);
  }
  return 0;
}
