// Loading of the road network: LINKS, NODES, SPEED/COLOR and ROADTYPES.
#include <bit>
#include <cstdio>
#include <cstring>

#include "network/files.h"
#include "network/network.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"

static_assert(std::endian::native == std::endian::little,
              "the network files are read in place as little-endian");

namespace {
// The link and road-type files are read in blocks of at most this many
// records (or bytes).
constexpr uint32_t block_records = 5000;

// A progress line on the last text row but one, column 2.
void show_progress() {
  gfx_set_text_position(static_cast<int16_t>(video_config.text_rows - 1), 2);
  gfx_output_text(message_buffer);
}

void read_links() {
  FILE* file = open_named_file(parameter_lines[parameter_links], "rb");
  if (!file)
    fatal_errorf("Failed to open file LINKS: %s",
                 named_file_places(parameter_lines[parameter_links]).c_str());
  long length = dos_file_length(file);
  long records = length < 0 ? 0 : length / 8;
  if (records > 65535) fatal_errorf("Error in file LINKS: %ld links, at most 65535", records);
  // A file without one whole record holds no network.
  if (records == 0) fatal_errorf("Error in read file LINKS %i", 0);
  link_count = static_cast<uint16_t>(records);
  std::snprintf(message_buffer, sizeof message_buffer, "%u links                ", link_count);
  show_progress();

  pointer_segment = platform_alloc_array<link_record>(static_cast<size_t>(link_count) + 1);
  if (!pointer_segment) fatal_errorf("Not enough memory to allocate pointer_segment");
  pointer_segment[link_count] = link_record{0, 0, 0, 0};  // the end marker

  for (uint32_t start = 0; start < link_count; start += block_records) {
    uint32_t asked = link_count - start < block_records ? link_count - start : block_records;
    size_t got = std::fread(pointer_segment + start, sizeof(link_record), asked, file);
    network_scramble(pointer_segment + start, got * sizeof(link_record));
    if (got < asked) fatal_errorf("Error in read file LINKS %i", static_cast<int>(got));
  }
  std::fclose(file);

  // The rest of the program relies on the records' order: sorted by first
  // node, every link with its larger node first, node numbers from 1.
  // Records are counted from 1 in these messages.
  uint16_t previous_first = 0;
  for (uint32_t i = 0; i < link_count; i++) {
    const link_record& link = pointer_segment[i];
    if (link.first_node == 0 || link.second_node == 0)
      fatal_errorf("Error in file LINKS record %u: node number 0", i + 1);
    if (link.first_node < link.second_node)
      fatal_errorf("Error in file LINKS record %u: first node %u below second node %u", i + 1,
                   link.first_node, link.second_node);
    if (link.first_node < previous_first)
      fatal_errorf("Error in file LINKS record %u: first node %u below %u before it", i + 1, link.first_node,
                   previous_first);
    previous_first = link.first_node;
  }
}

void read_nodes() {
  FILE* file = open_named_file(parameter_lines[parameter_nodes], "rb");
  if (!file)
    fatal_errorf("Failed to open file NODES: %s",
                 named_file_places(parameter_lines[parameter_nodes]).c_str());
  for (uint32_t n = 0; n < node_count; n++) {
    size_t got = std::fread(&pointer_coord[n], sizeof(coord_record), 1, file);
    if (got != 1) fatal_errorf("Error in read file NODES %i", static_cast<int>(got));
    network_scramble(&pointer_coord[n], sizeof(coord_record));
    got = std::fread(&pointer_ingang[n], sizeof(uint16_t), 1, file);
    if (got != 1) fatal_errorf("Error in read file NODES %i", static_cast<int>(got));
    network_scramble(&pointer_ingang[n], sizeof(uint16_t));
    // Nearest-node picking searches the node numbers by x.
    if (n > 0 && pointer_coord[n].x < pointer_coord[n - 1].x)
      fatal_errorf("Error in file NODES record %u: x %u below x %u of the node before", n + 1,
                   pointer_coord[n].x, pointer_coord[n - 1].x);
  }
  std::fclose(file);
}

void compute_extents() {
  map_x_min = map_y_min = 65535;
  map_x_max = map_y_max = 0;
  for (uint32_t n = 0; n < node_count; n++) {
    int32_t x = pointer_coord[n].x, y = pointer_coord[n].y;
    if (x < map_x_min) map_x_min = x;
    if (x > map_x_max) map_x_max = x;
    if (y < map_y_min) map_y_min = y;
    if (y > map_y_max) map_y_max = y;
  }
}

// Forty entries "%5u%5u%20c": speed, colour, a 20-character name. An entry
// whose colour does not convert keeps the colour of the entry before.
// Speeds must fit 16 bits (0 means the road kind is not travelled) and
// colours are palette indices, at most 255.
void read_speed_colour() {
  FILE* file = open_named_file(parameter_lines[parameter_speed_colour], "r");
  if (!file)
    fatal_errorf("Failed to open file SPEED/COLOR: %s",
                 named_file_places(parameter_lines[parameter_speed_colour]).c_str());
  unsigned speed = 0, colour = 0;
  for (int i = 1; i <= speed_colour_entries; i++) {
    int converted = speed_colour_read_entry(file, &speed, &colour);
    if (converted == 0 || converted == EOF) fatal_errorf("Error in read file SPEED/COLOR");
    if (i <= 16 && speed > 65535)
      fatal_errorf("Error in file SPEED/COLOR entry %d: speed %u above 65535", i, speed);
    if (colour > 255) fatal_errorf("Error in file SPEED/COLOR entry %d: colour %u above 255", i, colour);
    if (i <= 16) speed_table[i] = static_cast<uint16_t>(speed);
    colour_table[i] = static_cast<uint16_t>(colour);
  }
  std::fclose(file);
}

void read_road_types() {
  FILE* file = open_named_file(parameter_lines[parameter_road_types], "rb");
  if (!file)
    fatal_errorf("Failed to open file ROADTYPES: %s",
                 named_file_places(parameter_lines[parameter_road_types]).c_str());
  for (uint32_t start = 0; start < link_count; start += block_records) {
    uint32_t asked = link_count - start < block_records ? link_count - start : block_records;
    size_t got = std::fread(pointer_weg_type + start, 1, asked, file);
    network_scramble(pointer_weg_type + start, got);
    if (got < asked) fatal_errorf("Error in read file ROADTYPES %li", static_cast<long>(start + got));
  }
  std::fclose(file);
  for (uint32_t i = 0; i < link_count; i++)
    if (pointer_weg_type[i] < 1 || pointer_weg_type[i] > 48)
      fatal_errorf("Error in file ROADTYPES record %u: road type %u not in 1 to 48", i + 1,
                   pointer_weg_type[i]);
}
}  // namespace

void load_network() {
  read_links();
  // Sorted records: the last record's first node is the highest node.
  uint16_t highest = pointer_segment[link_count - 1].first_node;
  if (highest > 32767) fatal_errorf("Error in file LINKS: %u nodes, at most 32767", highest);
  node_count = highest;
  std::snprintf(message_buffer, sizeof message_buffer, "%d nodes                ", node_count);
  show_progress();

  allocate_work_arrays();
  for (uint32_t i = 0; i < link_count; i++) {
    pointer_segment[i].length = pointer_segment[i].length / 10;
    pointer_segment[i].next_in = 0;
  }
  build_link_indexes();
  read_nodes();
  compute_extents();
  read_speed_colour();
  read_road_types();
}
