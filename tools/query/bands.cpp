// isochrones --bands: bands of the user's own limits, for a city as for a
// country, and one polygon per band made with GEOS through GDAL/OGR.
#include <ogr_geometry.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network/network.h"
#include "query.h"
#include "state/parameters.h"
#include "tool.h"

namespace {

using json = nlohmann::ordered_json;

// A number the way it is printed in the text of a message.
std::string number_text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

json ring_json(const OGRLinearRing* ring) {
  json out = json::array();
  for (int i = 0; i < ring->getNumPoints(); i++) out.push_back({ring->getX(i), ring->getY(i)});
  return out;
}

json polygon_json(const OGRPolygon* polygon) {
  json rings = json::array();
  if (polygon->getExteriorRing() == nullptr) return rings;
  rings.push_back(ring_json(polygon->getExteriorRing()));
  for (int i = 0; i < polygon->getNumInteriorRings(); i++)
    rings.push_back(ring_json(polygon->getInteriorRing(i)));
  return rings;
}

// The polygons of a geometry that GEOS made (a polygon, several, or a
// collection with some in it).
void collect_polygons(const OGRGeometry* g, std::vector<const OGRPolygon*>& out) {
  if (g == nullptr || g->IsEmpty()) return;
  const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
  if (type == wkbPolygon) {
    out.push_back(g->toPolygon());
  } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
    for (const OGRGeometry* part : *g->toGeometryCollection()) collect_polygons(part, out);
  }
}

// What GEOS gives back, or the end of the run when it gives nothing.
std::unique_ptr<OGRGeometry> made(OGRGeometry* g, size_t band) {
  if (g == nullptr)
    tool_fail("the polygon of band " + std::to_string(band + 1) + " could not be made" +
              query_gdal_message());
  return std::unique_ptr<OGRGeometry>(g);
}

// The polygons in the output's coordinates, rounded as every position is.
// Rounding can fold a thin part of a ring onto itself (where a band touches
// a nearer one); GEOS mends what it broke.
std::unique_ptr<OGRGeometry> in_output_coordinates(const OGRGeometry* metres, size_t band) {
  std::vector<const OGRPolygon*> polygons;
  collect_polygons(metres, polygons);
  OGRMultiPolygon out;
  for (const OGRPolygon* p : polygons) {
    OGRPolygon shown;
    for (const OGRLinearRing* ring : *p) {
      OGRLinearRing rounded;
      for (int i = 0; i < ring->getNumPoints(); i++) {
        const query_xy o = query_geo_output_rounded({ring->getX(i), ring->getY(i)});
        const int n = rounded.getNumPoints();
        if (n == 0 || rounded.getX(n - 1) != o.x || rounded.getY(n - 1) != o.y) rounded.addPoint(o.x, o.y);
      }
      // A ring that rounding shrank to less than a triangle is gone; without
      // its outer ring the polygon is.
      if (rounded.getNumPoints() < 4) {
        if (shown.IsEmpty()) break;
        continue;
      }
      shown.addRing(&rounded);
    }
    if (!shown.IsEmpty()) out.addGeometry(&shown);
  }
  if (out.IsValid()) return std::unique_ptr<OGRGeometry>(out.clone());
  return made(out.MakeValid(), band);
}

json geometry_json(const OGRGeometry* metres, size_t band) {
  if (metres == nullptr) return nullptr;
  std::unique_ptr<OGRGeometry> shown = in_output_coordinates(metres, band);
  std::vector<const OGRPolygon*> polygons;
  collect_polygons(shown.get(), polygons);
  if (polygons.empty()) return nullptr;
  if (polygons.size() == 1) return {{"type", "Polygon"}, {"coordinates", polygon_json(polygons[0])}};
  json coordinates = json::array();
  for (const OGRPolygon* p : polygons) coordinates.push_back(polygon_json(p));
  return {{"type", "MultiPolygon"}, {"coordinates", std::move(coordinates)}};
}

// The polygons of a buffer, added to a band's pieces.
void add_polygons(std::unique_ptr<OGRGeometry> g, OGRMultiPolygon& pieces) {
  std::vector<const OGRPolygon*> polygons;
  collect_polygons(g.get(), polygons);
  for (const OGRPolygon* p : polygons) pieces.addGeometry(p);
}

// A buffer wider than the network itself widens every band into one blob
// and only costs time: refused, as a bad command line is.
void refuse_buffer_beyond_the_network(double radius) {
  double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
  for (uint16_t n = 1; n <= node_count; n++) {
    const query_xy p = query_node_metres(n);
    west = std::min(west, p.x), east = std::max(east, p.x);
    south = std::min(south, p.y), north = std::max(north, p.y);
  }
  const double extent = node_count ? std::max(east - west, north - south) : 0;
  if (radius > extent)
    tool_usage_error("--buffer " + number_text(radius) + " is more than the network's extent (" +
                     number_text(std::round(extent)) + " m across); give at most that");
}

}  // namespace

std::vector<double> query_parse_bands(const std::string& text) {
  std::vector<double> bands;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    errno = 0;
    double v = item.empty() ? NAN : std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
      tool_usage_error("--bands takes numbers separated by commas, as 5,10,20,40, not '" + text + "'");
    if (v <= 0) tool_usage_error("--bands: every band must end above 0, not at " + item);
    if (!bands.empty() && v <= bands.back())
      tool_usage_error("--bands must increase: " + item + " follows " + number_text(bands.back()));
    bands.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return bands;
}

int query_band_of(int64_t value, bool by_time, const std::vector<double>& bands) {
  if (value < 0) return 0;
  // As the planner's bar shows them: kilometres are distance * factor / 100,
  // minutes time * factor * 60 / 5000.
  const double scaled = static_cast<double>(value) * distance_factor * (by_time ? 60.0 : 1.0);
  const double per_unit = by_time ? 5000.0 : 100.0;
  for (size_t k = 0; k < bands.size(); k++)
    if (scaled < bands[k] * per_unit) return static_cast<int>(k + 1);
  return 0;
}

json query_band_features(const std::vector<int>& band, const query_options& options) {
  query_gdal_start();
  if (!OGRGeometryFactory::haveGEOS())
    tool_fail("band polygons need GDAL built with GEOS, which this one is not");
  const size_t count = options.bands.size();
  const double radius = options.buffer_m;
  refuse_buffer_beyond_the_network(radius);
  // Eight segments to a quarter circle keep a round end within 2 % of the
  // radius, and the polygons small and quick to make.
  constexpr int quadrant_segments = 8;
  // What the bands leave out of their shapes: details of a hundredth of
  // the buffer, which no reader of the polygon sees.
  const double tolerance = radius / 100;

  // Each band's shape is the union of its links' buffers, each link
  // buffered on its own, and of the buffers of its nodes that no such link
  // ends at (a band without a whole link shows too). The band's links are
  // those whose ends both lie in bands, the farther end in this one. One
  // buffer of all the lines at once, or of their union, costs time and
  // memory that grow with the buffer's area, as every widened line meets
  // more of the others; a cascaded union of small polygons grows with the
  // network.
  std::vector<OGRMultiPolygon> pieces(count);
  std::vector<int> nodes_in(count, 0);
  std::vector<char> covered(node_count + 1, 0);  // the end of a link of its own band
  for (uint16_t i = 0; i < link_count; i++) {
    const link_record& link = pointer_segment[i];
    if (link.first_node == link.second_node) continue;
    const int a = band[link.first_node - 1], b = band[link.second_node - 1];
    if (a == 0 || b == 0) continue;
    const int k = std::max(a, b);
    const uint16_t number = static_cast<uint16_t>(i + 1);
    OGRLineString line;
    for (const query_xy& p :
         query_path_metres({link.first_node, link.second_node}, std::vector<uint16_t>{number}))
      line.addPoint(p.x, p.y);
    if (line.getNumPoints() < 2) continue;  // both ends at one place: its node's point covers it
    std::unique_ptr<OGRGeometry> simple(line.getNumPoints() > 2 ? line.Simplify(tolerance) : nullptr);
    const OGRGeometry* shape = simple ? simple.get() : &line;
    add_polygons(made(shape->Buffer(radius, quadrant_segments), static_cast<size_t>(k - 1)), pieces[k - 1]);
    if (a == k) covered[link.first_node] = 1;
    if (b == k) covered[link.second_node] = 1;
  }
  for (uint16_t n = 1; n <= node_count; n++) {
    const int b = band[n - 1];
    if (b == 0) continue;
    nodes_in[b - 1]++;
    if (covered[n]) continue;
    const query_xy p = query_node_metres(n);
    OGRPoint point(p.x, p.y);
    add_polygons(made(point.Buffer(radius, quadrant_segments), static_cast<size_t>(b - 1)), pieces[b - 1]);
  }

  const char* unit = options.by_time ? "min" : "km";
  json features = json::array();
  std::unique_ptr<OGRGeometry> nearer;  // what the nearer bands cover
  for (size_t k = 0; k < count; k++) {
    std::unique_ptr<OGRGeometry> area;
    if (!pieces[k].IsEmpty()) {
      std::unique_ptr<OGRGeometry> whole = made(pieces[k].UnionCascaded(), k);
      area = made(whole->SimplifyPreserveTopology(tolerance), k);
    }
    if (area && nearer) {
      std::unique_ptr<OGRGeometry> own = made(area->Difference(nearer.get()), k);
      nearer = made(nearer->Union(area.get()), k);
      area = std::move(own);
    } else if (area) {
      nearer.reset(area->clone());
    }
    json properties = {{"band", k + 1},
                       {"from", k == 0 ? 0.0 : options.bands[k - 1]},
                       {"to", options.bands[k]},
                       {"unit", unit},
                       {"nodes", nodes_in[k]}};
    features.push_back({{"type", "Feature"},
                        {"properties", std::move(properties)},
                        {"geometry", geometry_json(area.get(), k)}});
  }
  return features;
}
