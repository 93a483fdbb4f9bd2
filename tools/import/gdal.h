// GDAL is loaded only by runs that use it: the reader of line, point and
// polygon sources and the writer of the links' FlatGeobuf live in a module
// beside the importer (quorvel-import-gdal.so), opened with dlopen. Loading
// GDAL and the libraries it pulls in costs tens of milliseconds, more than
// the rest of the importer's start; --help and --version never pay it, and an
// import of OpenStreetMap files loads it in the background while it builds
// the network.
#pragma once
#include <string>

#include "import.h"

namespace importer {

struct gdal_functions {
  void (*read_roads)(const options&, const source_spec&, data&, source_count&);
  void (*read_places)(const options&, const source_spec&, data&, source_count&);
  void (*read_border)(const options&, const source_spec&, data&, source_count&);
  // The links' source geometry as a FlatGeobuf in the network's projection.
  void (*write_link_geometry)(const std::string& path, const network&, const projection&);
};

// Defined in the module only (the importer reaches them through gdal()).
void read_ogr_roads(const options& opt, const source_spec& src, data& d, source_count& count);
void read_ogr_places(const options& opt, const source_spec& src, data& d, source_count& count);
void read_ogr_border(const options& opt, const source_spec& src, data& d, source_count& count);
void write_link_geometry(const std::string& path, const network& net, const projection& proj);

// Starts loading the module (and registering GDAL's drivers) on a thread of
// its own; once is enough, later calls do nothing.
void start_loading_gdal();
// The module's functions, loading it first if need be; fails with a message
// naming the module when it cannot be loaded.
const gdal_functions& gdal();

}  // namespace importer

// The one symbol the module exports: its functions, with GDAL's drivers registered.
extern "C" const importer::gdal_functions* quorvel_import_gdal_functions();
