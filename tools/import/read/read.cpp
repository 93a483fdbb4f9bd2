// The reading phase: every source into the common form (vertices in
// longitude and latitude, ways, places, border lines), OpenStreetMap files
// through libosmium and everything else through GDAL.
#include <filesystem>

#include "gdal.h"
#include "import.h"
#include "projection.h"

namespace importer {

namespace {

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The message for data without any road of the kinds kept.
std::string no_roads_read(const data& d) {
  std::string msg = "no roads of the kinds kept in the input";
  if (!d.stats.unmapped_classes.empty()) {
    msg += "; class values without a kind:";
    int shown = 0;
    for (const auto& [v, n] : d.stats.unmapped_classes)
      if (shown++ < 12) msg += " '" + v + "' " + std::to_string(n);
    msg += " (map them with --class-map)";
  }
  return msg;
}

}  // namespace

void check_inputs(const options& opt) {
  // GDAL reads some formats from directories (a Shapefile directory).
  for (const source_spec& in : opt.inputs) tool_check_input(in.path, !is_osm_file(in.path));
  for (const source_spec& p : opt.places) tool_check_input(p.path, true);
  for (const source_spec& b : opt.borders) tool_check_input(b.path, true);
}

data read_sources(const options& opt) {
  check_inputs(opt);
  data d;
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
      (gdal().*r.read)(opt, s, d, c);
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
