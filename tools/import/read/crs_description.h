// The network's CRS as the links' FlatGeobuf records it (lines_file.h):
// PROJ's name for it, its authority id, its WKT.
#pragma once
#include <proj.h>

#include "import.h"

namespace importer {

// Fills p.crs_name, crs_org, crs_code and crs_wkt (WKT2 2019 on one line)
// from p.definition.
void describe_crs(PJ_CONTEXT* ctx, projection& p);

}  // namespace importer
