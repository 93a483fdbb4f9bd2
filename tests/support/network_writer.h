// Test support: writes a complete network directory (LINKS, NODES,
// SPEED/COLOR, ROADTYPES, PLACES, place list, BORDER, the parameter file and
// a copy of the help file) from a short description in the test.
//
//   network_description net;
//   net.node(10, 10, "Alpha").node(20, 15).node(30, 5, "Gamma");
//   net.link(1, 2, 100).link(2, 3, 250, 3, one_way);
//   std::string dir = make_test_dir();
//   std::string qvl = write_network(dir, net);   // dir + "/net.qvl"
//
// Nodes are numbered from 1 in the order they are added and must be given in
// ascending x (the planner refuses anything else). Links are given in any
// order and either way round: the writer stores every link with its larger
// node first and the direction turned to match, sorted by first node
// (network/files.h: link_keys::first_node), keeping the given order among
// the links of one first node, so that a test chooses it. The highest node
// number that is some link's larger end becomes the network's node count;
// nodes added after it are written to NODES but are not part of the network.
//
// To provoke errors, set one of the raw_* strings: that file is then written
// from those bytes exactly (the writer still scrambles LINKS, NODES and
// ROADTYPES), and helpers below build such bytes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "network/files.h"

struct net_node {
  uint16_t x = 0, y = 0;
  std::string name;  // "" = no PLACES record; otherwise padded or cut to 26 characters
};
struct net_link {
  uint16_t a = 0, b = 0;
  uint16_t length = 0;                 // distance units as the planner holds them (the file gets length * 10)
  uint8_t kind = 1;                    // road kind 1..16
  link_direction direction = two_way;  // from a to b (network/files.h)
};
struct net_place {
  std::string name;  // padded or cut to 26 characters
  uint16_t x = 0, y = 0;
};
struct net_border {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Default speeds of road kinds 1..16 (km/h), and the colours of entries
// 1..40: the default palette of the networks Quorvel writes.
extern const uint16_t default_speeds[16];
extern const std::array<uint16_t, 40> default_colours;

struct network_description {
  std::vector<net_node> nodes;
  std::vector<net_link> links;
  std::vector<net_place> places;  // the place list
  std::vector<net_border> border;

  uint16_t speeds[16];   // road kinds 1..16, initialised from default_speeds
  uint16_t colours[40];  // entries 1..40, initialised from default_colours

  // The parameter file: its name in the directory, lines 6..8, and whether
  // lines 9 and 10 name a place list and a BORDER file ("*" otherwise).
  std::string parameter_name = "net.qvl";
  std::string base = "NET";  // file names: NET.LNK, NET.NOD, NET.SPD, NET.PLC, NET.TYP, NET.LST, NET.BRD
  int time_percentage = 0;
  int distance_factor = 100;
  int coordinate_factor = 100;
  bool write_place_list = true;  // line 9: the place list (written even when empty) or "*"
  bool write_border = true;      // line 10: the BORDER file (written even when empty) or "*"
  bool copy_help_file = true;    // hlpidx.dat from the build

  // Raw contents that replace what the writer would make (unscrambled bytes;
  // LINKS, NODES and ROADTYPES are scrambled on writing).
  std::optional<std::string> raw_links, raw_nodes, raw_speed_colour, raw_roadtypes, raw_places,
      raw_place_list, raw_border, raw_parameters;

  network_description();

  network_description& node(uint16_t x, uint16_t y, const std::string& name = "");
  network_description& link(uint16_t a, uint16_t b, uint16_t length, uint8_t kind = 1,
                            link_direction direction = two_way);
  network_description& place(const std::string& name, uint16_t x, uint16_t y);
  network_description& border_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

  // The files' names (relative to the directory).
  std::string links_name() const { return base + ".LNK"; }
  std::string nodes_name() const { return base + ".NOD"; }
  std::string speed_colour_name() const { return base + ".SPD"; }
  std::string places_name() const { return base + ".PLC"; }
  std::string roadtypes_name() const { return base + ".TYP"; }
  std::string place_list_name() const { return base + ".LST"; }
  std::string border_name() const { return base + ".BRD"; }
};

// The records the writer would store, in file order: LINKS records and the
// matching road types (16 * direction class + kind). Exposed so that tests can
// predict link numbers.
struct stored_links {
  std::vector<links_file_record> records;
  std::vector<uint8_t> road_types;
  std::vector<size_t> source;  // index into description.links of each record
};
stored_links store_links(const network_description& net);

// Writes every file into `directory` (which must exist) and returns the
// parameter file's full path. Fails the running test (ADD_FAILURE) on a
// description it cannot write, such as a length above 6553.
std::string write_network(const std::string& directory, const network_description& net);

// The parameter file write_network writes for `net` (names relative to
// its directory).
parameter_file_contents parameter_contents(const network_description& net);
// Sets the parameter globals as reading the parameter file would:
// the eleven parameter_lines (file names made absolute), time_percentage,
// distance_percentage, distance_factor and coordinate_factor. For in-process
// tests of the loaders.
void use_network_parameters(const std::string& directory, const network_description& net);

// Writes the network and loads it in-process from its parameter file
// (load_network_from, as the start-up loads it). Frees an earlier loaded
// network first. added_place_count is set to 0.
void load_test_network(const std::string& directory, const network_description& net);
// Frees what load_test_network loaded (safe to call when nothing is loaded).
void unload_test_network();

// A road-like network for tests and benchmarks: a grid of width x height
// nodes with jittered coordinates (renumbered in ascending x), links between
// grid neighbours and `extra_links` diagonals, random road kinds 1..12
// (30 km/h or faster, so that no path's time wraps on grids up to 181 x 181)
// and about one link in six one-way. The same seed gives the same network.
// 181 x 181 with 375 extra links is the largest network the files can hold:
// 32761 nodes and 65535 links.
network_description road_like_network(uint32_t seed, int width, int height, int extra_links = 0);

// Byte helpers for raw contents.
std::string scramble(const std::string& bytes);  // exclusive-or network_scramble_mask
std::string link_bytes(const std::vector<links_file_record>& records);
std::string node_bytes(const std::vector<net_node>& nodes, const std::vector<uint16_t>& place_records);
std::string speed_colour_text(const uint16_t speeds[16], const uint16_t colours[40]);
std::string u16_bytes(uint16_t value);

// Runs `body` and returns the message of the fatal error it raised
// ("" when it returned normally). Catches the program_exit_request that
// fatal_error ends with and checks that its status is 1.
// Before running it, the keyboard gets one Enter key for the key wait of a
// fatal error and the display is made headless; the message is taken from the
// line fatal_error writes to standard error (or from message_buffer).
std::string fatal_message_of(const std::function<void()>& body);
