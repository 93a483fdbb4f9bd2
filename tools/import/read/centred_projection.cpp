/*
 * Builds PROJ strings for a transverse Mercator; the CRS and the pipeline share one definition, so
 * their centres agree.
 */
#include "read/centred_projection.h"

#include <cstdio>

namespace importer {

namespace {

std::string tmerc(double centre_lat, double centre_lon) {
  char def[160];
  // The centre is rounded: 59.337 becomes 59.34.
  std::snprintf(def, sizeof def, "+proj=tmerc +lat_0=%.2f +lon_0=%.2f +k=1 +x_0=0 +y_0=0 +ellps=WGS84",
                centre_lat, centre_lon);
  return def;
}

}  // namespace

std::string centred_crs(double centre_lat, double centre_lon) {
  return tmerc(centre_lat, centre_lon) + " +units=m +no_defs +type=crs";
}

std::string centred_pipeline(double centre_lat, double centre_lon) {
  // tmerc takes radians, hence the unitconvert step.
  return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " +
         tmerc(centre_lat, centre_lon);
}

}  // namespace importer
