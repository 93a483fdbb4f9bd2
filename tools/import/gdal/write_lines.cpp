// The links' source geometry as a FlatGeobuf, written with GDAL.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <memory>

#include "gdal.h"
#include "simplify_line.h"

namespace importer {

namespace fs = std::filesystem;

// The links' source geometry as a FlatGeobuf in the network's projection:
// one line a link, in LINKS order, from its first node to its second, with
// the link's number (1-based) in the field "link"; simplified to 5 m.
void write_link_geometry(const std::string& file, const network& net, const projection& proj) {
  const fs::path path(file);
  // GDAL's messages reach the user as the importer's own, once.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  struct pop_handler {
    ~pop_handler() { CPLPopErrorHandler(); }
  } pop;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("FlatGeobuf");
  if (!driver) tool_fail("GDAL has no FlatGeobuf driver: " + path.string() + " cannot be written");
  std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) tool_fail(path.string() + ": cannot be written: " + CPLGetLastErrorMsg());
  OGRSpatialReference srs;
  if (srs.SetFromUserInput(proj.definition.c_str()) != OGRERR_NONE)
    tool_fail(path.string() + ": the projection '" + proj.definition + "' cannot be recorded");
  // Features stay in LINKS order: no spatial index, which would sort them.
  const char* layer_options[] = {"SPATIAL_INDEX=NO", nullptr};
  OGRLayer* layer = ds->CreateLayer("links", &srs, wkbLineString, const_cast<char**>(layer_options));
  if (!layer) tool_fail(path.string() + ": cannot be written: " + CPLGetLastErrorMsg());
  OGRFieldDefn link_field("link", OFTInteger);
  if (layer->CreateField(&link_field) != OGRERR_NONE)
    tool_fail(path.string() + ": cannot be written: " + CPLGetLastErrorMsg());
  // Lines are simplified here where the result is certainly GDAL's own, and
  // by GDAL where only its exact arithmetic can decide.
  OGRFeature feature(layer->GetLayerDefn());
  std::vector<line_point> pts, simple_pts;
  for (size_t i = 0; i < net.link_geometry.size(); ++i) {
    pts.clear();
    for (const point_m& p : net.link_geometry[i]) pts.push_back({p.x, p.y});
    if (pts.size() == 1) pts.push_back(pts.front());
    OGRLineString line;
    if (simplify_line(pts, 5.0, simple_pts)) {
      line.setNumPoints(static_cast<int>(simple_pts.size()), FALSE);
      for (size_t k = 0; k < simple_pts.size(); ++k)
        line.setPoint(static_cast<int>(k), simple_pts[k].x, simple_pts[k].y);
    } else {
      line.setNumPoints(static_cast<int>(pts.size()), FALSE);
      for (size_t k = 0; k < pts.size(); ++k) line.setPoint(static_cast<int>(k), pts[k].x, pts[k].y);
      std::unique_ptr<OGRGeometry> simple(line.getNumPoints() > 2 ? line.SimplifyPreserveTopology(5.0)
                                                                  : nullptr);
      if (simple && wkbFlatten(simple->getGeometryType()) == wkbLineString &&
          simple->toLineString()->getNumPoints() >= 2)
        line = *simple->toLineString();
    }
    feature.SetField(0, static_cast<int>(i + 1));
    feature.SetGeometry(&line);
    if (layer->CreateFeature(&feature) != OGRERR_NONE)
      tool_fail(path.string() + ": write failed: " + CPLGetLastErrorMsg());
    feature.SetFID(OGRNullFID);
  }
  // The file is completed when the dataset closes.
  CPLErrorReset();
  GDALClose(GDALDataset::ToHandle(ds.release()));
  if (CPLGetLastErrorType() >= CE_Failure)
    tool_fail(path.string() + ": write failed: " + CPLGetLastErrorMsg());
}

}  // namespace importer
