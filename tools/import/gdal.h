// GDAL is loaded only by runs that use it: the reader of line, point and
// polygon sources and GDAL's line simplification live in a module beside the
// importer (quorvel-import-gdal.so), opened with dlopen. Loading GDAL and the
// libraries it pulls in costs tens of milliseconds, more than the rest of
// the importer's start. An import of OpenStreetMap files loads it only when
// one of the links' lines is one that the importer's own simplification
// cannot decide (see simplify_line.h); most never load it.
#pragma once
#include <string>
#include <vector>

#include "build/simplify_line.h"
#include "import.h"

namespace importer {

struct gdal_functions {
  void (*read_roads)(const options&, const source_spec&, source_data&, source_count&);
  void (*read_places)(const options&, const source_spec&, source_data&, source_count&);
  void (*read_border)(const options&, const source_spec&, source_data&, source_count&);
  // GDAL's SimplifyPreserveTopology of one line: true, with `out` filled,
  // when the result is a line of at least two points.
  bool (*simplify_preserve_topology)(const std::vector<line_point>& pts, double tolerance,
                                     std::vector<line_point>& out);
};

// Defined in the module only (the importer reaches them through gdal()).
void read_ogr_roads(const options& opt, const source_spec& src, source_data& d, source_count& count);
void read_ogr_places(const options& opt, const source_spec& src, source_data& d, source_count& count);
void read_ogr_border(const options& opt, const source_spec& src, source_data& d, source_count& count);
bool simplify_preserve_topology(const std::vector<line_point>& pts, double tolerance,
                                std::vector<line_point>& out);

// Starts loading the module (and registering GDAL's drivers) on a thread of
// its own; once is enough, later calls do nothing.
void start_loading_gdal();
// The module's functions, loading it first if need be; fails with a message
// naming the module when it cannot be loaded.
const gdal_functions& gdal();

}  // namespace importer

// The one symbol the module exports: its functions, with GDAL's drivers registered.
extern "C" const importer::gdal_functions* quorvel_import_gdal_functions();
