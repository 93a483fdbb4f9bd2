// Naming nodes by place: every named place the importer read (the sidecar's
// "places", labelled or not), the place list, and the nodes' PLACES records,
// matched as a person reads names: without regard to case, accents or runs
// of blanks. Names reach the files through the tools' one UTF-8 to Latin-1
// rule, and the name typed goes through the same rule, so "Łódź" and "lodz"
// find the place the files spell "Lódz".
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "latin1.h"
#include "network/files.h"
#include "network/network.h"
#include "query.h"
#include "route/route.h"
#include "text.h"
#include "tool.h"

namespace {

// The Latin-1 letters 0xC0 to 0xFF without their accents, lower case.
const char* const unaccented[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c",    "e", "e", "e", "e", "i", "i", "i",  "i",   // C0
    "d", "n", "o", "o", "o", "o", "o",  "\xD7", "o", "u", "u", "u", "u", "y", "th", "ss",  // D0
    "a", "a", "a", "a", "a", "a", "ae", "c",    "e", "e", "e", "e", "i", "i", "i",  "i",   // E0
    "d", "n", "o", "o", "o", "o", "o",  "\xF7", "o", "u", "u", "u", "u", "y", "th", "y",   // F0
};

// A Latin-1 name as it is compared: lower case, accents dropped, hyphens as
// blanks, blanks collapsed and trimmed.
std::string fold(const std::string& latin1) {
  std::string out;
  bool blank = false;
  for (unsigned char c : latin1) {
    if (c == ' ' || c == '\t' || c == '-' || c == 0xA0) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if (c >= 0xC0)
      out += unaccented[c - 0xC0];
    else
      out += static_cast<char>(c);
  }
  return out;
}

struct place_name {
  std::vector<std::string> folded;  // the forms an exact match may take
  std::string label;                // as shown in a list of candidates (UTF-8)
  std::string name;                 // as shown in an answer (UTF-8)
  uint16_t node = 0;
  int tier = 0;           // 0 places (list, sidecar), 1 PLACES records
  double population = 0;  // larger places first in a list
};

// The sidecar's places: every named place the importer read within the
// network, each with its nearest node.
void add_sidecar_places(std::vector<place_name>& names) {
  const nlohmann::json& sidecar = query_sidecar();
  if (!sidecar.contains("places")) return;
  const nlohmann::json& places = sidecar["places"];
  const std::string file = query_sidecar_name();
  if (!places.is_array()) tool_fail("\"places\" of the sidecar " + file + " is not a list");
  for (size_t i = 0; i < places.size(); i++) {
    const nlohmann::json& p = places[i];
    const std::string which = "place " + std::to_string(i + 1) + " of the sidecar " + file;
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
        p["name"].get<std::string>().empty())
      tool_fail(which + " has no name");
    const std::string name = p["name"].get<std::string>();
    if (!p.contains("node") || !p["node"].is_number_integer() || p["node"].get<int64_t>() < 1 ||
        p["node"].get<int64_t>() > node_count)
      tool_fail(which + " (" + tool_excerpt(name) + ") names no node of the network (nodes 1 to " +
                std::to_string(node_count) + ")");
    place_name entry;
    entry.node = static_cast<uint16_t>(p["node"].get<int64_t>());
    entry.folded.push_back(fold(utf8_to_latin1(name)));
    if (p.contains("short_name") && p["short_name"].is_string() &&
        !p["short_name"].get<std::string>().empty())
      entry.folded.push_back(fold(utf8_to_latin1(p["short_name"].get<std::string>())));
    if (p.contains("population") && p["population"].is_number())
      entry.population = p["population"].get<double>();
    std::string kind = p.contains("kind") && p["kind"].is_string() ? p["kind"].get<std::string>() : "place";
    entry.label =
        tool_excerpt(kind) + " " + tool_quote(name) + " (nearest node " + std::to_string(entry.node) + ")";
    entry.name = name;
    names.push_back(std::move(entry));
  }
}

// The place list: a town stands for its nearest node.
void add_place_list(std::vector<place_name>& names) {
  for (int32_t i = 1; i <= place_count; i++) {
    const place_entry& p = pointer_plaats[i];
    std::string full(p.name, sizeof p.name);
    pointer_world_x = p.x;
    pointer_world_y = p.y;
    find_nearest_node();
    place_name entry;
    entry.node = picked_node;
    entry.folded = {fold(full), fold(full.substr(6))};
    entry.name = latin1_to_utf8(query_trim(full.substr(6)));
    entry.label = "place " + tool_quote(latin1_to_utf8(query_trim(full.substr(6)))) + " (nearest node " +
                  std::to_string(picked_node) + ")";
    names.push_back(std::move(entry));
  }
}

// The distinct PLACES records: a record stands for the first node that carries it.
void add_places_records(std::vector<place_name>& names) {
  std::map<uint16_t, uint16_t> first_node_of_record;
  for (uint16_t n = 1; n <= node_count; n++) {
    uint16_t r = pointer_ingang[n - 1];
    if (r != 0 && !first_node_of_record.count(r)) first_node_of_record[r] = n;
  }
  for (auto [record, node] : first_node_of_record) {
    std::string full = query_places_record(record);
    place_name entry;
    entry.node = node;
    entry.tier = 1;
    entry.folded = {fold(full), fold(full.substr(0, 6)), fold(full.substr(6))};
    entry.label = "node " + std::to_string(node) + " " + tool_quote(latin1_to_utf8(query_trim(full)));
    entry.name = query_node_name(node);
    names.push_back(std::move(entry));
  }
}

std::once_flag names_gathered;
std::vector<place_name> names;

}  // namespace

void query_prepare_names() {
  std::call_once(names_gathered, [] {
    // The sidecar's places include the listed ones, each with the node
    // nearest its true position; the place list stands in for networks
    // without them (taking both would make every labelled place ambiguous
    // between the two). A fault in them leaves nothing gathered.
    std::vector<place_name> all;
    if (query_sidecar().contains("places"))
      add_sidecar_places(all);
    else
      add_place_list(all);
    add_places_records(all);
    names = std::move(all);
  });
}

uint16_t query_resolve_name(const std::string& text, std::string* shown) {
  const std::string wanted = fold(utf8_to_latin1(text));
  if (wanted.empty()) tool_fail("an empty name names no node");
  query_prepare_names();

  // Whole names of places first, then whole names of nodes, then names that
  // hold what was typed. Names that stand for one node count once.
  std::vector<const place_name*> chosen;
  for (int round = 0; round < 3 && chosen.empty(); round++) {
    std::set<uint16_t> nodes;
    for (const place_name& n : names) {
      bool match = false;
      for (const std::string& f : n.folded) {
        if (round < 2 ? f == wanted : f.find(wanted) != std::string::npos) match = true;
      }
      if (!match || (round < 2 && n.tier != round) || !nodes.insert(n.node).second) continue;
      chosen.push_back(&n);
    }
  }
  if (chosen.size() == 1) {
    if (shown) *shown = chosen[0]->name;
    return chosen[0]->node;
  }
  if (chosen.empty()) tool_fail("no place or node name matches " + tool_quote(text));
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const place_name* a, const place_name* b) { return a->population > b->population; });
  std::string list;
  for (size_t i = 0; i < chosen.size() && i < 20; i++) list += "\n  " + chosen[i]->label;
  if (chosen.size() > 20) list += "\n  ... and " + std::to_string(chosen.size() - 20) + " more";
  tool_fail("the name " + tool_quote(text) + " is ambiguous; give a node number or a longer name:" + list);
}
