// The GDAL module's entry: registers GDAL's drivers and hands out its functions.
#include <gdal_priv.h>

#include "gdal.h"

extern "C" const importer::gdal_functions* quorvel_import_gdal_functions() {
  GDALAllRegister();
  static const importer::gdal_functions functions = {importer::read_ogr_roads, importer::read_ogr_places,
                                                     importer::read_ogr_border,
                                                     importer::simplify_preserve_topology};
  return &functions;
}
