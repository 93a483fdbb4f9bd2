// The search on arbitrary valid networks: the input describes nodes, links,
// road types, speeds and lengths (zero lengths, self-loops, parallel links,
// 16-bit overflowing paths, speed-0 kinds, marks and blocks included); the
// files are written as the loader expects them, which must accept them, and
// the search runs from several nodes with several cost weights.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "network/files.h"
#include "network/network.h"
#include "route/route.h"
#include "state/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz_reader in{data, size};
  uint32_t nodes = 2 + in.word() % 3000;
  uint32_t links = 1 + in.word() % 8000;
  uint8_t length_scale = in.byte();

  std::vector<uint16_t> speed(17);
  std::string speed_colour;
  for (int i = 1; i <= speed_colour_entries; i++) {
    unsigned s = 0;
    if (i <= 16) {
      uint8_t b = in.byte();
      s = b < 16   ? 0
          : b < 32 ? 65535
          : b < 48 ? b - 31
                   : b;  // some kinds not travelled, some very fast or slow
      speed[i] = static_cast<uint16_t>(s);
    }
    speed_colour += speed_colour_line(s, static_cast<unsigned>(i % 16), "entry");
  }
  // No more links and nodes than the rest of the input describes (a link
  // takes 6 or 7 bytes, a node 3): an input's work follows its size, and a
  // short one never stands for thousands of links made of zeros.
  nodes = std::min<uint32_t>(nodes, 2 + static_cast<uint32_t>(in.left() / 3));
  links = std::min<uint32_t>(links, 1 + static_cast<uint32_t>(in.left() / 6));

  std::vector<stored_link> records;
  for (uint32_t i = 0; i < links; i++) {
    uint16_t a = static_cast<uint16_t>(1 + in.word() % nodes),
             b = static_cast<uint16_t>(1 + in.word() % nodes);
    uint16_t length =
        length_scale & 1 ? in.word() : static_cast<uint16_t>(in.byte() * (length_scale | 1) % 6554 * 10);
    uint8_t type = static_cast<uint8_t>(1 + in.byte() % 48);
    records.push_back({std::max(a, b), std::min(a, b), length, type});
  }
  records.push_back({static_cast<uint16_t>(nodes), 1, 10, 17});  // the highest node is some link's first node
  // Sorted by first node only: the order among a node's links stays the input's.
  std::vector<stored_link> sorted;
  for (size_t i : links_in_file_order(records, link_keys::first_node)) sorted.push_back(records[i]);
  std::vector<nodes_file_record> node_records;
  uint16_t x = 0;
  for (uint32_t n = 0; n < nodes; n++) {
    x = static_cast<uint16_t>(std::min<uint32_t>(65535, x + in.byte() % 4));
    node_records.push_back({x, in.word(), 0});
  }
  parameter_lines[parameter_links] = fuzz_file("S.LNK", network_scrambled(links_file_of(sorted)));
  parameter_lines[parameter_nodes] = fuzz_file("S.NOD", network_scrambled(nodes_file_bytes(node_records)));
  parameter_lines[parameter_speed_colour] = fuzz_file("S.SPD", speed_colour);
  parameter_lines[parameter_road_types] = fuzz_file("S.TYP", network_scrambled(road_types_file_of(sorted)));
  menu_choice = 0;
  if (!fuzz_guarded([] { load_network(); })) std::abort();  // a valid network was refused

  for (uint32_t i = 0; i < link_count; i++) {
    uint8_t mark = in.byte();
    if (mark & 1) pointer_weg_type[i] += blocked_type_offset;
    if (mark & 2) pointer_weg_type[i] += route_type_offset;
    if ((mark & 0xFC) == 0xFC) pointer_weg_type[i] = mark;  // any byte, as no file gives it
  }
  for (int round = 0; round < 3; round++) {
    // Any weights a caller might set, not only those of the parameter file.
    time_percentage = static_cast<int32_t>(in.byte() % 201) - 50;
    distance_percentage = (in.byte() & 1) ? 100 - time_percentage : static_cast<int32_t>(in.word()) - 32768;
    search_start = static_cast<uint16_t>(1 + in.word() % node_count);
    if (!fuzz_guarded([] { shortest_path_search(); })) std::abort();
    if (candidate_count != window_high - window_low) std::abort();
    for (uint32_t n = 0; n < node_count; n++)
      if (pointer_kortste[n].status == STATUS_CANDIDATE && candidate_count == 0) std::abort();
  }
  free_work_arrays();
  return 0;
}
