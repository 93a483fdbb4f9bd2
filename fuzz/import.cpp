// quorvel-import's whole way from source to network on small arbitrary
// sources: an OpenStreetMap XML file (libosmium) or a GeoJSON file (GDAL),
// read, projected, turned into a graph, fitted to the planner's limits
// (small limits, so that fitting drops and simplifies) and written; what it
// writes must load in the planner. The importer is driven through its
// command line, its one public entry point.
//
// Input: one byte of settings (source format, road kinds, limits,
// tolerance), then the source file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "network/network.h"
#include "state/command.h"

int quorvel_import_main(int argc, char** argv);  // tools/import/main.cpp, renamed in this build

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string& dir = fuzz_directory();
  static const std::string help = [&] {
    const char text[] = "\1\0\0\0\0\0help\n";
    return fuzz_file("help.dat", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  }();
  const uint8_t settings = data[0];
  const bool osm = (settings & 1) == 0;
  const std::string source = fuzz_file(osm ? "in.osm" : "in.geojson", data + 1, size - 1);
  const std::string output = dir + "/net";
  std::filesystem::remove_all(output);

  std::vector<std::string> args = {
      "quorvel-import", "--quiet", "--no-progress", "--force", "--help-file", help, "-o", output, source};
  if (settings & 2) args.insert(args.end(), {"--roads", "all"});
  if (settings & 4) args.insert(args.end(), {"--max-nodes", std::to_string(2 + (settings >> 5))});
  if (settings & 8) args.insert(args.end(), {"--max-links", std::to_string(1 + (settings >> 5))});
  if (settings & 16) args.insert(args.end(), {"--tolerance", "0"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = -1;
  fuzz_guarded([&] { status = quorvel_import_main(static_cast<int>(argv.size() - 1), argv.data()); });
  if (status != 0 && status != 1) std::abort();
  if (status != 0) return 0;

  // The network written loads as the planner loads it, from its directory.
  if (chdir(output.c_str()) != 0) std::abort();
  menu_choice = 0;
  places_file = nullptr;
  const bool loaded = fuzz_guarded([] { load_network_from("net.qvl"); });
  if (chdir(dir.c_str()) != 0) std::abort();
  if (!loaded) std::abort();  // the importer wrote what the planner refuses
  fuzz_unload_network();
  return 0;
}
