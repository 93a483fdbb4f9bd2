// Writes the tiny network: a small made-up country of 36 towns and their
// roads, with names, a border and coastline, a place list, the parameter
// file TINY.QVL and its two-colour variant TINYBW.QVL. The build runs it so
// that the planner can start before any real network has been imported.
//
//   make_tiny OUTPUT-DIRECTORY HELP-FILE
//
// Units: coordinates in 100 m (parameter line 8 = 10 shows tens of metres, so
// that every coordinate, up to 580 km, fits the bar's five digits), link
// lengths in km (the file holds tenths; parameter line 7 = 100).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "network/files.h"
#include "write/palette.h"

namespace {
struct town {
  const char* code;  // six characters the map label leaves out
  const char* name;
  int x_km, y_km;
  bool listed;  // in the place list
};

// x east, y north, in km.
const town towns[] = {
    {"TN01  ", "Aldermoor", 40, 310, true},      {"TN02  ", "Brakwater", 60, 120, false},
    {"TN03  ", "Caelford", 75, 220, false},      {"TN04  ", "Dunmere", 95, 40, true},
    {"TN05  ", "Eskerholm", 120, 350, false},    {"TN06  ", "Fallowby", 135, 170, true},
    {"TN07  ", "Greyhaven", 150, 270, false},    {"TN08  ", "Hollin Cross", 170, 90, false},
    {"TN09  ", "Irongate", 190, 215, false},     {"TN10  ", "Juniper Bay", 205, 25, true},
    {"TN11  ", "Kestrel Hill", 215, 320, false}, {"TN12  ", "Larkspur", 235, 150, false},
    {"TN13  ", "Marrowdale", 250, 250, true},    {"TN14  ", "Northwick", 260, 370, false},
    {"TN15  ", "Oakenshaw", 275, 80, false},     {"TN16  ", "Pellham", 290, 190, false},
    {"TN17  ", "Quarry End", 300, 300, false},   {"TN18  ", "Ravensford", 320, 120, true},
    {"TN19  ", "Saltmarsh", 330, 30, false},     {"TN20  ", "Thornbury", 345, 230, false},
    {"TN21  ", "Umberleigh", 360, 340, false},   {"TN22  ", "Valewood", 375, 170, false},
    {"TN23  ", "Westerloo", 385, 70, false},     {"TN24  ", "Yarrow", 400, 270, true},
    {"TN25  ", "Zeldham", 415, 380, false},      {"TN26  ", "Ashcombe", 430, 130, false},
    {"TN27  ", "Birchley", 445, 210, false},     {"TN28  ", "Coldharbour", 460, 40, true},
    {"TN29  ", "Deepdene", 470, 310, false},     {"TN30  ", "Elmstead", 490, 160, false},
    {"TN31  ", "Foxmoor", 500, 240, false},      {"TN32  ", "Gorsey Bank", 520, 90, false},
    {"TN33  ", "Heathfield", 535, 350, true},    {"TN34  ", "Ivybridge", 550, 200, false},
    {"TN35  ", "Kingsmere", 565, 120, false},    {"TN36  ", "Lowther", 580, 280, true},
};

struct road {
  const char *a, *b;
  int kind;       // as the importer numbers them: 1 motorway, 3 trunk, 5 primary, 7 secondary, 9 tertiary, 16
                  // ferry
  int direction;  // 0 a to b only, 1 both ways, 2 b to a only (link_direction)
};

const road roads[] = {
    // The motorway across the middle, west to east.
    {"Caelford", "Fallowby", 1, 1},
    {"Fallowby", "Irongate", 1, 1},
    {"Irongate", "Marrowdale", 1, 1},
    {"Marrowdale", "Pellham", 1, 1},
    {"Pellham", "Thornbury", 1, 1},
    {"Thornbury", "Yarrow", 1, 1},
    {"Yarrow", "Birchley", 1, 1},
    {"Birchley", "Foxmoor", 1, 1},
    {"Foxmoor", "Ivybridge", 1, 1},
    // Trunk roads north to south.
    {"Aldermoor", "Caelford", 3, 1},
    {"Caelford", "Brakwater", 3, 1},
    {"Brakwater", "Dunmere", 3, 1},
    {"Kestrel Hill", "Marrowdale", 3, 1},
    {"Marrowdale", "Larkspur", 3, 1},
    {"Larkspur", "Oakenshaw", 3, 1},
    {"Oakenshaw", "Juniper Bay", 3, 1},
    {"Umberleigh", "Yarrow", 3, 1},
    {"Yarrow", "Valewood", 3, 1},
    {"Valewood", "Ravensford", 3, 1},
    {"Ravensford", "Westerloo", 3, 1},
    {"Heathfield", "Lowther", 3, 1},
    {"Lowther", "Ivybridge", 3, 1},
    {"Ivybridge", "Kingsmere", 3, 1},
    {"Kingsmere", "Gorsey Bank", 3, 1},
    // Primary roads.
    {"Aldermoor", "Eskerholm", 5, 1},
    {"Eskerholm", "Greyhaven", 5, 1},
    {"Greyhaven", "Irongate", 5, 1},
    {"Eskerholm", "Kestrel Hill", 5, 1},
    {"Kestrel Hill", "Northwick", 5, 1},
    {"Northwick", "Umberleigh", 5, 1},
    {"Umberleigh", "Zeldham", 5, 1},
    {"Zeldham", "Heathfield", 5, 1},
    {"Dunmere", "Hollin Cross", 5, 1},
    {"Hollin Cross", "Oakenshaw", 5, 1},
    {"Oakenshaw", "Ravensford", 5, 1},
    {"Ravensford", "Ashcombe", 5, 1},
    {"Ashcombe", "Elmstead", 5, 1},
    {"Elmstead", "Kingsmere", 5, 1},
    {"Westerloo", "Coldharbour", 5, 1},
    {"Coldharbour", "Gorsey Bank", 5, 1},
    // Secondary and tertiary roads, some one-way.
    {"Fallowby", "Hollin Cross", 7, 1},
    {"Fallowby", "Larkspur", 7, 1},
    {"Larkspur", "Pellham", 7, 1},
    {"Greyhaven", "Quarry End", 7, 1},
    {"Quarry End", "Thornbury", 7, 1},
    {"Quarry End", "Umberleigh", 7, 1},
    {"Thornbury", "Valewood", 7, 1},
    {"Birchley", "Elmstead", 7, 1},
    {"Deepdene", "Yarrow", 7, 1},
    {"Deepdene", "Heathfield", 7, 1},
    {"Deepdene", "Foxmoor", 9, 0},
    {"Foxmoor", "Lowther", 9, 2},
    {"Saltmarsh", "Westerloo", 9, 1},
    {"Saltmarsh", "Oakenshaw", 9, 0},
    // The ferry across the bay in the south.
    {"Juniper Bay", "Saltmarsh", 16, 1},
};

// Speeds in km/h of the importer's sixteen kinds (index 1 to 16); the tiny
// network uses motorway, trunk, primary, secondary, tertiary and ferry.
const std::array<int, palette::kind_count + 1> speeds = {0,  120, 80, 100, 60, 80, 50, 70, 40,
                                                         50, 40,  40, 30,  10, 20, 15, 20};

std::string out_dir;

void write(const std::string& name, const std::string& bytes, bool scrambled) {
  std::string data = scrambled ? network_scrambled(bytes) : bytes;
  std::ofstream out(out_dir + "/" + name, std::ios::binary);
  out << data;
  if (!out) {
    std::fprintf(stderr, "make_tiny: cannot write %s/%s\n", out_dir.c_str(), name.c_str());
    std::exit(1);
  }
}
// The colours are the importer's default palette, in 16 colours and in two.
std::string speed_colour(bool two_colours) {
  return palette::colour_file_text(palette::default_colours(two_colours), speeds);
}
std::string parameters(const std::string& speed_file) {
  parameter_file_contents c;
  c.links = "TINY.LNK";
  c.nodes = "TINY.NOD";
  c.speed_colour = speed_file;
  c.places = "TINY.PLC";
  c.road_types = "TINY.TYP";
  c.time_percentage = 50;
  c.distance_factor = 100;
  c.coordinate_factor = 10;
  c.place_list = "TINY.LST";
  c.border = "TINY.BRD";
  c.sidecar = "TINY.GEO";
  return parameter_file_text(c);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_tiny OUTPUT-DIRECTORY HELP-FILE\n");
    return 2;
  }
  out_dir = argv[1];
  std::filesystem::create_directories(out_dir);

  // Node numbers in ascending x; the PLACES record of town k is k + 1.
  const size_t n = sizeof towns / sizeof towns[0];
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [](size_t a, size_t b) { return towns[a].x_km < towns[b].x_km; });
  std::map<std::string, unsigned> number;
  std::vector<nodes_file_record> nodes;
  std::string places;
  for (size_t k = 0; k < n; k++) {
    const town& t = towns[order[k]];
    number[t.name] = static_cast<unsigned>(k) + 1;
    nodes.push_back({static_cast<uint16_t>(t.x_km * 10), static_cast<uint16_t>(t.y_km * 10),
                     static_cast<uint16_t>(order[k] + 1)});
  }
  for (size_t i = 0; i < n; i++) places += places_record(std::string(towns[i].code) + towns[i].name);

  std::vector<stored_link> links;
  for (const road& r : roads) {
    if (!number.count(r.a) || !number.count(r.b)) {
      std::fprintf(stderr, "make_tiny: unknown town in road %s - %s\n", r.a, r.b);
      return 1;
    }
    unsigned a = number[r.a], b = number[r.b];
    const town& ta = towns[order[a - 1]];
    const town& tb = towns[order[b - 1]];
    double km = std::hypot(ta.x_km - tb.x_km, ta.y_km - tb.y_km) * 1.15;  // roads wind a little
    links.push_back(store_link(static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                               static_cast<uint16_t>(std::lround(km * 10)), r.kind,
                               static_cast<link_direction>(r.direction)));
  }
  std::vector<stored_link> sorted;
  // By first node only: the tiny network keeps the order of its table among
  // the roads of one town.
  for (size_t i : links_in_file_order(links, link_keys::first_node)) sorted.push_back(links[i]);

  // The border: the country's outline, with the bay in the south as coast.
  const int outline[][2] = {{20, 330},  {60, 395},  {200, 400}, {330, 395}, {470, 400}, {600, 380},
                            {605, 250}, {600, 100}, {560, 20},  {470, 5},   {380, 10},  {340, 5},
                            {290, 55},  {240, 60},  {200, 5},   {120, 10},  {50, 70},   {30, 200}};
  std::vector<border_file_record> border;
  const size_t corners = sizeof outline / sizeof outline[0];
  for (size_t i = 0; i < corners; i++) {
    const int* p = outline[i];
    const int* q = outline[(i + 1) % corners];
    border.push_back({static_cast<uint16_t>(p[0] * 10), static_cast<uint16_t>(p[1] * 10),
                      static_cast<uint16_t>(q[0] * 10), static_cast<uint16_t>(q[1] * 10)});
  }

  std::string list;
  for (const town& t : towns)
    if (t.listed)
      list += place_list_line(std::string(t.code) + t.name, static_cast<uint16_t>(t.x_km * 10),
                              static_cast<uint16_t>(t.y_km * 10));

  write("TINY.LNK", links_file_of(sorted), true);
  write("TINY.NOD", nodes_file_bytes(nodes), true);
  write("TINY.TYP", road_types_file_of(sorted), true);
  write("TINY.PLC", places, false);
  write("TINY.SPD", speed_colour(false), false);
  write("TINYBW.SPD", speed_colour(true), false);
  write("TINY.LST", list, false);
  write("TINY.BRD", border_file_bytes(border), false);
  write("TINY.QVL", parameters("TINY.SPD"), false);
  write("TINYBW.QVL", parameters("TINYBW.SPD"), false);
  write("TINY.GEO",
        "{\"name\": \"tiny\", \"units\": \"coordinates 100 m, lengths km\", \"source\": \"made up\"}\n",
        false);
  std::error_code ec;
  std::filesystem::copy_file(argv[2], out_dir + "/hlpidx.dat",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "make_tiny: cannot copy %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  return 0;
}
