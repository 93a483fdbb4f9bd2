// The network loader on arbitrary LINKS, NODES, SPEED/COLOR and ROADTYPES
// files, and on what loads, searches from a few nodes with marks and
// blocked links and a mix of cost weights.
//
// Input: four 16-bit little-endian lengths, then the four files' bytes in
// that order (the last takes whatever is left). A file whose length is
// 0xFFFF is absent.
#include "network/network.h"

#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "platform/memory.h"
#include "route/route.h"
#include "state/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const char* names[4] = {"LINKS", "NODES", "SPDCOL", "TYPES"};
  size_t offset = 8;
  for (int f = 0; f < 4; f++) {
    size_t length = static_cast<size_t>(data[2 * f]) | (static_cast<size_t>(data[2 * f + 1]) << 8);
    std::string path = fuzz_directory() + "/" + names[f];
    std::remove(path.c_str());
    if (length == 0xFFFF) continue;
    if (f == 3 || offset + length > size) length = size - offset;
    fuzz_file(names[f], data + offset, length);
    offset += length;
  }
  parameter_lines[parameter_links] = fuzz_directory() + "/LINKS";
  parameter_lines[parameter_nodes] = fuzz_directory() + "/NODES";
  parameter_lines[parameter_speed_colour] = fuzz_directory() + "/SPDCOL";
  parameter_lines[parameter_road_types] = fuzz_directory() + "/TYPES";
  menu_choice = 0;

  bool loaded = fuzz_guarded([] { load_network(); });
  if (loaded) {
    // What the loader accepted must be searchable from any node, with any
    // marks the commands may add and any cost weights.
    uint8_t mix = data[0] ^ data[3];
    time_percentage = mix % 101;
    distance_percentage = 100 - time_percentage;
    for (uint32_t i = 0; i < link_count; i++) {
      uint8_t bits = data[(8 + i) % size];
      if (bits & 1) pointer_weg_type[i] += 48;  // blocked
      if (bits & 2) pointer_weg_type[i] += 96;  // on a marked route
    }
    for (uint16_t start :
         {static_cast<uint16_t>(1), node_count, static_cast<uint16_t>(1 + data[1] % node_count)}) {
      search_start = start;
      fuzz_guarded([] { shortest_path_search(); });
    }
  }
  free_work_arrays();
  return 0;
}
