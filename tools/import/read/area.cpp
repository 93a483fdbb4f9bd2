// The area an import is cut to while reading: --bbox W,S,E,N, or the
// outline of --polygon FILE (GeoJSON Polygon or MultiPolygon, bare or in a
// Feature or FeatureCollection, or an Osmosis .poly file).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "import.h"
#include "tool.h"

namespace importer {

namespace {

// Does not return, so code after a failed check can rely on the condition it tested.
[[noreturn]] void bad_polygon(const std::string& path, const std::string& what) {
  tool_usage_error("--polygon " + path + ": " + what);
}

// Accepts s only when strtod consumes all of it: "12x" stops at the x and is refused. The errno
// test refuses overflow such as 1e999, and isfinite refuses "inf" and "nan", which strtod itself
// reads.
bool to_double(const std::string& s, double& v) {
  errno = 0;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0' && errno == 0 && std::isfinite(v);
}

// An Osmosis polygon file: a name line, then sections of "lon lat" lines
// each closed by END (a section whose name starts with '!' is a hole), and
// an END that closes the file.
void read_poly(const std::string& path, std::istream& in, area& a) {
  std::string line;
  int number = 0, section_line = 0;
  bool in_section = false, closed = false;
  ring current;
  if (!std::getline(in, line)) bad_polygon(path, "empty file");
  ++number;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string first, second, extra;
    words >> first;
    if (first.empty()) continue;
    if (closed)
      bad_polygon(path, "line " + std::to_string(number) + ": text after the END that closes the file");
    // Outside a section, END closes the file and any other word opens a ring. The section's name
    // is not kept, so a hole is stored like an outer ring and area::inside tells them apart by
    // counting.
    if (!in_section) {
      if (first == "END") {
        closed = true;
        continue;
      }
      in_section = true, section_line = number, current.clear();
      continue;
    }
    if (first == "END") {
      if (current.size() < 3)
        bad_polygon(path, "line " + std::to_string(number) + ": the ring from line " +
                              std::to_string(section_line) + " has fewer than three points");
      // A last point that repeats the first stays in the ring; the edge between the two has no
      // height, so it never toggles area::inside.
      a.rings.push_back(std::move(current));
      current = {};
      in_section = false;
      continue;
    }
    words >> second >> extra;
    double lon, lat;
    if (!to_double(first, lon) || !to_double(second, lat) || !extra.empty())
      bad_polygon(path, "line " + std::to_string(number) + ": not a longitude and latitude: '" + line + "'");
    current.push_back({lon, lat});
  }
  if (in_section)
    bad_polygon(path, "line " + std::to_string(number) + ": the ring from line " +
                          std::to_string(section_line) + " is not closed (no END)");
  if (!closed)
    bad_polygon(path,
                "line " + std::to_string(number) + ": the file is not closed (no END after the last ring)");
  if (a.rings.empty()) bad_polygon(path, "no ring");
}

void json_rings(const std::string& path, const nlohmann::json& coordinates, area& a) {
  if (!coordinates.is_array()) bad_polygon(path, "a polygon's coordinates are not a list of rings");
  for (const auto& r : coordinates) {
    ring points;
    if (!r.is_array()) bad_polygon(path, "a ring is not a list of positions");
    for (const auto& p : r) {
      if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
        bad_polygon(path, "a position is not [longitude, latitude]");
      points.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    // Four positions with the first repeated make a triangle, the smallest ring. The repeat is
    // then dropped because area::inside joins the last point to the first itself.
    if (points.size() < 4 || points.front() != points.back())
      bad_polygon(path, "a ring is not closed (its last position must repeat its first)");
    points.pop_back();
    a.rings.push_back(std::move(points));
  }
}

// Recurses through features and collections down to polygons, whose rings all end in one flat
// list. Missing coordinates, geometry or lists become a JSON null, which then fails the object or
// array check with a message.
void json_geometry(const std::string& path, const nlohmann::json& g, area& a) {
  if (!g.is_object()) bad_polygon(path, "no geometry");
  const std::string type = g.value("type", "");
  if (type == "Polygon") {
    json_rings(path, g.value("coordinates", nlohmann::json()), a);
  } else if (type == "MultiPolygon") {
    // value() returns a temporary; binding it to a const reference keeps it alive through the
    // loop.
    const nlohmann::json& c = g.value("coordinates", nlohmann::json());
    if (!c.is_array()) bad_polygon(path, "a MultiPolygon's coordinates are not a list of polygons");
    for (const auto& p : c) json_rings(path, p, a);
  } else if (type == "Feature") {
    json_geometry(path, g.value("geometry", nlohmann::json()), a);
  } else if (type == "FeatureCollection" || type == "GeometryCollection") {
    const char* key = type == "FeatureCollection" ? "features" : "geometries";
    const nlohmann::json& list = g.value(key, nlohmann::json());
    if (!list.is_array()) bad_polygon(path, std::string("no list of ") + key);
    for (const auto& f : list) json_geometry(path, f, a);
  } else {
    bad_polygon(path, "a " + (type.empty() ? std::string("geometry without a type") : type) +
                          ", not a Polygon or MultiPolygon");
  }
}

}  // namespace

// The bounds are inclusive. A --bbox area has no rings, so they are its whole answer; for a
// polygon they only reject far points before the edges are walked.
bool area::inside(double lon, double lat) const {
  if (!given) return true;
  if (lon < west || lon > east || lat < south || lat > north) return false;
  if (rings.empty()) return true;
  // Even-odd over every ring: holes and separate parts alike.
  bool in = false;
  // j trails i and starts at the last point, so the closing edge is tested too.
  for (const ring& r : rings)
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const auto& [xi, yi] = r[i];
      const auto& [xj, yj] = r[j];
      // An edge counts only when its ends lie on different sides of lat, so yj - yi is never zero.
      // An end exactly at lat counts as below, which keeps a vertex shared by two rising edges
      // from toggling twice. In the square from (0,0) to (4,4), point (1,2) has only the edge at
      // longitude 4 to its east: one toggle, inside.
      if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) in = !in;
    }
  return in;
}

void parse_bbox(const std::string& value, area& a) {
  std::vector<double> v;
  std::string item;
  std::istringstream s(value);
  while (std::getline(s, item, ',')) {
    double x;
    if (!to_double(item, x)) tool_usage_error("--bbox needs W,S,E,N in degrees, not '" + value + "'");
    v.push_back(x);
  }
  // getline yields no item after a final comma, so "1,2,3,4," also gives four numbers and needs
  // the second test. An empty value stops at the size test, before back() is reached.
  if (v.size() != 4 || value.back() == ',')
    tool_usage_error("--bbox needs four numbers W,S,E,N, not '" + value + "'");
  if (v[1] < -90 || v[1] > 90 || v[3] < -90 || v[3] > 90)
    tool_usage_error("--bbox " + value + ": latitudes lie between -90 and 90");
  if (v[0] < -180 || v[0] > 180 || v[2] < -180 || v[2] > 180)
    tool_usage_error("--bbox " + value + ": longitudes lie between -180 and 180");
  // A box across the 180 degree meridian, such as 170,-20,-170,-10, is refused here, as is one
  // without width.
  if (v[0] >= v[2]) tool_usage_error("--bbox " + value + ": the west edge must lie west of the east edge");
  if (v[1] >= v[3]) tool_usage_error("--bbox " + value + ": the south edge must lie south of the north edge");
  a.given = true;
  a.west = v[0], a.south = v[1], a.east = v[2], a.north = v[3];
  a.description = "--bbox " + value;
}

void read_polygon(const std::string& path, area& a) {
  std::ifstream in(path, std::ios::binary);
  if (!in) bad_polygon(path, std::string("cannot be read: ") + std::strerror(errno));
  // GeoJSON starts with '{' (after blanks); anything else is read as .poly.
  char c = 0;
  while (in.get(c) && std::isspace(static_cast<unsigned char>(c))) {
  }
  // Reading a blank file to its end sets the fail bit, and seekg does nothing until that is
  // cleared.
  in.clear();
  in.seekg(0);
  if (c == '{') {
    nlohmann::json j;
    try {
      j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
      bad_polygon(path, std::string("not GeoJSON: ") + e.what());
    }
    json_geometry(path, j, a);
    if (a.rings.empty()) bad_polygon(path, "no polygon");
  } else {
    read_poly(path, in, a);
  }
  a.given = true;
  // Inverted infinities let the first point set all four bounds.
  a.west = a.south = INFINITY, a.east = a.north = -INFINITY;
  for (const ring& r : a.rings)
    for (const auto& [lon, lat] : r) {
      // Both readers check only that coordinates are numbers; their range is checked here, for
      // either format.
      if (lon < -180 || lon > 180 || lat < -90 || lat > 90)
        bad_polygon(path, "a point beyond longitude -180 to 180 or latitude -90 to 90");
      a.west = std::min(a.west, lon), a.east = std::max(a.east, lon);
      a.south = std::min(a.south, lat), a.north = std::max(a.north, lat);
    }
  a.description = "--polygon " + path;
}

}  // namespace importer
