// The network's files as they are stored: record bytes, scrambling, the
// SPEED/COLOR, PLACES and place-list texts.
#include "network/files.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

// Turns a network's records and settings into the bytes and text of its files, and reads
// SPEED/COLOR, place-list and PLACES entries back. Links start in store_link, are put in order
// through links_in_file_order, and then become two parallel files, LINKS and ROADTYPES. The binary
// builders all go through network_put_u16 and return plain bytes, so scrambling is a separate last
// step. The readers work on a FILE the caller has opened and leave it open.
void network_scramble(void* data, size_t size) {
  uint8_t* p = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; i++) p[i] ^= network_scramble_mask;
}

// Works on its own copy of the string, so the caller's plain bytes stay usable; applying it twice
// gives them back.
std::string network_scrambled(std::string bytes) {
  network_scramble(bytes.data(), bytes.size());
  return bytes;
}

// The low byte goes first: 0x1234 is appended as 34 12, whatever the byte order of the machine.
void network_put_u16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

uint16_t network_get_u16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::string links_file_bytes(const std::vector<links_file_record>& records) {
  std::string s;
  s.reserve(records.size() * links_record_size);
  for (const links_file_record& r : records) {
    network_put_u16(s, r.first_node);
    network_put_u16(s, r.second_node);
    network_put_u16(s, r.length);
    network_put_u16(s, r.reserved);
  }
  return s;
}

std::string links_file_of(const std::vector<stored_link>& links) {
  std::vector<links_file_record> records;
  records.reserve(links.size());
  for (const stored_link& l : links) records.push_back({l.first_node, l.second_node, l.length, 0});
  return links_file_bytes(records);
}

// Byte i belongs to LINKS record i by position alone, so this and links_file_of must be given the
// links in the same order.
std::string road_types_file_of(const std::vector<stored_link>& links) {
  std::string s;
  s.reserve(links.size());
  for (const stored_link& l : links) s += static_cast<char>(l.road_type);
  return s;
}

stored_link store_link(uint16_t a, uint16_t b, uint16_t length_tenths, int road_kind,
                       link_direction direction) {
  int cls = direction;
  if (a < b) {
    std::swap(a, b);
    // Swapping the ends reverses the travel direction, so classes 0 and 2 change places. A one_way
    // link from 3 to 7 of kind 4 is stored as 7, 3 with road type 16 * 2 + 4 = 36; a two_way one
    // gets 20 either way round.
    if (direction != two_way) cls = 2 - cls;
  }
  // Road kinds 1 to 16 keep the classes apart and give 1 to 48, the range load_network accepts.
  return {a, b, length_tenths, static_cast<uint8_t>(16 * cls + road_kind)};
}

bool link_order(const stored_link& x, const stored_link& y, link_keys keys) {
  if (keys == link_keys::first_node) return x.first_node < y.first_node;
  return std::tie(x.first_node, x.second_node, x.road_type, x.length) <
         std::tie(y.first_node, y.second_node, y.road_type, y.length);
}

// Sorts indexes and leaves the links in place, so the caller can arrange other per-link data the
// same way. First nodes 5, 3, 5 sorted by first node give 1, 0, 2.
std::vector<size_t> links_in_file_order(const std::vector<stored_link>& links, link_keys keys) {
  std::vector<size_t> order(links.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t p, size_t q) { return link_order(links[p], links[q], keys); });
  return order;
}

std::vector<std::string> parameter_tokens(const parameter_file_contents& c) {
  // Each token is placed by its slot number, so the order of the assignments below does not
  // matter.
  std::vector<std::string> tokens(parameter_slots);
  tokens[parameter_links] = c.links;
  tokens[parameter_nodes] = c.nodes;
  tokens[parameter_speed_colour] = c.speed_colour;
  tokens[parameter_places] = c.places;
  tokens[parameter_road_types] = c.road_types;
  tokens[parameter_time_percentage] = std::to_string(c.time_percentage);
  tokens[parameter_distance_factor] = std::to_string(c.distance_factor);
  tokens[parameter_coordinate_factor] = std::to_string(c.coordinate_factor);
  tokens[parameter_place_list] = c.place_list;
  tokens[parameter_border] = c.border;
  tokens[parameter_sidecar] = c.sidecar;
  return tokens;
}

std::string parameter_file_text(const parameter_file_contents& contents) {
  std::string s;
  for (const std::string& token : parameter_tokens(contents)) s += token + "\n";
  return s;
}

// A record's position is its node number, counted from 1, so the order is kept as given. The
// loader stops at an x below that of the node before.
std::string nodes_file_bytes(const std::vector<nodes_file_record>& records) {
  std::string s;
  s.reserve(records.size() * nodes_record_size);
  for (const nodes_file_record& r : records) {
    network_put_u16(s, r.x);
    network_put_u16(s, r.y);
    network_put_u16(s, r.place_record);
  }
  return s;
}

std::string border_file_bytes(const std::vector<border_file_record>& records) {
  std::string s;
  s.reserve(records.size() * border_record_size);
  for (const border_file_record& r : records) {
    network_put_u16(s, r.x1);
    network_put_u16(s, r.y1);
    network_put_u16(s, r.x2);
    network_put_u16(s, r.y2);
  }
  return s;
}

std::string speed_colour_line(unsigned speed, unsigned colour, const std::string& description) {
  std::string name = description.substr(0, speed_colour_name_size);
  name.resize(speed_colour_name_size, ' ');
  char numbers[32];
  // The width 5 is a minimum: a number of six digits would widen its column, while the reader
  // takes at most five digits for each.
  std::snprintf(numbers, sizeof numbers, "%5u%5u", speed, colour);
  return numbers + name + "\n";
}

std::string places_record(const std::string& name) {
  std::string s = name.substr(0, places_record_size);
  s.resize(places_record_size, ' ');
  return s;
}

std::string place_list_line(const std::string& name, uint16_t x, uint16_t y) {
  // 16-bit coordinates never need more than five digits, so every line is 39 bytes long, its line
  // end included.
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, " %5u %5u\n", x, y);
  return places_record(name) + numbers;
}

int speed_colour_read_entry(FILE* file, unsigned* speed, unsigned* colour) {
  // Exactly the 20 characters %20c stores, without a terminating zero; the description is read
  // only to move past it and is then dropped.
  char name[speed_colour_name_size];
  return std::fscanf(file, "%5u%5u%20c", speed, colour, name);
}

int place_list_read_entry(FILE* file, char name[26], unsigned* x, unsigned* y) {
  // %26c does not skip white space, so the blank at the end of the format consumes the line end;
  // otherwise the next name would start with it. The name gets no terminating zero.
  return std::fscanf(file, "%26c %5u %5u ", name, x, y);
}

places_read_result places_read_record(FILE* file, uint32_t record, char name[26]) {
  std::rewind(file);
  // Record 3 starts at byte 52. Seeking beyond the end normally succeeds, so a record the file
  // does not have shows up as short_read below, and name may then be partly overwritten.
  if (std::fseek(file, static_cast<long>(record - 1) * static_cast<long>(places_record_size), SEEK_SET) != 0)
    return places_read_result::seek_failed;
  if (std::fread(name, 1, places_record_size, file) < places_record_size)
    return places_read_result::short_read;
  return places_read_result::ok;
}
