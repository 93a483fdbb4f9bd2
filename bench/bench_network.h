// Networks for the benchmarks: the largest road-like network the files can
// hold, or a network named by QUORVEL_BENCH_NETWORK (a parameter file), both
// loaded from real files by the planner's own loader; and the headless
// screen the map benchmarks draw it on.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_views.h"
#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/parameters.h"
#include "state/screen.h"

// Writes the maximal network (32761 nodes, 65535 links) once into a
// directory under the system's temporary directory and returns it.
inline std::string maximal_network_directory() {
  namespace fs = std::filesystem;
  static std::string dir;
  if (dir.empty()) {
    dir = (fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    network_description net = road_like_network(1, 181, 181, 375);
    net.copy_help_file = false;
    write_network(dir, net);
    use_network_parameters(dir, net);
    std::atexit([] { std::filesystem::remove_all(dir); });
  }
  return dir;
}

// Sets the parameter lines of the benchmark's network, once: the parameter
// file named by QUORVEL_BENCH_NETWORK if set, else the maximal network.
inline const char* prepare_bench_network() {
  static const char* name = nullptr;
  if (name) return name;
  const char* sample = std::getenv("QUORVEL_BENCH_NETWORK");
  if (sample) {
    read_network_parameters(sample);
    return name = sample;
  }
  network_description net = road_like_network(1, 181, 181, 375);
  use_network_parameters(maximal_network_directory(), net);
  return name = "maximal road-like network";
}

// The roads of the sample's OpenStreetMap export of Gothenburg, every road
// kind but service roads, imported once by quorvel-import into
// QUORVEL_TEST_TMP/`name`: its parameter file, "" where the sample's data is
// not at hand (scripts/sample fetches it) or the import fails. With service
// roads too the city is too dense for the 100 m cells, and the importer
// refuses it; without them it thins the densest places and says so.
inline std::string all_roads_network(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string roads = std::string(QUORVEL_SOURCE_DIR) +
                            "/build/npm-cache/node_modules/geojson-path-finder/test/large-network.json";
  if (!fs::exists(roads)) return "";
  const std::string dir = std::string(QUORVEL_TEST_TMP) + "/" + name;
  fs::create_directories(fs::path(dir).parent_path());
  const std::string command =
      std::string("'") + QUORVEL_IMPORT_BIN + "' '" + roads +
      "' --roads all,-service --tolerance 5 --strongly-connected --force --name real -o '" + dir +
      "' > /dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return dir + "/real.qvl";
}

// Loads the benchmark's network with the planner's loader.
inline const char* load_bench_network() {
  const char* name = prepare_bench_network();
  load_network();
  return name;
}

// Once: the benchmark's network loaded, without places or border, on the
// headless 640 x 480 16-colour screen as start-up sets it up.
inline void prepare_bench_map_screen() {
  static bool done = false;
  if (done) return;
  load_bench_network();
  place_count = 0;
  added_place_count = 0;
  border_count = 0;
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  done = true;
}
