// The questions of the query tool and their answers: route, search,
// isochrones, info and nearest.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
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
#include "text.h"
#include "tool.h"

namespace {

using json = nlohmann::ordered_json;

// printf into the answer.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
  // The text is first written into this stack buffer. vsnprintf returns the length the whole text
  // would have had even when it cut it, so n decides whether a second pass is needed.
  char small[256];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs a copy taken beforehand. It has to
  // be ended on both ways out, the error return included.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  // A negative length means the format could not be written; the answer then stays as it was.
  if (n < 0) {
    va_end(again);
    return;
  }
  // The buffer must also hold the closing zero, so 255 characters still fit and 256 go the long
  // way.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
  } else {
    // One byte more than the text, for the closing zero; only n characters are appended, so that
    // zero does not end up in the answer.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    out.append(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

// Where a node lies: on its links' lines when the sidecar names a line file.
json point_json(uint16_t node) { return query_position_json(query_node_metres(node)); }

// A leg along its links' lines, no position twice in a row; a leg that
// never leaves its node is a point.
json leg_geometry(const query_leg& leg) {
  json line = json::array();
  for (const query_xy& p : query_path_metres(leg.nodes, leg.links)) {
    json position = query_position_json(p);
    // The comparison is between positions already rounded for output, so two points that differ by
    // less than the rounding also become one.
    if (line.empty() || line.back() != position) line.push_back(std::move(position));
  }
  // A LineString needs at least two positions. A leg from a node to itself has only one left here,
  // hence the Point.
  if (line.size() == 1) return {{"type", "Point"}, {"coordinates", line[0]}};
  return {{"type", "LineString"}, {"coordinates", std::move(line)}};
}

// A FeatureCollection; without a sidecar's projection its coordinates are
// the network's own units, which a named crs member says.
json feature_collection() {
  json collection = {{"type", "FeatureCollection"}};
  // query_geo_projected stays false until query_geo_open has found a usable projection, so a
  // caller that wants longitude and latitude must open the sidecar before building a collection.
  if (!query_geo_projected())
    collection["crs"] = {{"type", "name"}, {"properties", {{"name", query_geo_crs_name()}}}};
  // The members keep the order in which they are set, so crs stands before features, and a
  // collection without features still has an empty array.
  collection["features"] = json::array();
  return collection;
}

json feature(json properties, json geometry) {
  return {{"type", "Feature"}, {"properties", std::move(properties)}, {"geometry", std::move(geometry)}};
}

query_answer json_answer(const json& document) {
  query_answer a;
  // The body is complete here; geojson_answer builds on this and changes only the content type.
  a.body = query_json_text(document);
  a.content_type = "application/json";
  return a;
}

query_answer geojson_answer(const json& document) {
  query_answer a = json_answer(document);
  a.content_type = "application/geo+json";
  return a;
}

// A figure of a node that a search did not reach is null.
json reached_or_null(bool reached, int64_t value) { return reached ? json(value) : json(nullptr); }

// Status names of the work records.
const char* status_name(uint8_t status) {
  // A value that is neither settled nor candidate reads as unreached.
  return status == STATUS_SETTLED ? "settled" : status == STATUS_CANDIDATE ? "candidate" : "unreached";
}

// Metres to a tenth, as snapping distances are given.
double tenths(double metres) { return std::round(metres * 10) / 10; }

// A node's longitude and latitude as members, when the projection is known.
void lon_lat_members(json& object, const std::string& prefix, uint16_t node) {
  // Without a projection point_json gives network units, which must not appear under the names lon
  // and lat, so the members are left out.
  if (!query_geo_projected()) return;
  const json p = point_json(node);
  // Positions hold longitude first and latitude second. The prefix "from_" gives from_lon and
  // from_lat.
  object[prefix + "lon"] = p[0];
  object[prefix + "lat"] = p[1];
}

// How a place reads in a line of text: its node, its name, and for a
// position how far the node lies from it.
std::string place_text(const query_place& place) {
  std::string s = "node " + std::to_string(place.node);
  std::string detail = place.name;
  if (place.position) {
    char far[96];
    // snprintf cuts the text at 95 characters, so a long given position cannot run past the array.
    std::snprintf(far, sizeof far, "%.1f m from %s", tenths(place.snap_m), place.given.c_str());
    // The comma appears only between a name and a distance: "node 12 (Name, 35.2 m from
    // 5.1,52.1)", or "node 12 (35.2 m from 5.1,52.1)" for a node without a name.
    detail += (detail.empty() ? "" : ", ") + std::string(far);
  }
  if (!detail.empty()) s += " (" + detail + ")";
  return s;
}

}  // namespace

std::string query_json_text(const json& document) {
  // The document is written on one line with UTF-8 left as it is. The replace handler puts a
  // replacement character where a name holds invalid UTF-8; the default handler would throw and
  // lose the whole answer.
  return document.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// The prefix decides the member names. "from" gives from, from_name, from_lon, from_lat and
// from_snap_m; an empty prefix gives node, name, lon, lat and snap_m. The snap distance appears
// only for a place given as a position.
void query_place_members(json& object, const std::string& prefix, const query_place& place) {
  object[prefix.empty() ? "node" : prefix] = place.node;
  object[prefix + (prefix.empty() ? "name" : "_name")] = place.name;
  lon_lat_members(object, prefix.empty() ? "" : prefix + "_", place.node);
  if (place.position) object[prefix + (prefix.empty() ? "snap_m" : "_snap_m")] = tenths(place.snap_m);
}

// Runs one search per leg and turns its work records into node lists, link figures and running
// totals. The given places must number at least two, which query_check_command requires of a
// route.
std::vector<query_leg> query_plan(const std::vector<query_place>& given) {
  // FROM, the VIAs in turn, then TO.
  std::vector<query_place> stops;
  // The places arrive as FROM, TO and then the VIAs, so A, B, C, D becomes the stops A, C, D, B
  // and the three legs A-C, C-D and D-B.
  stops.push_back(given[0]);
  for (size_t i = 2; i < given.size(); i++) stops.push_back(given[i]);
  stops.push_back(given[1]);

  std::vector<query_leg> legs;
  int64_t total_distance = 0, total_time = 0;
  for (size_t i = 0; i + 1 < stops.size(); i++) {
    query_leg leg;
    leg.from = stops[i];
    leg.to = stops[i + 1];
    // The search leaves its result in the shared records of pointer_kortste, where the next search
    // replaces it. All that a leg needs must therefore be copied out before the loop goes round.
    query_search_from(leg.from.node);
    // Nodes are numbered from 1 and the records from 0, hence the -1 throughout.
    const work_record& end = pointer_kortste[leg.to.node - 1];
    // Predecessors are followed only from a settled destination, since the walk below relies on a
    // chain leading back to the start.
    if (end.status != STATUS_SETTLED)
      tool_fail("node " + std::to_string(leg.to.node) + " cannot be reached from node " +
                std::to_string(leg.from.node));
    // The path is read backwards, from the destination over the predecessors to the start. When
    // both ends are the same node the walk stops at once with a single node.
    for (uint16_t n = leg.to.node;; n = pointer_kortste[n - 1].predecessor) {
      leg.nodes.push_back(n);
      // A path without repeats cannot hold more nodes than the network has, so the count ends the
      // walk even if the chain never comes back to the start.
      if (n == leg.from.node || leg.nodes.size() > node_count) break;
    }
    std::reverse(leg.nodes.begin(), leg.nodes.end());
    // A path of n nodes has n - 1 links; a leg of one node has none, and its lists stay empty.
    for (size_t k = 0; k + 1 < leg.nodes.size(); k++) {
      const work_record& a = pointer_kortste[leg.nodes[k] - 1];
      const work_record& b = pointer_kortste[leg.nodes[k + 1] - 1];
      leg.links.push_back(query_link_between(leg.nodes[k], leg.nodes[k + 1]));
      // The records count from the start of the leg, so a link's share is the difference between
      // its two ends: 120 at one node and 150 at the next make a link of 30. Time works the same
      // way.
      leg.link_distance.push_back(static_cast<uint16_t>(b.distance - a.distance));
      leg.link_time.push_back(static_cast<uint16_t>(b.time - a.time));
    }
    // end still refers to this leg's search, because no other has run since.
    leg.distance = end.distance;
    leg.time = end.time;
    char figures[80];
    format_route_figures(figures, sizeof figures, leg_figures_format, leg.distance, leg.time);
    leg.leg_figures = figures;
    // The totals grow before the trip figures are made, so a leg's trip includes the leg itself:
    // legs of 100 and 50 show trips of 100 and 150.
    total_distance += leg.distance;
    total_time += leg.time;
    format_route_figures(figures, sizeof figures, trip_figures_format, total_distance, total_time);
    leg.trip_figures = figures;
    leg.trip_distance = total_distance;
    leg.trip_time = total_time;
    legs.push_back(leg);
  }
  return legs;
}

query_answer query_route(const query_options& options, const std::vector<query_place>& given) {
  // The positions built below depend on the projection this opens; the text branch here writes
  // none. Opening again does no harm, as query_geo_open returns at once the second time.
  if (options.format != query_format::text) query_geo_open();
  const std::vector<query_leg> legs = query_plan(given);
  const std::vector<query_step> steps = options.steps ? query_steps(legs) : std::vector<query_step>{};
  // There is at least one leg, because a route has at least two places. The last leg's trip
  // figures are those of the whole route.
  const query_leg& last = legs.back();
  if (options.format == query_format::gpx) return query_route_gpx(legs, options);

  if (options.format == query_format::text) {
    query_answer a;
    for (size_t i = 0; i < legs.size(); i++) {
      const query_leg& leg = legs[i];
      appendf(a.body, "leg %zu: %s -> %s\n", i + 1, place_text(leg.from).c_str(), place_text(leg.to).c_str());
      // The bar's figures (the trip's one column narrower), then metres and
      // seconds, each in a column of its own.
      appendf(a.body, "  leg  %s %10" PRId64 " m %10.2f s\n", leg.leg_figures.c_str(),
              query_distance_m(leg.distance), query_time_s(leg.time));
      appendf(a.body, "  trip  %s %10" PRId64 " m %10.2f s\n", leg.trip_figures.c_str(),
              query_distance_m(leg.trip_distance), query_time_s(leg.trip_time));
      a.body += "  nodes";
      for (uint16_t n : leg.nodes) appendf(a.body, " %u", n);
      a.body += "\n";
    }
    // The list is empty unless --steps was given, so no separate test of the option is needed.
    if (!steps.empty()) a.body += query_steps_text(steps);
    return a;
  }
  // Shared by the JSON and GeoJSON branches so that both name a leg's members alike. The units
  // members are the raw figures of the search, the others their conversion to metres and seconds.
  auto leg_members = [](json& object, const query_leg& leg) {
    query_place_members(object, "from", leg.from);
    query_place_members(object, "to", leg.to);
    object["distance_units"] = leg.distance;
    object["time_units"] = leg.time;
    object["distance_m"] = query_distance_m(leg.distance);
    object["time_s"] = query_time_s(leg.time);
  };
  if (options.format == query_format::json) {
    json out = {{"legs", json::array()}};
    for (const query_leg& leg : legs) {
      json object = json::object();
      leg_members(object, leg);
      object["leg"] = leg.leg_figures;
      object["trip"] = leg.trip_figures;
      object["nodes"] = leg.nodes;
      out["legs"].push_back(std::move(object));
    }
    out["trip"] = last.trip_figures;
    out["trip_distance_m"] = query_distance_m(last.trip_distance);
    out["trip_time_s"] = query_time_s(last.trip_time);
    // The member follows the option and not the length of the list, so a reader who asked for
    // steps finds it even when there are none.
    if (options.steps) out["steps"] = query_steps_json(steps);
    return json_answer(out);
  }
  json out = feature_collection();
  for (size_t i = 0; i < legs.size(); i++) {
    const query_leg& leg = legs[i];
    json properties = {{"leg", i + 1}};
    leg_members(properties, leg);
    properties["leg_figures"] = leg.leg_figures;
    properties["trip_figures"] = leg.trip_figures;
    properties["trip_distance_m"] = query_distance_m(leg.trip_distance);
    properties["trip_time_s"] = query_time_s(leg.trip_time);
    out["features"].push_back(feature(std::move(properties), leg_geometry(leg)));
  }
  // The steps describe the whole route and not a single leg, so they stand on the collection
  // beside its features.
  if (options.steps) out["steps"] = query_steps_json(steps);
  return geojson_answer(out);
}

query_answer query_search(const query_options& options, const query_place& place) {
  const uint16_t from = place.node;
  query_search_from(from);
  // A search yields a table, so without --format the answer is CSV and not the default of the
  // options.
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::json || format == query_format::geojson) query_geo_open();
  query_answer a;
  if (format == query_format::csv) a.content_type = "text/csv; charset=utf-8";
  if (format == query_format::csv) appendf(a.body, "node,x,y,distance,time,predecessor,status\n");
  if (format == query_format::text)
    appendf(a.body, "%6s %6s %6s %8s %8s %11s %s\n", "node", "x", "y", "distance", "time", "predecessor",
            "status");
  // Only the two JSON formats fill this: GeoJSON adds to the collection's features, JSON to a
  // plain array.
  json out = format == query_format::geojson ? feature_collection() : json::array();
  for (uint16_t n = 1; n <= node_count; n++) {
    const work_record& w = pointer_kortste[n - 1];
    // A candidate counts as reached here, so its figures are written too, and the status column
    // tells it from a settled node. query_isochrones is stricter and takes settled nodes only.
    bool reached = w.status != STATUS_UNREACHED;
    const coord_record& c = pointer_coord[n - 1];
    // An unreached node has empty texts: CSV leaves the fields empty and the text table shows a
    // dash. The JSON formats give null instead, through reached_or_null.
    std::string d = reached ? std::to_string(w.distance) : "", t = reached ? std::to_string(w.time) : "",
                p = reached ? std::to_string(w.predecessor) : "";
    switch (format) {
      case query_format::csv:
        appendf(a.body, "%u,%u,%u,%s,%s,%s,%s\n", n, c.x, c.y, d.c_str(), t.c_str(), p.c_str(),
                status_name(w.status));
        break;
      case query_format::text:
        appendf(a.body, "%6u %6u %6u %8s %8s %11s %s\n", n, c.x, c.y, d.empty() ? "-" : d.c_str(),
                t.empty() ? "-" : t.c_str(), p.empty() ? "-" : p.c_str(), status_name(w.status));
        break;
      case query_format::json: {
        json object = {{"node", n}, {"x", c.x}, {"y", c.y}};
        lon_lat_members(object, "", n);
        object["distance"] = reached_or_null(reached, w.distance);
        object["time"] = reached_or_null(reached, w.time);
        object["predecessor"] = reached_or_null(reached, w.predecessor);
        object["status"] = status_name(w.status);
        out.push_back(std::move(object));
        break;
      }
      case query_format::geojson:
        out["features"].push_back(feature({{"node", n},
                                           {"distance", reached_or_null(reached, w.distance)},
                                           {"time", reached_or_null(reached, w.time)},
                                           {"predecessor", reached_or_null(reached, w.predecessor)},
                                           {"status", status_name(w.status)}},
                                          {{"type", "Point"}, {"coordinates", point_json(n)}}));
        break;
      // query_check_command keeps gpx to route, so there is nothing to write for it here.
      case query_format::gpx:
        break;
    }
  }
  if (format == query_format::json) return json_answer(out);
  if (format == query_format::geojson) return geojson_answer(out);
  return a;
}

query_answer query_isochrones(const query_options& options, const std::vector<query_place>& origins) {
  // Per node the smallest value over the searches that reached it; a node that
  // no search reached has no value.
  std::vector<int64_t> best(node_count, -1);
  for (const query_place& origin : origins) {
    // The searches share one set of records, so each result is folded into best before the next
    // origin is searched. A node at 400 from one origin and 250 from another keeps 250.
    query_search_from(origin.node);
    for (uint16_t n = 1; n <= node_count; n++) {
      const work_record& w = pointer_kortste[n - 1];
      if (w.status != STATUS_SETTLED) continue;
      int64_t v = options.by_time ? w.time : w.distance;
      if (best[n - 1] < 0 || v < best[n - 1]) best[n - 1] = v;
    }
  }
  query_format format = options.format_given ? options.format : query_format::csv;
  if (format == query_format::json || format == query_format::geojson) query_geo_open();
  // This word is both the column heading and the JSON member name, so the answer says which figure
  // --by chose.
  const char* measure = options.by_time ? "time" : "distance";
  query_answer a;
  if (format == query_format::csv) a.content_type = "text/csv; charset=utf-8";
  if (format == query_format::csv) appendf(a.body, "node,x,y,%s,iso_value,band\n", measure);
  if (format == query_format::text)
    appendf(a.body, "%6s %6s %6s %8s %10s %s\n", "node", "x", "y", measure, "iso_value", "band");
  json out = format == query_format::geojson ? feature_collection() : json::array();
  // With --bands a node's band is its number among them (none beyond the
  // last); else the colour entry of the planner's bands.
  const bool own_bands = !options.bands.empty();
  // Band 0 means no band; real bands count from 1.
  std::vector<int> bands(node_count, 0);
  if (own_bands)
    for (uint16_t n = 1; n <= node_count; n++)
      bands[n - 1] = query_band_of(best[n - 1], options.by_time, options.bands);
  // With own bands the GeoJSON features are made from the bands as a whole and replace the points
  // per node, so the loop below is not run.
  if (own_bands && format == query_format::geojson) {
    out["features"] = query_band_features(bands, options);
    return geojson_answer(out);
  }
  for (uint16_t n = 1; n <= node_count; n++) {
    int64_t v = best[n - 1];
    bool reached = v >= 0;
    const coord_record& c = pointer_coord[n - 1];
    // An unreached node's -1 would turn into 65535 in sixteen bits, so 0 is taken instead.
    const uint16_t value = static_cast<uint16_t>(reached ? v : 0);
    int64_t iso =
        reached ? isochrone_value(options.by_time ? isochrones_by_time : isochrones_by_distance, value, value)
                : 0;
    // Without --bands the entry comes from the isochrone value and not from the raw distance or
    // time, so iso has to be worked out first.
    int64_t band = !reached ? 0 : own_bands ? bands[n - 1] : isochrone_band_entry(iso);
    // A reached node may still lie outside the bands. It then keeps its value and iso_value while
    // only its band is empty, a dash or null.
    bool banded = reached && band != 0;
    std::string vs = reached ? std::to_string(v) : "", is = reached ? std::to_string(iso) : "",
                bs = banded ? std::to_string(band) : "";
    switch (format) {
      case query_format::csv:
        appendf(a.body, "%u,%u,%u,%s,%s,%s\n", n, c.x, c.y, vs.c_str(), is.c_str(), bs.c_str());
        break;
      case query_format::text:
        appendf(a.body, "%6u %6u %6u %8s %10s %s\n", n, c.x, c.y, reached ? vs.c_str() : "-",
                reached ? is.c_str() : "-", banded ? bs.c_str() : "-");
        break;
      case query_format::json: {
        json object = {{"node", n}, {"x", c.x}, {"y", c.y}};
        lon_lat_members(object, "", n);
        object[measure] = reached_or_null(reached, v);
        object["iso_value"] = reached_or_null(reached, iso);
        object["band"] = reached_or_null(banded, band);
        out.push_back(std::move(object));
        break;
      }
      case query_format::geojson:
        out["features"].push_back(feature({{"node", n},
                                           {measure, reached_or_null(reached, v)},
                                           {"iso_value", reached_or_null(reached, iso)},
                                           {"band", reached_or_null(banded, band)}},
                                          {{"type", "Point"}, {"coordinates", point_json(n)}}));
        break;
      case query_format::gpx:
        break;
    }
  }
  if (format == query_format::json) return json_answer(out);
  if (format == query_format::geojson) return geojson_answer(out);
  return a;
}

query_answer query_info(const query_options& options) {
  int32_t named = 0;
  // The comparison counts as 1 or 0, so the sum is the number of nodes with a nonzero entry.
  for (uint16_t n = 1; n <= node_count; n++) named += pointer_ingang[n - 1] != 0;
  // The three ways of writing below read this one table, so a figure added here appears in all of
  // them, in the same order.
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
  query_answer a;
  if (options.format == query_format::json) {
    json out = json::object();
    for (const item& i : items) out[i.name] = i.value;
    return json_answer(out);
  } else if (options.format == query_format::csv) {
    a.content_type = "text/csv; charset=utf-8";
    appendf(a.body, "name,value\n");
    for (const item& i : items) appendf(a.body, "%s,%" PRId64 "\n", i.name, i.value);
  } else {
    // Formats other than JSON and CSV end up here, GeoJSON included.
    for (const item& i : items) appendf(a.body, "%-18s %" PRId64 "\n", i.name, i.value);
  }
  return a;
}

query_answer query_nearest(const query_options& options, const std::string& at) {
  double lon = 0, lat = 0;
  // The argument has to be a position itself, so query_run passes on the text as given instead of
  // resolving it to a place.
  if (!query_parse_position(at, &lon, &lat))
    tool_usage_error("nearest takes a position LON,LAT in degrees, not " + tool_quote(at));
  const std::vector<query_near> found = query_nearest_nodes(at, lon, lat, options.count);
  query_answer a;
  switch (options.format) {
    case query_format::text: {
      // The name last: it is the one column of any width.
      appendf(a.body, "%4s %6s %12s %13s %12s  %s\n", "rank", "node", "distance_m", "lon", "lat", "name");
      for (size_t i = 0; i < found.size(); i++) {
        // Without a projection point_json may store a whole coordinate as an integer; get<double>
        // turns it back into the double that the format expects.
        const json p = point_json(found[i].node);
        appendf(a.body, "%4zu %6u %12.1f %13.7f %12.7f  %s\n", i + 1, found[i].node,
                tenths(found[i].distance), p[0].get<double>(), p[1].get<double>(),
                query_node_name(found[i].node).c_str());
      }
      return a;
    }
    case query_format::csv: {
      a.content_type = "text/csv; charset=utf-8";
      a.body = "rank,node,distance_m,lon,lat,name\n";
      for (size_t i = 0; i < found.size(); i++) {
        const json p = point_json(found[i].node);
        // The name is the one free text in the row and may hold a comma or a quote, so it alone
        // goes through query_csv_field.
        appendf(a.body, "%zu,%u,%.1f,%.7f,%.7f,%s\n", i + 1, found[i].node, tenths(found[i].distance),
                p[0].get<double>(), p[1].get<double>(),
                query_csv_field(query_node_name(found[i].node)).c_str());
      }
      return a;
    }
    case query_format::json: {
      // The inner pair starts with a number and so becomes an array; the outer pairs start with a
      // string and so become members of an object.
      json out = {{"at", {lon, lat}}, {"nodes", json::array()}};
      for (const query_near& n : found) {
        json object = {{"node", n.node}, {"name", query_node_name(n.node)}};
        lon_lat_members(object, "", n.node);
        object["distance_m"] = tenths(n.distance);
        out["nodes"].push_back(std::move(object));
      }
      return json_answer(out);
    }
    // This is the GeoJSON answer, since gpx has been refused for nearest before this point.
    default: {
      json out = feature_collection();
      for (size_t i = 0; i < found.size(); i++)
        out["features"].push_back(feature({{"rank", i + 1},
                                           {"node", found[i].node},
                                           {"name", query_node_name(found[i].node)},
                                           {"distance_m", tenths(found[i].distance)}},
                                          {{"type", "Point"}, {"coordinates", point_json(found[i].node)}}));
      return geojson_answer(out);
    }
  }
}

std::string query_csv_field(const std::string& text) {
  // Quotes are needed only around a field with a comma, a quote or a line break; other texts pass
  // unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // A quote inside a quoted field is written twice: a "b", c becomes "a ""b"", c".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Checks in two rounds: first that the command has the places and format it needs, then that no
// option of another command was given. The commands rely on this and do not check their numbers of
// places again.
void query_check_command(const std::string& command, const std::vector<std::string>& points,
                         const query_options& options) {
  // A call reads as "this is the right command, or the option was not used"; when neither holds,
  // the message names the command the option belongs to.
  auto only = [&](bool allowed, const char* what, const char* where) {
    if (!allowed) tool_usage_error(std::string(what) + " belongs to " + where);
  };
  if (command == "route") {
    // Further points beyond these two are the VIAs, so there is no upper limit.
    if (points.size() < 2) tool_usage_error("route needs FROM and TO");
    if (options.format == query_format::csv)
      tool_usage_error("route is written as text, json, geojson or gpx");
  } else if (command == "search") {
    if (points.size() != 1) tool_usage_error("search needs exactly one FROM");
  } else if (command == "info") {
    if (!points.empty()) tool_usage_error("info takes no further arguments");
  } else if (command == "isochrones") {
    if (points.empty()) tool_usage_error("isochrones needs at least one ORIGIN");
    if (!options.by_given) tool_usage_error("isochrones needs --by distance or --by time");
  } else if (command == "nearest") {
    if (points.size() != 1) tool_usage_error("nearest needs exactly one position LON,LAT");
  } else if (command == "matrix") {
    if (!points.empty()) tool_usage_error("matrix takes its places with --from and --to");
    if (options.from.empty()) tool_usage_error("matrix needs --from");
    // Only a format that was asked for is refused, so matrix without --format passes whatever the
    // default is.
    if (options.format != query_format::csv && options.format != query_format::json && options.format_given)
      tool_usage_error("matrix is written as csv or json");
  } else {
    tool_usage_error("unknown command " + tool_quote(command) +
                     " (route, search, isochrones, info, nearest or matrix)");
  }
  only(command == "isochrones" || !options.by_given, "--by", "isochrones");
  only(command == "isochrones" || options.bands.empty(), "--bands", "isochrones");
  only(command == "route" || !options.steps, "--steps", "route");
  // A count of 1 is taken as not given, so --count 1 passes with the other commands as well.
  only(command == "nearest" || options.count == 1, "--count", "nearest");
  only(command == "matrix" || (options.from.empty() && options.to.empty()), "--from and --to", "matrix");
  only(command == "route" || options.format != query_format::gpx, "--format gpx", "route");
  // -o needs both route and gpx: this line refuses it for other commands, the next test for a
  // route in another format.
  only(command == "route" || options.output_file.empty(), "-o", "route --format gpx");
  if (!options.output_file.empty() && options.format != query_format::gpx)
    tool_usage_error("-o belongs to route --format gpx");
}

query_answer query_run(const std::string& command, const std::vector<std::string>& points,
                       const query_options& options) {
  // The check has to come first, because points[0] and places[0] below rely on the number of
  // points being right.
  query_check_command(command, points, options);
  if (command == "nearest") return query_nearest(options, points[0]);
  // The places of a matrix come from --from and --to in the options, so there are no points to
  // resolve.
  if (command == "matrix") return query_matrix(options);
  std::vector<query_place> places;
  // The order of the points is kept; query_plan depends on FROM and TO being the first two.
  for (const std::string& p : points) places.push_back(query_resolve_place(p));
  if (command == "route") return query_route(options, places);
  if (command == "search") return query_search(options, places[0]);
  if (command == "info") return query_info(options);
  // Unknown commands were refused by the check, so only isochrones is left here.
  return query_isochrones(options, places);
}
