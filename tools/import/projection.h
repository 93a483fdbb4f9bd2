// PROJ is loaded only by runs that use it (see modules.h): the projection
// and the ellipsoid's lengths live in a module beside the importer
// (quorvel-import-proj.so). An import starts loading it on a thread of its
// own while it reads its sources, and checks a CRS named with --crs there
// too, so that both are ready when reading is done.
#pragma once
#include "import.h"

namespace importer {

struct projection_functions {
  // Checks the CRS of --crs and makes its operation, if one is named.
  void (*prepare)(const options&);
  // Chooses the target projection and fills x, y of every vertex, place and border point.
  projection (*project_all)(const options&, source_data&);
  // Geodesic distance in metres on the WGS 84 ellipsoid.
  double (*geodesic_metres)(double lon1, double lat1, double lon2, double lat2);
};

// Starts loading the module and preparing `opt`'s CRS; once is enough, later
// calls do nothing. A failure (no module, a CRS that is not metric) comes
// out of project_all.
void start_loading_projection(const options& opt);

}  // namespace importer

// The one symbol the module exports.
extern "C" const importer::projection_functions* quorvel_import_proj_functions();
