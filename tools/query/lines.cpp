// The links' source geometry: the line file the sidecar names under
// "geometry" (one line per link, in the network projection's metres, from the
// link's first node to its second), read with GDAL/OGR. Routes and point sets
// follow it; without it they keep to the nodes' positions.
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network/network.h"
#include "query.h"
#include "tool.h"

namespace {

struct lines_state {
  bool opened = false;
  bool loaded = false;
  bool roads = false;                        // the file has the road columns
  std::vector<std::vector<query_xy>> lines;  // per link (link n at n - 1); empty: no line
  std::vector<query_road> road;              // per link, when the file has the columns
  std::vector<query_xy> node_position;       // per node: where its links' lines meet it
  std::vector<bool> node_known;
};
lines_state state;

struct dataset_closer {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

// The network's projection as the sidecar records it, or none.
std::unique_ptr<OGRSpatialReference> network_crs() {
  const std::string crs = query_sidecar_crs();
  if (crs.empty()) return nullptr;
  auto srs = std::make_unique<OGRSpatialReference>();
  if (srs->SetFromUserInput(crs.c_str()) != OGRERR_NONE) return nullptr;
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

// Reads the whole file; any fault in it ends the run with a message naming it.
void load_lines(const std::string& file, const std::string& format, const std::string& link_field) {
  const std::string where = "the line file " + file + " named by " + query_sidecar_name();
  query_gdal_start();
  const char* drivers[] = {format.c_str(), nullptr};
  std::unique_ptr<GDALDataset, dataset_closer> data(
      static_cast<GDALDataset*>(GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                           format.empty() ? nullptr : drivers, nullptr, nullptr)));
  if (!data)
    tool_fail("cannot open " + where + " as " + (format.empty() ? "a vector file" : format) +
              query_gdal_message());
  if (data->GetLayerCount() < 1) tool_fail(where + " holds no layer");
  OGRLayer* layer = data->GetLayer(0);
  const int field = layer->GetLayerDefn()->GetFieldIndex(link_field.c_str());
  if (field < 0) tool_fail(where + " has no field \"" + link_field + "\"");
  const OGRFieldType type = layer->GetLayerDefn()->GetFieldDefn(field)->GetType();
  if (type != OFTInteger && type != OFTInteger64)
    tool_fail("the field \"" + link_field + "\" of " + where + " does not hold whole numbers");

  // Lines in another projection than the network's are brought into it.
  std::unique_ptr<OGRCoordinateTransformation> into_network;
  std::unique_ptr<OGRSpatialReference> target = network_crs();
  if (const OGRSpatialReference* source = layer->GetSpatialRef(); source != nullptr && target != nullptr) {
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    if (!source->IsSame(target.get(), options)) {
      OGRSpatialReference from(*source);
      from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      into_network.reset(OGRCreateCoordinateTransformation(&from, target.get()));
      if (!into_network) tool_fail("the projection of " + where + " cannot be turned into the network's");
    }
  }

  // The road columns, which files written before them do not have.
  const OGRFeatureDefn* definition = layer->GetLayerDefn();
  auto text_field = [&](const char* name) {
    const int at = definition->GetFieldIndex(name);
    return at >= 0 && definition->GetFieldDefn(at)->GetType() == OFTString ? at : -1;
  };
  const int name_field = text_field("name"), ref_field = text_field("ref"), kind_field = text_field("kind");
  state.roads = name_field >= 0 && ref_field >= 0 && kind_field >= 0;
  state.road.assign(link_count, {});

  state.lines.assign(link_count, {});
  layer->ResetReading();
  for (auto& feature : *layer) {
    const GIntBig number = feature->GetFieldAsInteger64(field);
    const std::string which = "feature " + std::to_string(feature->GetFID()) + " of " + where;
    if (!feature->IsFieldSetAndNotNull(field)) tool_fail(which + " has no link number");
    if (number < 1 || number > link_count)
      tool_fail(which + " names link " + std::to_string(number) + "; the network has links 1 to " +
                std::to_string(link_count));
    OGRGeometry* geometry = feature->GetGeometryRef();
    if (geometry == nullptr || wkbFlatten(geometry->getGeometryType()) != wkbLineString)
      tool_fail(which + " is not a line");
    if (into_network && geometry->transform(into_network.get()) != OGRERR_NONE)
      tool_fail(which + " cannot be brought into the network's projection");
    const OGRLineString* line = geometry->toLineString();
    if (line->getNumPoints() < 2) tool_fail(which + " has fewer than two points");
    std::vector<query_xy>& points = state.lines[static_cast<size_t>(number - 1)];
    if (!points.empty()) tool_fail(which + " gives link " + std::to_string(number) + " a second line");
    for (int i = 0; i < line->getNumPoints(); i++) points.push_back({line->getX(i), line->getY(i)});
    if (state.roads) {
      query_road& road = state.road[static_cast<size_t>(number - 1)];
      road.name = feature->GetFieldAsString(name_field);
      road.ref = feature->GetFieldAsString(ref_field);
      road.kind = feature->GetFieldAsString(kind_field);
    }
  }

  // A node lies where the lines of its links begin or end.
  size_t missing = 0;
  for (uint16_t i = 0; i < link_count; i++) {
    const std::vector<query_xy>& points = state.lines[i];
    if (points.empty()) {
      missing++;
      continue;
    }
    const link_record& link = pointer_segment[i];
    for (auto [node, at] :
         {std::pair{link.first_node, points.front()}, std::pair{link.second_node, points.back()}}) {
      if (node < 1 || node > node_count || state.node_known[node - 1]) continue;
      state.node_known[node - 1] = true;
      state.node_position[node - 1] = at;
    }
  }
  if (missing)
    std::fprintf(stderr,
                 "quorvel-query: %s: %zu of %u links have no line; they are drawn between their nodes\n",
                 file.c_str(), missing, static_cast<unsigned>(link_count));
  state.loaded = true;
}

void open_lines() {
  if (state.opened) return;
  state.opened = true;
  state.node_position.assign(node_count, {});
  state.node_known.assign(node_count, false);
  query_geo_open();
  const nlohmann::json& sidecar = query_sidecar();
  if (!sidecar.contains("geometry")) return;  // no line file: the nodes' positions
  const nlohmann::json& g = sidecar["geometry"];
  if (!g.is_object() || !g.contains("file") || !g["file"].is_string() || g["file"].get<std::string>().empty())
    tool_fail("the sidecar " + query_sidecar_name() + " names no file under \"geometry\"");
  auto text = [&](const char* key, const char* fallback) {
    if (!g.contains(key)) return std::string(fallback);
    if (!g[key].is_string())
      tool_fail("\"geometry\": \"" + std::string(key) + "\" of the sidecar " + query_sidecar_name() +
                " is not a text");
    return g[key].get<std::string>();
  };
  // Looked for as the files of the parameter file are.
  const std::string file = named_file_path(g["file"].get<std::string>());
  const std::string format = text("format", "");
  const std::string link_field = text("link_field", "link");
  // The planner's files lie in the network's directory, and so does this one.
  std::error_code exists_error;
  if (!std::filesystem::exists(file, exists_error)) {
    std::fprintf(stderr,
                 "quorvel-query: the line file %s named by %s is not there; routes follow the nodes\n",
                 file.c_str(), query_sidecar_name().c_str());
    return;
  }
  tool_check_input(file);
  load_lines(file, format, link_field);
}

void append(std::vector<query_xy>& path, query_xy p) {
  if (path.empty() || path.back().x != p.x || path.back().y != p.y) path.push_back(p);
}

}  // namespace

void query_gdal_start() {
  static bool started = false;
  if (started) return;
  started = true;
  GDALAllRegister();
  // GDAL's own lines would interleave with the answer's messages; what goes
  // wrong is said in the query's words, with GDAL's last message.
  CPLSetErrorHandler(CPLQuietErrorHandler);
}

std::string query_gdal_message() {
  const std::string m = CPLGetLastErrorMsg();
  return m.empty() ? "" : " (" + m + ")";
}

const query_road& query_link_road(uint16_t link) {
  static const query_road none;
  open_lines();
  if (!state.roads || link < 1 || link > state.road.size()) return none;
  return state.road[link - 1];
}

bool query_lines_have_roads() {
  open_lines();
  return state.roads;
}

const std::vector<query_xy>* query_link_line(uint16_t link) {
  open_lines();
  if (!state.loaded || link < 1 || link > state.lines.size() || state.lines[link - 1].empty()) return nullptr;
  return &state.lines[link - 1];
}

query_xy query_node_metres(uint16_t node) {
  open_lines();
  if (state.loaded && state.node_known[node - 1]) return state.node_position[node - 1];
  const coord_record& c = pointer_coord[node - 1];
  return query_geo_metres(c.x, c.y);
}

uint16_t query_link_between(uint16_t from, uint16_t to) {
  const work_record& a = pointer_kortste[from - 1];
  const work_record& b = pointer_kortste[to - 1];
  const uint16_t length = static_cast<uint16_t>(b.distance - a.distance);
  const uint16_t high = std::max(from, to), low = std::min(from, to);
  uint16_t any = 0;
  // Links are stored with the larger node first; those of one first node lie together.
  for (uint32_t i = pointer_eerste_rec[high - 1].first_out;
       i < link_count && pointer_segment[i].first_node == high; i++) {
    if (pointer_segment[i].second_node != low) continue;
    const uint16_t number = static_cast<uint16_t>(i + 1);
    if (any == 0) any = number;
    if (pointer_weg_type[i] == b.link_type && pointer_segment[i].length == length) return number;
  }
  return any;
}

std::vector<query_xy> query_path_metres(const std::vector<uint16_t>& nodes,
                                        const std::vector<uint16_t>& links) {
  std::vector<query_xy> path;
  if (nodes.empty()) return path;
  append(path, query_node_metres(nodes[0]));
  for (size_t k = 0; k + 1 < nodes.size(); k++) {
    const std::vector<query_xy>* line = k < links.size() ? query_link_line(links[k]) : nullptr;
    if (line == nullptr) {
      append(path, query_node_metres(nodes[k + 1]));
      continue;
    }
    // The line runs from the link's first node; the other way round it is read backwards.
    if (pointer_segment[links[k] - 1].first_node == nodes[k]) {
      for (const query_xy& p : *line) append(path, p);
    } else {
      for (auto p = line->rbegin(); p != line->rend(); ++p) append(path, *p);
    }
  }
  return path;
}
