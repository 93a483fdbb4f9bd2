// The importer's own projection when no --crs is named: a transverse
// Mercator projection on the WGS 84 ellipsoid centred on the data.
#pragma once
#include <string>

namespace importer {

// The projected CRS, as PROJ and the sidecar name it.
std::string centred_crs(double centre_lat, double centre_lon);
// The operation from WGS 84 longitude and latitude (degrees) into that CRS.
// It is the pipeline PROJ itself chooses between EPSG:4326 and the CRS
// (normalised to longitude first), written out so that no database lookup
// is needed: the two give the same coordinates to the bit.
std::string centred_pipeline(double centre_lat, double centre_lon);

}  // namespace importer
