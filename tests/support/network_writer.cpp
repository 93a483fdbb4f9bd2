/*
 * Turns a network_description into the files of a network directory and can load the result into
 * the planner's globals of this process. write_network takes its link order from store_links, so
 * that LINKS and ROADTYPES stay in step, and prefers a raw_* string wherever the test set one.
 * load_test_network frees the previous network, writes the new one and loads it from disk, while
 * use_network_parameters fills the parameter globals without writing anything. Loaded state is
 * global, so one process holds one test network at a time. fatal_message_of and road_like_network
 * stand apart: one captures a fatal error, the other generates a large description.
 */
#include "network_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "network/files.h"
#include "network/network.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "support.h"
#include "write/palette.h"

const uint16_t default_speeds[16] = {120, 100, 80, 80, 70, 60, 50, 50, 50, 40, 30, 30, 30, 20, 20, 10};

// The default palette of the networks Quorvel writes (write/palette.h), in
// 16 colours.
const std::array<uint16_t, 40> default_colours = [] {
  const palette::colours c = palette::default_colours(false);
  std::array<uint16_t, 40> out{};
  // The palette counts entries from 1 and the array from 0, so entry 1 lands in out[0] and entry
  // 40 in out[39].
  for (int n = 1; n <= palette::entry_count; n++) out[n - 1] = static_cast<uint16_t>(c[n]);
  return out;
}();

// The two arrays have no initialisers in the struct, so without these copies their values would be
// indeterminate.
network_description::network_description() {
  std::copy(default_speeds, default_speeds + 16, speeds);
  std::copy(default_colours.begin(), default_colours.end(), colours);
}

// The node's number is its position in `nodes` plus 1. Ascending x is not checked here; returning
// *this lets calls be chained.
network_description& network_description::node(uint16_t x, uint16_t y, const std::string& name) {
  nodes.push_back({x, y, name});
  return *this;
}
network_description& network_description::link(uint16_t a, uint16_t b, uint16_t length, uint8_t kind,
                                               link_direction direction) {
  links.push_back({a, b, length, kind, direction});
  return *this;
}
network_description& network_description::place(const std::string& name, uint16_t x, uint16_t y) {
  places.push_back({name, x, y});
  return *this;
}
network_description& network_description::border_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  border.push_back({x1, y1, x2, y2});
  return *this;
}

std::string u16_bytes(uint16_t value) {
  std::string s;
  network_put_u16(s, value);
  return s;
}

std::string scramble(const std::string& bytes) { return network_scrambled(bytes); }

std::string link_bytes(const std::vector<links_file_record>& records) { return links_file_bytes(records); }

// A node beyond the end of `place_records` gets record 0, so a test may pass a short or empty
// list.
std::string node_bytes(const std::vector<net_node>& nodes, const std::vector<uint16_t>& place_records) {
  std::vector<nodes_file_record> stored;
  stored.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); i++)
    stored.push_back({nodes[i].x, nodes[i].y, i < place_records.size() ? place_records[i] : uint16_t{0}});
  return nodes_file_bytes(stored);
}

// Shifts both arrays from counting at 0 to the palette's counting from 1; element 0 of each stays
// zero.
std::string speed_colour_text(const uint16_t speeds[16], const uint16_t colours[40]) {
  palette::colours c{};
  std::array<int, palette::kind_count + 1> speed{};
  for (int n = 1; n <= palette::entry_count; n++) c[n] = colours[n - 1];
  for (int k = 1; k <= palette::kind_count; k++) speed[k] = speeds[k - 1];
  return palette::colour_file_text(c, speed);
}

stored_links store_links(const network_description& net) {
  std::vector<stored_link> links;
  links.reserve(net.links.size());
  for (const net_link& l : net.links) {
    // The file holds ten times the length in 16 bits: 6553 gives 65530, but 6554 would give 65540
    // and wrap to 4. ADD_FAILURE does not stop the loop, so the remaining links are still stored.
    if (l.length > 6553)
      ADD_FAILURE() << "network_writer: link length " << l.length << " does not fit the file (at most 6553)";
    links.push_back(store_link(l.a, l.b, static_cast<uint16_t>(l.length * 10), l.kind, l.direction));
  }
  stored_links out;
  // The order is a list of indices into `links`, which also index net.links. Filling the three
  // vectors in one loop keeps record, road type and source at the same position.
  for (size_t i : links_in_file_order(links, link_keys::first_node)) {
    out.records.push_back({links[i].first_node, links[i].second_node, links[i].length, 0});
    out.road_types.push_back(links[i].road_type);
    out.source.push_back(i);
  }
  return out;
}

std::string write_network(const std::string& directory, const network_description& net) {
  namespace fs = std::filesystem;
  auto path = [&](const std::string& name) { return (fs::path(directory) / name).string(); };

  // Done even when raw_links and raw_roadtypes are both set, so a link that is too long fails the
  // test in that case too.
  stored_links stored = store_links(net);
  write_file(path(net.links_name()), scramble(net.raw_links ? *net.raw_links : link_bytes(stored.records)));
  write_file(path(net.roadtypes_name()),
             scramble(net.raw_roadtypes ? *net.raw_roadtypes
                                        : std::string(stored.road_types.begin(), stored.road_types.end())));

  std::vector<uint16_t> place_records;
  std::string places;
  for (const auto& n : net.nodes) {
    if (n.name.empty()) {
      place_records.push_back(0);
    } else {
      places += places_record(n.name);
      // The record was just appended, so the division gives its number counted from 1, leaving 0
      // for a node without a name. Nodes "Alpha", "" and "Gamma" get 1, 0 and 2.
      place_records.push_back(static_cast<uint16_t>(places.size() / places_record_size));
    }
  }
  write_file(path(net.nodes_name()),
             scramble(net.raw_nodes ? *net.raw_nodes : node_bytes(net.nodes, place_records)));
  write_file(path(net.places_name()), net.raw_places ? *net.raw_places : places);
  write_file(path(net.speed_colour_name()),
             net.raw_speed_colour ? *net.raw_speed_colour : speed_colour_text(net.speeds, net.colours));

  // A raw list is written even with write_place_list off, but parameter_contents looks at the flag
  // alone, so the parameter file then does not name it. BORDER below follows the same rule.
  if (net.write_place_list || net.raw_place_list) {
    std::string text;
    for (const auto& p : net.places) text += place_list_line(p.name, p.x, p.y);
    write_file(path(net.place_list_name()), net.raw_place_list ? *net.raw_place_list : text);
  }
  if (net.write_border || net.raw_border) {
    std::vector<border_file_record> records;
    for (const auto& b : net.border) records.push_back({b.x1, b.y1, b.x2, b.y2});
    write_file(path(net.border_name()), net.raw_border ? *net.raw_border : border_file_bytes(records));
  }

  write_file(path(net.parameter_name),
             net.raw_parameters ? *net.raw_parameters : parameter_file_text(parameter_contents(net)));

  if (net.copy_help_file) {
    // With an error_code, a copy that fails does not throw, and the network is written without the
    // help file.
    std::error_code ec;
    fs::copy_file(QUORVEL_HELP_FILE, path("hlpidx.dat"), fs::copy_options::overwrite_existing, ec);
  }
  return path(net.parameter_name);
}

// Switched-off files leave their field at its default. The sidecar is named in each case, although
// write_network makes no such file.
parameter_file_contents parameter_contents(const network_description& net) {
  parameter_file_contents c;
  c.links = net.links_name();
  c.nodes = net.nodes_name();
  c.speed_colour = net.speed_colour_name();
  c.places = net.places_name();
  c.road_types = net.roadtypes_name();
  c.time_percentage = net.time_percentage;
  c.distance_factor = net.distance_factor;
  c.coordinate_factor = net.coordinate_factor;
  if (net.write_place_list) c.place_list = net.place_list_name();
  if (net.write_border) c.border = net.border_name();
  c.sidecar = net.base + ".geo.json";
  return c;
}

void use_network_parameters(const std::string& directory, const network_description& net) {
  const std::vector<std::string> tokens = parameter_tokens(parameter_contents(net));
  // The lines have to be in place before the calls below, which work on them in turn: first the
  // names, then the numbers, then the limits on the converted percentages.
  for (int slot = 0; slot < parameter_slots; slot++) parameter_lines[slot] = tokens[slot];
  parameter_count = parameter_slots;
  // As read_network_parameters takes them from the file.
  resolve_parameter_names(std::filesystem::absolute(directory).string());
  convert_parameter_lines();
  limit_percentages();
}

// Pointers are tested before their storage is released, and the counts return to zero along with
// it, so that no count outlives the data it describes.
void unload_test_network() {
  if (places_file) {
    std::fclose(places_file);
    places_file = nullptr;
  }
  if (pointer_segment) free_work_arrays();
  if (border_segments) {
    platform_free(border_segments);
    border_segments = nullptr;
  }
  border_count = 0;
  place_count = 0;
  added_place_count = 0;
}

void load_test_network(const std::string& directory, const network_description& net) {
  // Unloading comes before writing because PLACES may still be open from the last load, and
  // write_network may be about to replace that same file.
  unload_test_network();
  load_network_from(std::filesystem::absolute(write_network(directory, net)).string());
  added_place_count = 0;
}

std::string fatal_message_of(const std::function<void()>& body) {
  display_options headless;
  headless.headless = true;
  display_configure(headless);
  keyboard_clear();
  keyboard_input_key(0x1C0D, 0);  // the key that ends the fatal error's wait
  // Emptied so that the fallback at the end cannot return a message left by an earlier error.
  message_buffer[0] = '\0';

  std::fflush(stderr);
  std::string capture = make_test_dir() + "/.stderr.txt";
  // Standard error is redirected at descriptor level, which catches stdio output and direct writes
  // to descriptor 2 alike; `saved` keeps the real one for restoring.
  int saved = dup(2);
  FILE* f = std::fopen(capture.c_str(), "w");
  if (f) dup2(fileno(f), 2);
  bool raised = false;
  int status = -1;
  std::string in_buffer;
  try {
    body();
  } catch (const program_exit_request& e) {
    raised = true;
    status = e.status;
    in_buffer = message_buffer;
  }
  // Flushed before the descriptor is switched back, so that buffered text still reaches the
  // capture file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  if (f) std::fclose(f);
  // Drops the Enter key if `body` did not consume it; otherwise the next reader of the keyboard
  // would get it.
  keyboard_clear();
  if (!raised) return "";
  EXPECT_EQ(status, 1) << "a fatal error ends the program with status 1";

  // The last non-empty line written to standard error is the message.
  std::string err = read_file(capture);
  std::string last;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    if (!line.empty()) last = line;
    start = end + 1;
  }
  // message_buffer, copied while handling the exit request, serves when nothing was written to
  // standard error.
  return last.empty() ? in_buffer : last;
}

network_description road_like_network(uint32_t seed, int width, int height, int extra_links) {
  std::mt19937 rng(seed);
  // The output of mt19937 is fixed by the C++ standard, while that of the library's distributions
  // is not, hence the plain modulo. Adding, removing or reordering draws changes the network a
  // seed gives.
  auto uniform = [&](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  struct point {
    int x, y;
  };
  std::vector<point> grid(static_cast<size_t>(width) * height);
  // Points are 20 apart with a jitter of at most 7 each way, so neighbours in a row differ by at
  // least 6 in x and no coordinate falls below 3.
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++)
      grid[static_cast<size_t>(r) * width + c] = {10 + c * 20 + uniform(-7, 7), 10 + r * 20 + uniform(-7, 7)};
  // Node numbers in ascending x.
  std::vector<size_t> order(grid.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  // Stable, so that points of equal x keep their grid order and the numbering does not depend on
  // the library's sort.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return grid[a].x < grid[b].x; });
  std::vector<uint16_t> number(grid.size());
  network_description net;
  for (size_t k = 0; k < order.size(); k++) {
    // `order` maps node to grid point and `number` is its inverse: if order[0] is 5, grid point 5
    // becomes node 1.
    number[order[k]] = static_cast<uint16_t>(k + 1);
    net.node(static_cast<uint16_t>(grid[order[k]].x), static_cast<uint16_t>(grid[order[k]].y));
  }
  auto connect = [&](size_t a, size_t b) {
    double dx = grid[a].x - grid[b].x, dy = grid[a].y - grid[b].y;
    // Three times the straight distance plus 0 to 12: points 20 apart in x and level in y get a
    // length of 60 to 72.
    uint16_t length = static_cast<uint16_t>(std::lround(std::sqrt(dx * dx + dy * dy) * 3) + uniform(0, 12));
    uint8_t kind = static_cast<uint8_t>(uniform(1, 12));
    int d = uniform(0, 11);
    link_direction direction = d == 0 ? one_way : d == 1 ? one_way_back : two_way;
    net.link(number[a], number[b], length, kind, direction);
  };
  // Linking just right and down makes each neighbour pair once; a 3 x 2 grid gets 4 + 3 = 7 links.
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++) {
      size_t i = static_cast<size_t>(r) * width + c;
      if (c + 1 < width) connect(i, i + 1);
      if (r + 1 < height) connect(i, i + width);
    }
  // A grid one node wide or high has no diagonals, and uniform(0, -1) would divide by zero. The
  // same diagonal may be drawn twice, giving parallel links.
  for (int e = 0; e < extra_links && width > 1 && height > 1; e++) {
    int r = uniform(0, height - 2), c = uniform(0, width - 2);
    size_t i = static_cast<size_t>(r) * width + c;
    if (rng() & 1)
      connect(i, i + width + 1);
    else
      connect(i + 1, i + width);
  }
  return net;
}
