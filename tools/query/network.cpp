// Opening the network for the query tool, nodes by number, closing links.
#include "network/network.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "latin1.h"
#include "network/files.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "tool.h"

namespace {

// The loaders' fatal errors end the query as its own failures do, under its
// name.
[[noreturn]] void loader_failed(const char* message) { tool_fail(message); }

}  // namespace

std::string query_trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string query_places_record(uint16_t record) {
  if (record == 0 || places_file == nullptr) return "";
  char buffer[places_record_size];
  if (places_read_record(places_file, record, buffer) != places_read_result::ok)
    tool_fail("cannot read record " + std::to_string(record) + " of the PLACES file " + parameter_lines[3]);
  return std::string(buffer, places_record_size);
}

void query_open_network(const std::string& parameter_file) {
  namespace fs = std::filesystem;
  // The planner reads the names in its parameter file relative to the
  // directory it runs in, which is the network's directory.
  std::error_code exists_error;
  if (fs::exists(parameter_file, exists_error)) tool_check_input(parameter_file);
  fs::path path(parameter_file);
  if (path.has_parent_path()) {
    std::error_code error;
    fs::current_path(path.parent_path(), error);
    if (error) tool_fail("cannot enter the directory of " + parameter_file + ": " + error.message());
  }
  parameter_file_name = path.filename().string();
  fatal_error_sink = loader_failed;
  console_output = stderr;
  read_parameter_file();
  // The files the parameter file names: a named pipe among them would block
  // the loader.
  for (int line : {0, 1, 2, 3, 4, 8, 9, 10}) {
    const std::string& name = parameter_lines[line];
    std::error_code error;
    if (!name.empty() && name[0] != '*' && fs::exists(name, error)) tool_check_input(name);
  }
  convert_parameter_lines();
  limit_percentages();
  load_network();
  places_file = dos_open(parameter_lines[3], "rb");
  if (places_file == nullptr) tool_fail("Failed to open file PLACES (" + parameter_lines[3] + ")");
  load_place_list();
}

std::string query_node_name(uint16_t node) {
  if (node < 1 || node > node_count) return "";
  return latin1_to_utf8(query_trim(query_places_record(pointer_ingang[node - 1])));
}

uint16_t query_resolve_node(const std::string& text) {
  bool digits =
      !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) {
    unsigned long n = text.size() > 6 ? 999999 : std::stoul(text);
    if (n < 1 || n > node_count)
      tool_fail("node " + text + " is not in the network (nodes 1 to " + std::to_string(node_count) + ")");
    return static_cast<uint16_t>(n);
  }
  return query_resolve_name(text);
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
}
