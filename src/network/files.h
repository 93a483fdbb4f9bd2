// The network's files as they are stored, in one place for the planner's
// loaders and for every program that writes them (the importer, the tiny
// network, the fuzz targets and the tests):
//
//   LINKS      8-byte records: first node, second node, length in tenths,
//              a reserved word; scrambled
//   NODES      6-byte records: x, y, PLACES record (0 = no name); scrambled
//   ROADTYPES  one road type byte per link; scrambled
//   SPEED/COLOR  forty text lines "%5u%5u" and a 20-character description
//   PLACES     26-byte name records, no separators
//   place list text lines: a 26-character name, a blank, x, a blank, y
//   BORDER     8-byte records x1, y1, x2, y2; plain
//
// The parameter file names them: eleven blank-separated tokens, one a line,
// in the order of parameter_slot below.
//
// All binary integers are little-endian. The record builders below make the
// bytes of well-formed files; the raw layer (scramble, u16 bytes) is there
// for writers that need deliberately broken files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Every byte of the LINKS, NODES and ROADTYPES files is stored exclusive-or
// this mask.
constexpr uint8_t network_scramble_mask = 0xA5;

constexpr size_t links_record_size = 8;
constexpr size_t nodes_record_size = 6;
constexpr size_t border_record_size = 8;
constexpr size_t places_record_size = 26;
constexpr int speed_colour_entries = 40;
constexpr size_t speed_colour_name_size = 20;

// One LINKS record as stored (before scrambling).
struct links_file_record {
  uint16_t first_node = 0;  // the larger node number
  uint16_t second_node = 0;
  uint16_t length = 0;  // tenths of the distance unit
  uint16_t reserved = 0;
};
// One NODES record as stored (before scrambling).
struct nodes_file_record {
  uint16_t x = 0, y = 0;
  uint16_t place_record = 0;  // PLACES record from 1, 0 = no name
};
// One BORDER record.
struct border_file_record {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// ---------------------------------------------------------------- links
// The way a link is travelled, from the end it is given with first (a) to
// the other (b); stored in the road type as 16 * class + road kind.
enum link_direction : uint8_t {
  one_way = 0,       // from a to b only
  two_way = 1,       // both ways
  one_way_back = 2,  // from b to a only
};
// One link as the files store it: its LINKS record and its ROADTYPES byte.
struct stored_link {
  uint16_t first_node = 0;  // the larger node number
  uint16_t second_node = 0;
  uint16_t length = 0;    // tenths of the distance unit
  uint8_t road_type = 0;  // 16 * direction class + road kind
};
// The link between nodes a and b as stored: the larger node first, the
// direction turned to match.
stored_link store_link(uint16_t a, uint16_t b, uint16_t length_tenths, int road_kind,
                       link_direction direction);
// The order of the LINKS records. The planner needs them by first node
// (link_keys::first_node); the importer writes them by first node, then
// second node, road type and length (link_keys::all), so that the same
// roads always give the same file. Writers that choose the order among the
// links of one node (the tests, the fuzz targets) sort by first node only.
enum class link_keys { first_node, all };
bool link_order(const stored_link& x, const stored_link& y, link_keys keys = link_keys::all);
// The indexes of `links` in file order; links equal in the keys keep the
// order they are given in.
std::vector<size_t> links_in_file_order(const std::vector<stored_link>& links,
                                        link_keys keys = link_keys::all);

// ---------------------------------------------------------------- parameter file
// The eleven slots of the parameter file, in file order (the planner's
// parameter_lines[slot]).
enum parameter_slot : int {
  parameter_links = 0,
  parameter_nodes = 1,
  parameter_speed_colour = 2,
  parameter_places = 3,
  parameter_road_types = 4,
  parameter_time_percentage = 5,
  parameter_distance_factor = 6,
  parameter_coordinate_factor = 7,
  parameter_place_list = 8,  // "*" = none
  parameter_border = 9,      // "*" = none
  parameter_sidecar = 10,    // the importer's geography sidecar; the planner reads nothing of it
  parameter_slots = 11,
};
// The file names of slots 1 to 5, 9 and 10: the files of a network.
constexpr parameter_slot parameter_file_slots[] = {
    parameter_links,      parameter_nodes,      parameter_speed_colour, parameter_places,
    parameter_road_types, parameter_place_list, parameter_border};
// What a parameter file holds, by name.
struct parameter_file_contents {
  std::string links, nodes, speed_colour, places, road_types;
  int time_percentage = 0;
  int distance_factor = 100;
  int coordinate_factor = 100;
  std::string place_list = "*", border = "*", sidecar;
};
// The eleven tokens of `contents`, slot by slot.
std::vector<std::string> parameter_tokens(const parameter_file_contents& contents);
// The parameter file's text: the tokens, one a line.
std::string parameter_file_text(const parameter_file_contents& contents);

// ---------------------------------------------------------------- raw layer
// Exclusive-or with network_scramble_mask, byte by byte (the same operation
// scrambles and unscrambles).
void network_scramble(void* data, size_t size);
std::string network_scrambled(std::string bytes);
// A 16-bit value as two little-endian bytes, appended to `out`.
void network_put_u16(std::string& out, uint16_t value);
uint16_t network_get_u16(const unsigned char* bytes);

// ---------------------------------------------------------------- writing
// The bytes of each file, unscrambled; writers scramble LINKS, NODES and
// ROADTYPES with network_scrambled before they store them.
std::string links_file_bytes(const std::vector<links_file_record>& records);
// LINKS (the reserved word 0) and ROADTYPES of `links`, in the order given.
std::string links_file_of(const std::vector<stored_link>& links);
std::string road_types_file_of(const std::vector<stored_link>& links);
std::string nodes_file_bytes(const std::vector<nodes_file_record>& records);
std::string border_file_bytes(const std::vector<border_file_record>& records);
// One SPEED/COLOR line: speed and colour in five columns each, then the
// description padded or cut to exactly 20 characters, then a line end.
std::string speed_colour_line(unsigned speed, unsigned colour, const std::string& description);
// A name padded with blanks or cut to exactly 26 characters: a PLACES
// record, or the name field of a place-list line.
std::string places_record(const std::string& name);
// One place-list line: the name padded or cut to 26 characters, x and y.
std::string place_list_line(const std::string& name, uint16_t x, uint16_t y);

// ---------------------------------------------------------------- reading
// One SPEED/COLOR entry with "%5u%5u%20c": the number of fields converted,
// or EOF. A field that does not convert leaves its value unchanged.
int speed_colour_read_entry(FILE* file, unsigned* speed, unsigned* colour);
// One place-list entry with "%26c %5u %5u ": the number of fields converted
// (below 1 at the end). Fields that do not convert keep their values.
int place_list_read_entry(FILE* file, char name[26], unsigned* x, unsigned* y);
// PLACES record `record` (counted from 1) into `name`, from the file's start.
enum class places_read_result { ok, seek_failed, short_read };
places_read_result places_read_record(FILE* file, uint32_t record, char name[26]);
