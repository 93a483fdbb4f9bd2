// Opening the network for the query tool, the search state of each thread,
// nodes by number and by position, their names, closing links.
#include "network/network.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "latin1.h"
#include "network/files.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "text.h"
#include "tool.h"

namespace {

// The loaders' fatal errors end the query as its own failures do, under its
// name.
[[noreturn]] void loader_failed(const char* message) { tool_fail(message); }

// The PLACES records read so far, by record (the file is read under the
// lock: a seek and a read are one step).
std::mutex places_lock;
std::vector<std::string> places_records;
std::vector<bool> places_read;

// The names of the nodes, made once (whole_names).
std::once_flag names_made;
std::vector<std::string> node_names;  // UTF-8, by node (node n at n - 1)

// The spatial index of the nodes, made once.
std::once_flag index_made;

// The planner's thread, whose search state the loader allocated.
const std::thread::id planner_thread = std::this_thread::get_id();

// Another thread's work records and candidate table. The table is made as
// large as a frontier can make it (twice the nodes), so that a search on
// this thread never reallocates it.
struct thread_search_state {
  std::vector<work_record> work;
  std::vector<table_slot> table;
};

std::string join(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

// The importer gives a node the names of the roads that meet there (of
// the links in LINKS order, by road kind), each once and joined by "/", or
// their numbers where none has a name, after the first number in six
// characters, and cuts the name to twenty. With the line file's road
// columns the same text is made again, uncut; it is taken only where its
// cut form is the node's PLACES record, so that a record of another making
// is shown as it is.
void whole_names() {
  node_names.assign(node_count, "");
  for (uint16_t n = 1; n <= node_count; n++)
    node_names[n - 1] = latin1_to_utf8(query_trim(query_places_record(pointer_ingang[n - 1])));
  if (!query_lines_have_roads()) return;
  std::vector<std::vector<uint16_t>> links_at(node_count);
  for (uint32_t i = 0; i < link_count; i++)
    for (uint16_t n : {pointer_segment[i].first_node, pointer_segment[i].second_node})
      if (n >= 1 && n <= node_count) links_at[n - 1].push_back(static_cast<uint16_t>(i + 1));
  auto fit = [](const std::string& s, size_t width) {
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
  };
  auto latin1 = [](const std::string& utf8) {
    std::string out = utf8_to_latin1(utf8);
    for (char& c : out)
      if (latin1_is_control(static_cast<unsigned char>(c))) c = ' ';
    return out;
  };
  for (uint16_t n = 1; n <= node_count; n++) {
    const uint16_t record = pointer_ingang[n - 1];
    if (record == 0) continue;
    std::vector<uint16_t>& links = links_at[n - 1];
    std::stable_sort(links.begin(), links.end(), [](uint16_t a, uint16_t b) {
      return road_kind(pointer_weg_type[a - 1]) < road_kind(pointer_weg_type[b - 1]);
    });
    std::vector<std::string> names, refs, names_utf8, refs_utf8;
    auto add = [](std::vector<std::string>& list, std::vector<std::string>& utf8, const std::string& s,
                  const std::string& original) {
      if (std::find(list.begin(), list.end(), s) != list.end()) return;
      list.push_back(s);
      utf8.push_back(original);
    };
    for (uint16_t link : links) {
      const query_road& road = query_link_road(link);
      if (!road.name.empty()) add(names, names_utf8, latin1(road.name), road.name);
      if (!road.ref.empty()) add(refs, refs_utf8, latin1(road.ref), road.ref);
    }
    if (names.empty() && refs.empty()) continue;
    std::string number = refs.empty() ? "" : refs.front();
    std::string number_utf8 = refs_utf8.empty() ? "" : refs_utf8.front();
    if (number.size() > 6) {
      number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
      number_utf8.erase(std::remove(number_utf8.begin(), number_utf8.end(), ' '), number_utf8.end());
    }
    const std::string name = names.empty() ? join(refs, "/") : join(names, "/");
    const std::string name_utf8 = names.empty() ? join(refs_utf8, "/") : join(names_utf8, "/");
    const bool apart = number.size() >= 6 && !name.empty();
    const std::string cut = fit(number, 6) + fit(apart ? " " + name : name, 20);
    if (cut != query_places_record(record)) continue;
    // The whole text, laid out as the record is: the number in its six
    // characters, then the name.
    std::string whole = number_utf8;
    if (number.size() < 6) whole += std::string(6 - number.size(), ' ');
    whole += (apart ? " " : "") + name_utf8;
    node_names[n - 1] = query_trim(whole);
  }
}

// A file the parameter file names, checked before the loader opens it.
void check_named_file(const std::string& name) {
  std::error_code error;
  if (name.empty() || name[0] == '*') return;
  const std::string path = named_file_path(name);
  if (std::filesystem::exists(path, error)) tool_check_input(path);
}

}  // namespace

std::string query_trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string query_places_record(uint16_t record) {
  if (record == 0 || places_file == nullptr) return "";
  std::lock_guard<std::mutex> hold(places_lock);
  if (places_records.size() <= record) {
    places_records.resize(record + 1u);
    places_read.resize(record + 1u, false);
  }
  if (!places_read[record]) {
    char buffer[places_record_size];
    if (places_read_record(places_file, record, buffer) != places_read_result::ok)
      tool_fail("cannot read record " + std::to_string(record) + " of the PLACES file " +
                parameter_lines[parameter_places]);
    places_records[record] = std::string(buffer, places_record_size);
    places_read[record] = true;
  }
  return places_records[record];
}

void query_thread_search_state() {
  thread_local std::unique_ptr<thread_search_state> mine;
  if (std::this_thread::get_id() == planner_thread || mine) return;
  mine = std::make_unique<thread_search_state>();
  mine->work.assign(node_count, work_record{0, 0, 0, STATUS_UNREACHED, 0});
  mine->table.resize(2u * 65536u);
  pointer_kortste = mine->work.data();
  pointer_tabel_2 = mine->table.data();
  table_capacity = static_cast<uint32_t>(mine->table.size());
  table_slots = 1024;
}

void query_search_from(uint16_t from) {
  query_thread_search_state();
  search_start = from;
  shortest_path_search();
}

int64_t query_distance_m(int64_t distance) { return distance * distance_factor * 10; }

double query_time_s(int64_t time) {
  // A time unit is the time to drive one distance unit (distance_factor * 10
  // metres) at 50 km/h: distance_factor * 0.72 seconds.
  return static_cast<double>(time * distance_factor * 72) / 100.0;
}

void query_prepare() {
  query_geo_open();
  query_node_metres(1);  // the line file
  query_node_name(1);    // the names
  query_prepare_names();
  std::call_once(index_made, [] {
    std::vector<query_xy> points(node_count);
    for (uint16_t n = 1; n <= node_count; n++) points[n - 1] = query_node_metres(n);
    query_index_points(points);
  });
}

void query_open_network(const std::string& parameter_file) {
  namespace fs = std::filesystem;
  // The names in the parameter file are looked for as the planner looks
  // for them: beside the parameter file first, then in the current directory.
  std::error_code exists_error;
  if (fs::exists(parameter_file, exists_error)) tool_check_input(parameter_file);
  fatal_error_sink = loader_failed;
  console_output = stderr;
  read_network_parameters(parameter_file, true);
  // The files the parameter file names: a named pipe among them would block
  // the loader.
  for (int slot : parameter_file_slots) check_named_file(parameter_lines[slot]);
  check_named_file(parameter_lines[parameter_sidecar]);
  // The query draws no map, so it reads no BORDER; and a missing PLACES
  // file is named in its message.
  parameter_lines[parameter_border] = "*";
  if (FILE* places = open_named_file(parameter_lines[parameter_places], "rb"))
    std::fclose(places);
  else
    tool_fail("Failed to open file PLACES: " + named_file_places(parameter_lines[parameter_places]));
  load_parameter_network();
  // Searches outside the Route command: none of them polls the pointer.
  menu_choice = 0;
  abort_flag = 0;
}

std::string query_node_name(uint16_t node) {
  if (node < 1 || node > node_count) return "";
  std::call_once(names_made, whole_names);
  return node_names[node - 1];
}

std::vector<query_near> query_nearest_nodes(const std::string& text, double lon, double lat, int count) {
  query_geo_open();
  if (!query_geo_projected())
    tool_usage_error("the position " + tool_quote(text) + " cannot be placed: the sidecar " +
                     (query_sidecar_name().empty() ? std::string("(none)") : query_sidecar_name()) +
                     " names no projection of the network; give a node number or a name");
  query_prepare();
  const query_xy at = query_geo_from_lon_lat(lon, lat);
  if (!std::isfinite(at.x) || !std::isfinite(at.y))
    tool_usage_error("the position " + tool_quote(text) + " cannot be brought into the network's projection");
  const double outside = query_extent_distance_m(at);
  if (outside > 1000) {
    char far[32];
    std::snprintf(far, sizeof far, "%.1f km", outside / 1000);
    tool_usage_error("the position " + tool_quote(text) + " lies " + far +
                     " outside the network (more than 1 km from its extent)");
  }
  return query_nearest_points(at, count);
}

query_place query_resolve_place(const std::string& text) {
  query_place place;
  place.given = text;
  const bool digits =
      !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) {
    unsigned long n = text.size() > 6 ? 999999 : std::stoul(text);
    if (n < 1 || n > node_count)
      tool_fail("node " + text + " is not in the network (nodes 1 to " + std::to_string(node_count) + ")");
    place.node = static_cast<uint16_t>(n);
    place.name = query_node_name(place.node);
    return place;
  }
  if (query_parse_position(text, &place.lon, &place.lat)) {
    const query_near near = query_nearest_nodes(text, place.lon, place.lat, 1).at(0);
    place.position = true;
    place.node = near.node;
    place.snap_m = near.distance;
    place.name = query_node_name(place.node);
    return place;
  }
  place.node = query_resolve_name(text, &place.name);
  return place;
}

uint16_t query_resolve_node(const std::string& text) { return query_resolve_place(text).node; }

bool query_parse_block(const std::string& text, query_block* block) {
  size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  char* end = nullptr;
  std::string a = text.substr(0, dash), b = text.substr(dash + 1);
  if (a.empty() || b.empty()) return false;
  long va = std::strtol(a.c_str(), &end, 10);
  if (*end) return false;
  long vb = std::strtol(b.c_str(), &end, 10);
  if (*end) return false;
  if (va < 1 || va > 65535 || vb < 1 || vb > 65535) return false;
  block->a = static_cast<uint16_t>(va);
  block->b = static_cast<uint16_t>(vb);
  return true;
}

void query_apply_blocks(const std::vector<query_block>& blocks) {
  for (const query_block& block : blocks) {
    for (uint16_t n : {block.a, block.b})
      if (n < 1 || n > node_count)
        tool_fail("--block " + std::to_string(block.a) + "-" + std::to_string(block.b) + ": node " +
                  std::to_string(n) + " is not in the network (nodes 1 to " + std::to_string(node_count) +
                  ")");
    // Links are stored with the larger node first, so the links between the
    // two are among those leaving the larger one.
    uint16_t high = std::max(block.a, block.b), low = std::min(block.a, block.b);
    bool found = false;
    for (uint32_t i = pointer_eerste_rec[high - 1].first_out;
         i < link_count && pointer_segment[i].first_node == high; i++) {
      if (pointer_segment[i].second_node != low) continue;
      found = true;
      int c = road_class(pointer_weg_type[i]);
      // Closed stays closed: a pair named twice is not opened again.
      if (c == 0 || c == 1 || c == 2 || c == 6 || c == 7 || c == 8) pointer_weg_type[i] += 48;
    }
    if (!found)
      tool_fail("--block " + std::to_string(block.a) + "-" + std::to_string(block.b) +
                ": no link joins these nodes");
  }
  // The search's copy of the road types is brought up to date here, on this
  // thread, before any search runs: left to the searches, the threads of a
  // matrix would each write the shared copy at once, and one could read a
  // link as open while another was closing it.
  refresh_link_adjacency_types();
}
