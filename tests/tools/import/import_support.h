// Fixtures and readers for the importer's tests: OpenStreetMap XML written
// from a description, and the network directory read back byte by byte.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installed.h"
#include "network/files.h"
#include "network/network.h"
#include "support.h"

namespace import_test {

struct osm_node {
  int64_t id;
  double lat, lon;
  std::map<std::string, std::string> tags = {};
};
// A way is closed by repeating its first id at the end of refs, as in {1, 2, 3, 4, 1}.
struct osm_way {
  int64_t id;
  std::vector<int64_t> refs;
  std::map<std::string, std::string> tags;
};

// One pass over the input, so the ampersands it writes are not escaped again. These three
// replacements are enough for a value between double quotes.
inline std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Only tag values are escaped. Keys and the relations text go in as given, so relations must
// already be well-formed XML elements.
inline std::string osm_xml(const std::vector<osm_node>& nodes, const std::vector<osm_way>& ways,
                           const std::string& relations = "") {
  std::ostringstream s;
  // Nine significant digits leave seven decimals on 57.7015123. The stream's default of six would
  // leave four, moving nodes by metres.
  s.precision(9);
  s << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"test\">\n";
  for (const auto& n : nodes) {
    s << "  <node id=\"" << n.id << "\" version=\"1\" lat=\"" << n.lat << "\" lon=\"" << n.lon << "\"";
    if (n.tags.empty()) {
      s << "/>\n";
      continue;
    }
    s << ">\n";
    for (const auto& [k, v] : n.tags) s << "    <tag k=\"" << k << "\" v=\"" << xml_escape(v) << "\"/>\n";
    s << "  </node>\n";
  }
  for (const auto& w : ways) {
    s << "  <way id=\"" << w.id << "\" version=\"1\">\n";
    for (int64_t r : w.refs) s << "    <nd ref=\"" << r << "\"/>\n";
    for (const auto& [k, v] : w.tags) s << "    <tag k=\"" << k << "\" v=\"" << xml_escape(v) << "\"/>\n";
    s << "  </way>\n";
  }
  s << relations << "</osm>\n";
  return s.str();
}

// The PBF form of an OpenStreetMap XML file, written by osmium-tool (in
// blocks of its own choosing).
inline run_result pbf_from_osm_xml(const std::string& xml, const std::string& pbf) {
  // Both arguments are paths, not XML text. osmium takes the output format from the suffix, so the
  // second should end in .pbf.
  return run_program(installed_programs::osmium, {"cat", xml, "-o", pbf, "--overwrite"});
}

// road_type packs two values from 1 up: 1 to 16 are class 0, 17 to 32 class 1, 33 to 48 class 2.
// Type 35 gives kind 34 % 16 + 1 = 3 and class 34 / 16 = 2.
struct file_link {
  uint16_t first, second, length;
  uint8_t road_type;
  int kind() const { return ((road_type - 1) % 16) + 1; }
  int cls() const { return (road_type - 1) / 16; }
};
// place is a PLACES record number counted from 1; 0 means the node has no name.
struct file_node {
  uint16_t x, y, place;
};
struct list_place {
  std::string name;  // 26 characters
  unsigned x, y;
};
struct border_record {
  uint16_t x1, y1, x2, y2;
};

// A network directory read back without the planner's loader.
struct network_files {
  std::vector<std::string> parameters;
  std::vector<file_link> links;
  std::vector<file_node> nodes;
  std::vector<std::string> places;  // PLACES records
  std::vector<list_place> place_list;
  std::vector<border_record> border;
  std::vector<int> speed, colour;  // entries 1..40 at index 1..40
  std::string sidecar;

  // Nodes are numbered from 1. An n or a record number out of range throws from at(). The name
  // comes back with all its 26 characters, padding included.
  std::string place_of(int n) const {
    uint16_t r = nodes.at(n - 1).place;
    return r ? places.at(r - 1) : "";
  }
};

// Low byte first: 0x34 0x12 reads as 0x1234. The mask is applied to each byte before they are
// joined. The caller must make sure that at + 1 is inside b.
inline uint16_t u16(const std::string& b, size_t at, bool scrambled) {
  uint8_t lo = static_cast<uint8_t>(b[at]), hi = static_cast<uint8_t>(b[at + 1]);
  if (scrambled) lo ^= network_scramble_mask, hi ^= network_scramble_mask;
  return static_cast<uint16_t>(lo | hi << 8);
}

inline network_files read_network(const std::string& dir, const std::string& qvl) {
  network_files n;
  std::istringstream p(read_file(dir + "/" + qvl));
  for (std::string t; p >> t;) n.parameters.push_back(t);
  EXPECT_EQ(n.parameters.size(), 11u) << qvl;
  // Entries up to index 10 are used below. A fatal assertion cannot be used in a function that
  // returns a value, so the count is expected above and the function returns early here.
  if (n.parameters.size() < 11) return n;
  std::string links = read_file(dir + "/" + n.parameters[0]);
  std::string types = read_file(dir + "/" + n.parameters[4]);
  EXPECT_EQ(links.size() % 8, 0u);
  EXPECT_EQ(types.size(), links.size() / 8);
  // A link's record is 8 bytes, of which the first six are read; its type is one byte in a
  // separate file. The loop stops at the shorter of the two, so a size mismatch fails the test
  // without reading past the end.
  for (size_t i = 0; i + 8 <= links.size() && i / 8 < types.size(); i += 8)
    n.links.push_back({u16(links, i, true), u16(links, i + 2, true), u16(links, i + 4, true),
                       static_cast<uint8_t>(types[i / 8] ^ network_scramble_mask)});
  std::string nodes = read_file(dir + "/" + n.parameters[1]);
  EXPECT_EQ(nodes.size() % 6, 0u);
  for (size_t i = 0; i + 6 <= nodes.size(); i += 6)
    n.nodes.push_back({u16(nodes, i, true), u16(nodes, i + 2, true), u16(nodes, i + 4, true)});
  std::string places = read_file(dir + "/" + n.parameters[3]);
  EXPECT_EQ(places.size() % 26, 0u);
  for (size_t i = 0; i + 26 <= places.size(); i += 26) n.places.push_back(places.substr(i, 26));
  // SPEED/COLOR: read as the planner reads it.
  n.speed.assign(41, -1), n.colour.assign(41, -1);
  // If the file is missing or breaks off, the remaining entries keep -1, which expect_valid
  // reports through the colours.
  if (FILE* f = std::fopen((dir + "/" + n.parameters[2]).c_str(), "r")) {
    for (int i = 1; i <= 40; ++i) {
      unsigned s = 0, c = 0;
      char name[21];
      if (std::fscanf(f, "%5u%5u%20c", &s, &c, name) != 3) break;
      n.speed[i] = static_cast<int>(s), n.colour[i] = static_cast<int>(c);
    }
    std::fclose(f);
  }
  // A name starting with '*' stands for no file, and the list stays empty.
  if (n.parameters[8][0] != '*') {
    if (FILE* f = std::fopen((dir + "/" + n.parameters[8]).c_str(), "r")) {
      char name[27] = {};
      unsigned x, y;
      // %26c does not skip white space, so the format's last space must consume the line end;
      // otherwise it would become part of the next name.
      while (std::fscanf(f, "%26c %5u %5u ", name, &x, &y) == 3)
        n.place_list.push_back({std::string(name, 26), x, y});
      std::fclose(f);
    }
  }
  if (n.parameters[9][0] != '*') {
    std::string b = read_file(dir + "/" + n.parameters[9]);
    for (size_t i = 0; i + 8 <= b.size(); i += 8)
      n.border.push_back(
          {u16(b, i, false), u16(b, i + 2, false), u16(b, i + 4, false), u16(b, i + 6, false)});
  }
  n.sidecar = read_file(dir + "/" + n.parameters[10]);
  return n;
}

// What the planner requires of every network: numbers in range, links
// sorted by first node and stored larger node first, nodes in ascending x,
// road types 1 to 48, names in range.
inline void expect_valid(const network_files& n) {
  // A failed ASSERT leaves only this function, and the caller carries on. This one must come first
  // because back() needs a link.
  ASSERT_FALSE(n.links.empty());
  ASSERT_LE(n.nodes.size(), 32767u);
  ASSERT_LE(n.links.size(), 65535u);
  // With links sorted by first node and the larger node stored first, the last link holds the
  // highest node number in use. So the highest-numbered node must have a link.
  EXPECT_EQ(n.links.back().first, n.nodes.size()) << "the last file_link's first node is the highest";
  for (size_t i = 0; i < n.links.size(); ++i) {
    const file_link& l = n.links[i];
    EXPECT_GE(l.first, l.second) << "file_link " << i;
    EXPECT_GE(l.second, 1) << "file_link " << i;
    EXPECT_LE(l.first, n.nodes.size()) << "file_link " << i;
    EXPECT_NE(l.first, l.second) << "self-loop at file_link " << i;
    EXPECT_TRUE(l.road_type >= 1 && l.road_type <= 48) << "file_link " << i;
    if (i) {
      EXPECT_LE(n.links[i - 1].first, l.first) << "links sorted at " << i;
    }
  }
  for (size_t i = 1; i < n.nodes.size(); ++i) EXPECT_LE(n.nodes[i - 1].x, n.nodes[i].x) << "node " << i + 1;
  for (size_t i = 0; i < n.nodes.size(); ++i)
    EXPECT_LE(n.nodes[i].place, n.places.size()) << "node " << i + 1;
  // The cast keeps bytes from 0x80 up, as in accented names, from counting as negative where char
  // is signed.
  for (const std::string& r : n.places)
    for (char c : r)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << "control character in PLACES";
  for (int i = 1; i <= 40; ++i) EXPECT_GE(n.colour[i], 0) << "SPEED/COLOR entry " << i;
}

// The nodes in the largest strongly connected part of a network (Kosaraju's
// two passes, without recursion), by the links' directions.
inline size_t largest_strong_part(const network_files& n) {
  const size_t count = n.nodes.size();
  // Indexed by node number, slot 0 unused. out follows the permitted direction of travel, in the
  // reverse.
  std::vector<std::vector<uint32_t>> out(count + 1), in(count + 1);
  for (const file_link& l : n.links) {
    // Class 0 runs from first to second, class 2 from second to first, and class 1 both ways.
    const int cls = l.cls();
    if (cls == 0 || cls == 1) out[l.first].push_back(l.second), in[l.second].push_back(l.first);
    if (cls == 2 || cls == 1) out[l.second].push_back(l.first), in[l.first].push_back(l.second);
  }
  std::vector<uint32_t> order;
  std::vector<char> seen(count + 1, 0);
  for (uint32_t s = 1; s <= count; ++s) {
    if (seen[s]) continue;
    // Each entry holds a node and the index of its next neighbour to try, which is what a
    // recursive call would remember.
    std::vector<std::pair<uint32_t, size_t>> stack{{s, 0}};
    seen[s] = 1;
    while (!stack.empty()) {
      // v and i refer into the stack, so push_back and pop_back can invalidate them. Neither may
      // be used after those calls in the same round.
      auto& [v, i] = stack.back();
      if (i < out[v].size()) {
        const uint32_t w = out[v][i++];
        if (!seen[w]) seen[w] = 1, stack.push_back({w, 0});
      } else {
        order.push_back(v);
        stack.pop_back();
      }
    }
  }
  std::vector<char> done(count + 1, 0);
  size_t largest = 0;
  // Taking the last finished node first makes each walk over the reversed links collect exactly
  // one strong part. For 1→2→3→1 and 3→4 the order is 4, 3, 2, 1: the walk from 1 finds 3 nodes,
  // then 4 stands alone, and the result is 3.
  for (size_t o = order.size(); o-- > 0;) {
    if (done[order[o]]) continue;
    size_t size = 0;
    std::vector<uint32_t> stack{order[o]};
    done[order[o]] = 1;
    while (!stack.empty()) {
      const uint32_t v = stack.back();
      stack.pop_back();
      ++size;
      for (uint32_t w : in[v])
        if (!done[w]) done[w] = 1, stack.push_back(w);
    }
    largest = std::max(largest, size);
  }
  return largest;
}

// The exit status is not checked here; callers assert on it.
inline run_result import(const std::vector<std::string>& args) {
  std::vector<std::string> a = args;
  a.push_back("--no-progress");
  return run_program(QUORVEL_IMPORT_BIN, a);
}

// The summary's lines that start with a label ("  label"), each with its
// line end; "" when there is none.
inline std::string summary_lines(const std::string& out, const std::string& label) {
  std::istringstream s(out);
  std::string found;
  for (std::string line; std::getline(s, line);)
    if (line.rfind("  " + label, 0) == 0) found += line + "\n";
  return found;
}
// The first of them, without its line end.
inline std::string summary_line(const std::string& out, const std::string& label) {
  const std::string all = summary_lines(out, label);
  // With no match, find gives npos and substr returns the empty string whole.
  return all.substr(0, all.find('\n'));
}

// Returns the path so that a call can stand directly in the importer's argument list.
inline std::string fixture(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name;
  write_file(path, text);
  return path;
}

}  // namespace import_test
