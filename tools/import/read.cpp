// The reading phase: every source into the common form (vertices in
// longitude and latitude, ways, places, border lines), OpenStreetMap files
// through libosmium and everything else through GDAL.
#include <filesystem>

#include "import.h"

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
  for (const source_spec& in : opt.inputs) {
    if (is_osm_file(in.path))
      read_osm(opt, in.path, d);
    else
      read_ogr_roads(opt, in, d);
    d.sources.push_back(base_name(in.path));
  }
  for (const source_spec& p : opt.places) {
    read_ogr_places(opt, p, d);
    d.sources.push_back(base_name(p.path));
  }
  for (const source_spec& b : opt.borders) {
    read_ogr_border(opt, b, d);
    d.sources.push_back(base_name(b.path));
  }
  if (d.ways.empty()) tool_fail(no_roads_read(d));
  return d;
}

}  // namespace importer
