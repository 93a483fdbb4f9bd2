// route --steps and --format gpx: directions road by road, from the roads
// the line file names, with the turns measured on the links' true lines;
// and the trip as a GPX track, written by GDAL's GPX driver.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network/network.h"
#include "query.h"
#include "tool.h"

namespace {

using json = nlohmann::ordered_json;

// Turns a finished route into directions or a GPX file. query_steps walks the legs link by link,
// opens a step where the road changes or a leg begins, and names each turn from the bearing of the
// line just driven and that of the next. query_steps_text and query_steps_json only print that
// list, so the two forms agree. query_route_gpx works from the legs alone: it writes a memory file
// through GDAL, closes it and takes its bytes as the answer body.
constexpr double pi = 3.14159265358979323846;

// The bearing from a to b in degrees clockwise from north (grid north of
// the projection); NAN where they are one point.
double bearing(query_xy a, query_xy b) {
  // atan2(0, 0) would give 0, which reads as due north, so a pair without a direction has to be
  // told apart.
  if (a.x == b.x && a.y == b.y) return NAN;
  // The x difference goes first, which turns the angle to run clockwise from north: 1 m east and 0
  // m north gives 90, due west gives -90.
  return std::atan2(b.x - a.x, b.y - a.y) * 180.0 / pi;
}

// The line of a link as it is driven, from `from` to the other node.
std::vector<query_xy> driven_line(uint16_t from, uint16_t to, uint16_t link) {
  // The order of the two nodes sets the direction of the line, which both bearing functions below
  // depend on.
  return query_path_metres({from, to}, std::vector<uint16_t>{link});
}

// The bearing with which a driven line ends, and with which it begins.
double bearing_at_end(const std::vector<query_xy>& line) {
  // Goes back from the last pair of points past repeated ones, so a doubled end point does not
  // hide the direction. Counting down to 2 keeps i - 2 from wrapping, and a line of fewer than two
  // points gives NAN.
  for (size_t i = line.size(); i >= 2; i--) {
    const double b = bearing(line[i - 2], line[i - 1]);
    if (!std::isnan(b)) return b;
  }
  return NAN;
}
double bearing_at_start(const std::vector<query_xy>& line) {
  // Written as i + 1 < size because size - 1 would wrap round on an empty line.
  for (size_t i = 0; i + 1 < line.size(); i++) {
    const double b = bearing(line[i], line[i + 1]);
    if (!std::isnan(b)) return b;
  }
  return NAN;
}

// Whether two links belong to one step: the same name, or the same ref
// where neither has a name.
bool same_road(const query_road& a, const query_road& b) {
  // A named link next to an unnamed one is a change of road even where the refs agree. Two links
  // with neither name nor ref count as one road, whatever their kinds.
  if (!a.name.empty() || !b.name.empty()) return a.name == b.name;
  return a.ref == b.ref;
}

std::string distance_text(double metres) {
  char buffer[32];
  // The unit is chosen before rounding: 850 gives "850 m", 1540 gives "1.5 km".
  if (metres >= 1000)
    std::snprintf(buffer, sizeof buffer, "%.1f km", metres / 1000);
  else
    std::snprintf(buffer, sizeof buffer, "%.0f m", metres);
  return buffer;
}

std::string time_text(double seconds) {
  char buffer[32];
  // Minutes are the largest unit: 100 s gives "2 min" and two hours give "120 min".
  if (seconds < 60)
    std::snprintf(buffer, sizeof buffer, "%.0f s", seconds);
  else
    std::snprintf(buffer, sizeof buffer, "%.0f min", seconds / 60);
  return buffer;
}

// "Nils Ericsonsgatan (E45)", "E45", or "an unnamed primary road".
std::string road_text(const query_step& s) {
  if (!s.name.empty()) return s.ref.empty() ? s.name : s.name + " (" + s.ref + ")";
  if (!s.ref.empty()) return s.ref;
  return "an unnamed " + (s.kind.empty() ? std::string("road") : s.kind + " road");
}

}  // namespace

// Takes a change of bearing already brought into -180 to 180, positive to the right. A limit
// belongs to the wider turn: 15 is a slight right, 45 a right, 170 a u-turn; -60 is a left. NAN
// fails each comparison and would come out as a u-turn, so the caller replaces it first.
const char* query_turn_name(double change) {
  const double a = std::fabs(change);
  const bool right = change > 0;
  if (a < 15) return "straight";
  if (a < 45) return right ? "slight right" : "slight left";
  if (a < 135) return right ? "right" : "left";
  if (a < 170) return right ? "sharp right" : "sharp left";
  return "u-turn";
}

std::vector<query_step> query_steps(const std::vector<query_leg>& legs) {
  std::vector<query_step> steps;
  // Kept outside the loop over legs, so the first turn after a via is measured against the way the
  // trip came in.
  double last_bearing = NAN;  // how the trip so far ends
  for (const query_leg& leg : legs) {
    // Starts afresh for each leg, so a new step opens after a stop even when the trip goes on
    // along the same road.
    bool in_step = false;
    for (size_t k = 0; k < leg.links.size(); k++) {
      const uint16_t link = leg.links[k];
      const query_road& road = query_link_road(link);
      const std::vector<query_xy> line = driven_line(leg.nodes[k], leg.nodes[k + 1], link);
      // in_step is false for the first link of a leg, and the short circuit then keeps links[k -
      // 1] from being read at k = 0.
      if (!in_step || !same_road(road, query_link_road(leg.links[k - 1]))) {
        query_step s;
        s.name = road.name;
        s.ref = road.ref;
        s.kind = road.kind;
        s.node = leg.nodes[k];
        s.node_name = query_node_name(s.node);
        if (steps.empty()) {
          s.type = "depart";
        } else {
          s.type = "turn";
          // The raw difference may pass the half circle: coming in at 170 and leaving at -170
          // gives -340, which the loops below bring to 20, a slight right.
          double change = bearing_at_start(line) - last_bearing;
          // NAN comes from a link line without extent, or when nothing has been driven yet; it is
          // told as straight on.
          if (std::isnan(change)) change = 0;
          while (change > 180) change -= 360;
          while (change <= -180) change += 360;
          s.turn = query_turn_name(change);
        }
        steps.push_back(std::move(s));
        in_step = true;
      }
      // Sums stay in the legs' own units and are converted only when printed, so a step of many
      // links is converted once.
      steps.back().distance += leg.link_distance[k];
      steps.back().time += leg.link_time[k];
      const double end = bearing_at_end(line);
      // A link without a direction leaves the earlier bearing standing for the next turn.
      if (!std::isnan(end)) last_bearing = end;
    }
    // Closes each leg, also one without links, so every via and the destination get their own
    // line.
    query_step arrive;
    arrive.type = "arrive";
    arrive.node = leg.to.node;
    arrive.node_name = leg.to.name;
    steps.push_back(std::move(arrive));
  }
  return steps;
}

std::string query_steps_text(const std::vector<query_step>& steps) {
  std::string out = "steps\n";
  for (const query_step& s : steps) {
    std::string line;
    if (s.type == "arrive") {
      line =
          "arrive at node " + std::to_string(s.node) + (s.node_name.empty() ? "" : " (" + s.node_name + ")");
    } else {
      if (s.type == "depart")
        line = "depart on ";
      else if (s.turn == "straight")
        line = "continue straight onto ";
      else if (s.turn == "u-turn")
        line = "make a u-turn onto ";
      else
        line = "turn " + s.turn + " onto ";
      line += road_text(s) + ", " + distance_text(static_cast<double>(query_distance_m(s.distance))) + ", " +
              time_text(query_time_s(s.time));
    }
    out += "  " + line + "\n";
  }
  return out;
}

json query_steps_json(const std::vector<query_step>& steps) {
  json out = json::array();
  for (const query_step& s : steps) {
    json step = {{"type", s.type}};
    // The key is there for turns only; the other keys are written for every step, arrivals
    // included.
    if (s.type == "turn") step["turn"] = s.turn;
    step["name"] = s.name;
    step["ref"] = s.ref;
    step["kind"] = s.kind;
    step["node"] = s.node;
    step["node_name"] = s.node_name;
    step["distance_m"] = query_distance_m(s.distance);
    step["time_s"] = query_time_s(s.time);
    out.push_back(std::move(step));
  }
  return out;
}

namespace {

struct dataset_closer {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

// A name in GDAL's memory files, one for each answer, whichever thread.
std::string memory_file_name() {
  // GDAL's memory files are shared by the whole process, so two answers under way at once must not
  // share a name; the atomic increment gives each its own number.
  static std::atomic<uint64_t> counter{0};
  return "/vsimem/quorvel-route-" + std::to_string(counter++) + ".gpx";
}

void create_feature(OGRLayer* layer, OGRFeature* feature) {
  if (layer->CreateFeature(feature) != OGRERR_NONE)
    tool_fail("the GPX of the route could not be written" + query_gdal_message());
}

}  // namespace

// Needs at least one leg, since the first and last are read without a check. The projection is
// checked before anything is created, because GPX holds degrees and the network's points are in
// metres.
query_answer query_route_gpx(const std::vector<query_leg>& legs, const query_options& options) {
  (void)options;
  query_geo_open();
  if (!query_geo_projected())
    tool_usage_error("--format gpx needs the network's projection, which the sidecar " +
                     (query_sidecar_name().empty() ? std::string("(none)") : query_sidecar_name()) +
                     " does not name");
  query_gdal_start();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPX");
  if (driver == nullptr) tool_fail("this GDAL has no GPX driver");
  const std::string file = memory_file_name();
  {
    // The inner block ends the dataset's life before the buffer is fetched below; closing it is
    // what completes the file.
    std::unique_ptr<GDALDataset, dataset_closer> gpx(
        driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!gpx) tool_fail("the GPX of the route could not be made" + query_gdal_message());
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Without this, GDAL 3 takes WGS84 as latitude first, while the points below are given as x =
    // longitude, y = latitude.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The places first: GPX puts waypoints before tracks.
    OGRLayer* waypoints = gpx->CreateLayer("waypoints", &wgs84, wkbPoint, nullptr);
    if (waypoints == nullptr) tool_fail("the GPX of the route could not be made" + query_gdal_message());
    // The start and then the end of each leg: two legs give three places, in the order of travel.
    std::vector<query_place> places{legs.front().from};
    for (const query_leg& leg : legs) places.push_back(leg.to);
    for (const query_place& p : places) {
      const query_xy at = query_geo_output(query_node_metres(p.node));
      OGRFeature feature(waypoints->GetLayerDefn());
      // The temporary string lives until the end of the statement, and SetField copies the text.
      feature.SetField("name", p.name.empty() ? ("node " + std::to_string(p.node)).c_str() : p.name.c_str());
      feature.SetField("desc", ("node " + std::to_string(p.node)).c_str());
      OGRPoint point(at.x, at.y);
      feature.SetGeometry(&point);
      create_feature(waypoints, &feature);
    }
    OGRLayer* tracks = gpx->CreateLayer("tracks", &wgs84, wkbMultiLineString, nullptr);
    if (tracks == nullptr) tool_fail("the GPX of the route could not be made" + query_gdal_message());
    OGRFeature feature(tracks->GetLayerDefn());
    const std::string name =
        (places.front().name.empty() ? "node " + std::to_string(places.front().node) : places.front().name) +
        " - " +
        (places.back().name.empty() ? "node " + std::to_string(places.back().node) : places.back().name);
    feature.SetField("name", name.c_str());
    char desc[96];
    // The totals are read from the last leg, not added up here.
    std::snprintf(desc, sizeof desc, "%" PRId64 " m, %.2f s", query_distance_m(legs.back().trip_distance),
                  query_time_s(legs.back().trip_time));
    feature.SetField("desc", desc);
    // One track segment a leg, along the links' lines.
    OGRMultiLineString segments;
    for (const query_leg& leg : legs) {
      OGRLineString segment;
      for (const query_xy& p : query_path_metres(leg.nodes, leg.links)) {
        const query_xy at = query_geo_output(p);
        segment.addPoint(at.x, at.y);
      }
      // A leg that stays at its node has a single point; it is doubled so that the segment is
      // still a line.
      if (segment.getNumPoints() == 1) segment.addPoint(segment.getX(0), segment.getY(0));
      // addGeometry stores a copy, so the local segment may go at the end of the round.
      segments.addGeometry(&segment);
    }
    feature.SetGeometry(&segments);
    create_feature(tracks, &feature);
  }
  vsi_l_offset size = 0;
  // TRUE removes the file from GDAL's memory and hands the buffer over, which is why it is freed
  // here once copied.
  GByte* bytes = VSIGetMemFileBuffer(file.c_str(), &size, TRUE);
  if (bytes == nullptr) tool_fail("the GPX of the route could not be written" + query_gdal_message());
  query_answer a;
  a.body.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  VSIFree(bytes);
  a.content_type = "application/gpx+xml";
  return a;
}
