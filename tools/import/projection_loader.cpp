// Loads the PROJ module (see projection.h and modules.h); the importer's
// project_all and geodesic_metres are the module's.
#include "modules.h"
#include "projection.h"

namespace importer {

namespace {

made_in_background<const projection_functions*> loaded;

const projection_functions& functions() {
  static const projection_functions& f = *loaded.get();
  return f;
}

}  // namespace

void start_loading_projection(const options& opt) {
  loaded.start([&opt] {
    auto f = static_cast<const projection_functions*>(open_module(
        "quorvel-import-proj.so", "quorvel_import_proj_functions", "PROJ, which projects the roads"));
    f->prepare(opt);
    return f;
  });
}

projection project_all(const options& opt, source_data& d) {
  start_loading_projection(opt);
  return functions().project_all(opt, d);
}

double geodesic_metres(double lon1, double lat1, double lon2, double lat2) {
  return functions().geodesic_metres(lon1, lat1, lon2, lat2);
}

}  // namespace importer
