// The reading phase: every source into the common form (vertices in
// longitude and latitude, ways, places, border lines), OpenStreetMap files
// through libosmium and everything else through GDAL.
#include <algorithm>
#include <filesystem>

#include "gdal.h"
#include "import.h"
#include "projection.h"
#include "text.h"

namespace importer {

void source_data::add_way(way w, std::span<const uint32_t> vertices) {
  w.first = way_vertices.size();
  w.count = static_cast<uint32_t>(vertices.size());
  way_vertices.insert(way_vertices.end(), vertices.begin(), vertices.end());
  ways.push_back(w);
}

void source_data::set_vertices(way& w, std::span<const uint32_t> vertices) {
  const uint64_t first = way_vertices.size();
  way_vertices.insert(way_vertices.end(), vertices.begin(), vertices.end());
  w.first = first;
  w.count = static_cast<uint32_t>(vertices.size());
}

namespace {

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The message for data without any road of the kinds kept.
std::string no_roads_read(const source_data& d) {
  std::string msg = "no roads of the kinds kept in the input";
  if (!d.stats.unmapped_classes.empty()) {
    msg += "; class values without a kind:";
    int shown = 0;
    for (const auto& [v, n] : d.stats.unmapped_classes)
      if (shown++ < 12) msg += " " + tool_quote(v) + " " + std::to_string(n);
    msg += " (map them with --class-map)";
  }
  return msg;
}

// The roads a GDAL source gave (ways from `first` on) cut where they leave
// the area; the OpenStreetMap reader cuts its own while reading.
void cut_to_area(const area& a, source_data& d, size_t first, source_count& c) {
  // The pieces inside go after the ways read, then take their place.
  const size_t end = d.ways.size();
  std::vector<uint32_t> cur;
  for (size_t i = first; i < end; ++i) {
    const way w = d.ways[i];
    cur.clear();
    auto keep = [&] {
      if (cur.size() >= 2) d.add_way(w, cur);
      cur.clear();
    };
    for (size_t k = 0; k < w.count; ++k) {
      const uint32_t v = d.way_vertices[w.first + k];
      if (a.inside(d.locations[v].lon(), d.locations[v].lat())) {
        cur.push_back(v);
        continue;
      }
      ++d.stats.outside;
      keep();
    }
    keep();
  }
  std::vector<way> kept(d.ways.begin() + static_cast<ptrdiff_t>(end), d.ways.end());
  const uint64_t before = end - first;
  uint64_t one_way_before = 0, one_way = 0;
  for (size_t i = first; i < end; ++i) one_way_before += d.ways[i].direction != 0;
  for (const way& w : kept) one_way += w.direction != 0;
  d.ways.resize(first);
  for (way& w : kept) d.ways.push_back(std::move(w));
  c.items = c.items + kept.size() - std::min<uint64_t>(c.items, before);
  c.one_way = c.one_way + one_way - std::min(c.one_way, one_way_before);
  d.stats.ways = d.stats.ways + kept.size() - std::min<uint64_t>(d.stats.ways, before);
}

}  // namespace

void check_inputs(const options& opt) {
  // GDAL reads some formats from directories (a Shapefile directory).
  for (const source_spec& in : opt.inputs) tool_check_input(in.path, !is_osm_file(in.path));
  for (const source_spec& p : opt.places) tool_check_input(p.path, true);
  for (const source_spec& b : opt.borders) tool_check_input(b.path, true);
}

source_data read_sources(const options& opt) {
  check_inputs(opt);
  source_data d;
  auto count_for = [&d](const std::string& path, const char* role) -> source_count& {
    d.sources.push_back(base_name(path));
    d.counts.push_back({base_name(path), role});
    return d.counts.back();
  };
  // Each role's sources, what an OpenStreetMap file is read for, and the
  // GDAL module's reader of the role.
  const struct {
    const std::vector<source_spec>& sources;
    const char* role;
    osm_role osm;
    decltype(&gdal_functions::read_roads) read;
  } roles[] = {{opt.inputs, "roads", osm_role::roads, &gdal_functions::read_roads},
               {opt.places, "places", osm_role::places, &gdal_functions::read_places},
               {opt.borders, "border", osm_role::border, &gdal_functions::read_border}};
  for (const auto& r : roles)
    for (const source_spec& s : r.sources) {
      source_count& c = count_for(s.path, r.role);
      c.osm = is_osm_file(s.path);
      if (c.osm) {
        read_osm(opt, s.path, r.osm, d, c);
        continue;
      }
      // PROJ loads while GDAL reads the roads.
      if (r.osm == osm_role::roads) start_loading_projection(opt);
      const size_t first_way = d.ways.size();
      (gdal().*r.read)(opt, s, d, c);
      if (opt.cut.given && r.osm == osm_role::roads) cut_to_area(opt.cut, d, first_way, c);
    }
  if (opt.cut.given) {
    std::vector<place> inside;
    for (place& p : d.places)
      if (opt.cut.inside(p.lon, p.lat)) inside.push_back(std::move(p));
    d.places = std::move(inside);
    if (d.ways.empty())
      tool_fail("no roads inside the area (" + opt.cut.description +
                "): the roads of the input lie elsewhere");
  }
  if (d.ways.empty()) {
    // One road source that gave nothing is named with what it holds instead.
    if (opt.inputs.size() == 1 && d.stats.unmapped_classes.empty()) {
      const source_count& c = d.counts.front();
      if (c.points > 0)
        tool_fail(opt.inputs.front().path + ": no lines, only " + std::to_string(c.points) +
                  " points; a road source needs lines");
      if (d.stats.features == 0) tool_fail(opt.inputs.front().path + ": no features");
      if (d.stats.zero_length == d.stats.features)
        tool_fail(opt.inputs.front().path + ": every line has zero length");
    }
    tool_fail(no_roads_read(d));
  }
  return d;
}

}  // namespace importer
