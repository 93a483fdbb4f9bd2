// GDAL's SimplifyPreserveTopology for the links' lines that the importer's
// own simplification cannot decide (closed lines, near-touches).
#include <gdal_priv.h>
#include <ogr_geometry.h>

#include <memory>

#include "gdal.h"

namespace importer {

bool simplify_preserve_topology(const std::vector<line_point>& pts, double tolerance,
                                std::vector<line_point>& out) {
  // GEOS's complaints about a degenerate line stay unwritten: the line is
  // then written as it is.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  struct pop_handler {
    ~pop_handler() { CPLPopErrorHandler(); }
  } pop;
  OGRLineString line;
  line.setNumPoints(static_cast<int>(pts.size()), FALSE);
  for (size_t k = 0; k < pts.size(); ++k) line.setPoint(static_cast<int>(k), pts[k].x, pts[k].y);
  std::unique_ptr<OGRGeometry> simple(line.SimplifyPreserveTopology(tolerance));
  if (!simple || wkbFlatten(simple->getGeometryType()) != wkbLineString) return false;
  const OGRLineString* result = simple->toLineString();
  if (result->getNumPoints() < 2) return false;
  out.clear();
  out.reserve(static_cast<size_t>(result->getNumPoints()));
  for (const OGRPoint& p : *result) out.push_back({p.getX(), p.getY()});
  return true;
}

}  // namespace importer
