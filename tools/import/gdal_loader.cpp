// Loads the GDAL module (see gdal.h and modules.h).
#include "gdal.h"
#include "modules.h"

namespace importer {

namespace {
made_in_background<const gdal_functions*> loaded;
}  // namespace

void start_loading_gdal() {
  loaded.start([] {
    return static_cast<const gdal_functions*>(
        open_module("quorvel-import-gdal.so", "quorvel_import_gdal_functions",
                    "GDAL, which line sources and the simplification of some links' lines need"));
  });
}

const gdal_functions& gdal() {
  start_loading_gdal();
  return *loaded.get();
}

}  // namespace importer
