// Opening the network for the query tool, naming nodes, closing links.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "frame/frame.h"
#include "network/files.h"
#include "network/network.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "latin1.h"
#include "query.h"
#include "route/route.h"
#include "tool.h"

namespace {

// The loaders' fatal errors end the query as its own failures do, under its
// name.
[[noreturn]] void loader_failed(const char* message) { tool_fail(message); }

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Lower case for Latin-1, blanks collapsed, so that names compare as a person reads them.
std::string fold(const std::string& s) {
  std::string out;
  bool blank = false;
  for (unsigned char c : s) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<unsigned char>(c + 0x20);
    out += static_cast<char>(c);
  }
  return out;
}

std::string read_places_record(uint16_t record) {
  if (record == 0 || places_file == nullptr) return "";
  char buffer[places_record_size];
  if (places_read_record(places_file, record, buffer) != places_read_result::ok)
    tool_fail("cannot read record " + std::to_string(record) + " of the PLACES file " + parameter_lines[3]);
  return std::string(buffer, places_record_size);
}

struct name_candidate {
  std::string label;   // as shown in a list of candidates
  uint16_t node = 0;   // the node it stands for
};

}  // namespace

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
  return latin1_to_utf8(trim(read_places_record(pointer_ingang[node - 1])));
}

uint16_t query_resolve_node(const std::string& text) {
  bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) {
    unsigned long n = text.size() > 6 ? 999999 : std::stoul(text);
    if (n < 1 || n > node_count)
      tool_fail("node " + text + " is not in the network (nodes 1 to " + std::to_string(node_count) + ")");
    return static_cast<uint16_t>(n);
  }
  std::string wanted = fold(utf8_to_latin1(text));
  if (wanted.empty()) tool_fail("an empty name names no node");

  // Candidates: the place list (a town stands for its nearest node), then the
  // distinct PLACES records (a name stands for the first node that carries it).
  std::vector<name_candidate> exact_places, exact_records, partial;
  for (int32_t i = 1; i <= place_count; i++) {
    const place_entry& p = pointer_plaats[i];
    std::string full(p.name, 26);
    std::string name = trim(full.substr(6));
    std::string label = trim(full);
    std::string f_name = fold(name), f_full = fold(label);
    bool exact = f_name == wanted || f_full == wanted;
    bool part = !exact && (f_full.find(wanted) != std::string::npos);
    if (exact || part) {
      pointer_world_x = p.x;
      pointer_world_y = p.y;
      find_nearest_node();
      name_candidate c{"place \"" + latin1_to_utf8(label) + "\" (nearest node " + std::to_string(picked_node) + ")",
                       picked_node};
      (exact ? exact_places : partial).push_back(c);
    }
  }
  std::map<uint16_t, uint16_t> first_node_of_record;
  for (uint16_t n = 1; n <= node_count; n++) {
    uint16_t r = pointer_ingang[n - 1];
    if (r != 0 && !first_node_of_record.count(r)) first_node_of_record[r] = n;
  }
  for (auto [record, node] : first_node_of_record) {
    std::string full = read_places_record(record);
    std::string label = trim(full);
    std::string f_full = fold(label), f_ref = fold(full.substr(0, 6)), f_name = fold(full.substr(6));
    bool exact = f_full == wanted || f_ref == wanted || f_name == wanted;
    bool part = !exact && f_full.find(wanted) != std::string::npos;
    if (exact || part) {
      name_candidate c{"node " + std::to_string(node) + " \"" + latin1_to_utf8(label) + "\"", node};
      (exact ? exact_records : partial).push_back(c);
    }
  }
  const std::vector<name_candidate>& chosen =
      !exact_places.empty() ? exact_places : !exact_records.empty() ? exact_records : partial;
  if (chosen.size() == 1) return chosen[0].node;
  if (chosen.empty()) tool_fail("no place or node name matches \"" + text + "\"");
  std::string list;
  for (size_t i = 0; i < chosen.size() && i < 20; i++) list += "\n  " + chosen[i].label;
  if (chosen.size() > 20) list += "\n  ... and " + std::to_string(chosen.size() - 20) + " more";
  tool_fail("the name \"" + text + "\" is ambiguous; give a node number or a longer name:" + list);
}

void query_apply_blocks(const std::vector<query_block>& blocks) {
  for (const query_block& block : blocks) {
    for (uint16_t n : {block.a, block.b})
      if (n < 1 || n > node_count)
        tool_fail("--block " + std::to_string(block.a) + "-" + std::to_string(block.b) + ": node " + std::to_string(n) +
             " is not in the network (nodes 1 to " + std::to_string(node_count) + ")");
    // Links are stored with the larger node first, so the links between the
    // two are among those leaving the larger one.
    uint16_t high = std::max(block.a, block.b), low = std::min(block.a, block.b);
    bool found = false;
    for (uint32_t i = pointer_eerste_rec[high - 1].first_out; i < link_count && pointer_segment[i].first_node == high;
         i++) {
      if (pointer_segment[i].second_node != low) continue;
      found = true;
      int c = road_class(pointer_weg_type[i]);
      // Closed stays closed: a pair named twice is not opened again.
      if (c == 0 || c == 1 || c == 2 || c == 6 || c == 7 || c == 8) pointer_weg_type[i] += 48;
    }
    if (!found)
      tool_fail("--block " + std::to_string(block.a) + "-" + std::to_string(block.b) + ": no link joins these nodes");
  }
}
