// A small network put straight into the planner's arrays, for unit tests of
// the route code on what no file holds (nodes without links, marked road
// types): nodes in x order, links stored with the larger node first in the
// files' order (network/files.h), the per-node link indexes. Tests of
// networks the files can hold write them with network_writer.h.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "network/files.h"
#include "network/network.h"

struct memory_link {
  uint16_t a, b;  // any order; stored with the larger first
  uint16_t length;
  uint8_t road_type;
};

struct memory_network {
  std::vector<coord_record> coords;
  std::vector<uint16_t> places;
  std::vector<link_record> links;
  std::vector<uint8_t> types;
  std::vector<first_link_record> first;
  std::vector<work_record> work;
  std::vector<place_entry> plaats;

  // Node n gets coordinates nodes[n - 1]; place records default to 0.
  void install(const std::vector<coord_record>& nodes, std::vector<memory_link> edges = {}) {
    coords = nodes;
    places.assign(nodes.size(), 0);
    // In the files' order by first node, as the test writer stores them;
    // the road type as given (marks and blocks included).
    std::vector<stored_link> stored;
    for (const memory_link& e : edges)
      stored.push_back({std::max(e.a, e.b), std::min(e.a, e.b), e.length, e.road_type});
    links.clear();
    types.clear();
    for (size_t i : links_in_file_order(stored, link_keys::first_node)) {
      links.push_back({stored[i].first_node, stored[i].second_node, stored[i].length, 0});
      types.push_back(stored[i].road_type);
    }
    links.push_back({0, 0, 0, 0});  // end marker
    types.push_back(0);
    // first_out: the first link whose first node is n or larger (for a node
    // without links of its own, a link of another node or the end marker).
    first.assign(nodes.size(), {0, static_cast<uint16_t>(edges.size())});
    for (size_t n = 1; n <= nodes.size(); ++n) {
      size_t l = 0;
      while (l < edges.size() && links[l].first_node < n) ++l;
      first[n - 1].first_out = static_cast<uint16_t>(l);
    }
    // Chains of links by second node, heads in first_in; 0 ends a chain.
    for (size_t l = edges.size(); l-- > 0;) {
      first_link_record& f = first[links[l].second_node - 1];
      links[l].next_in = f.first_in == edges.size() ? 0 : f.first_in;
      f.first_in = static_cast<uint16_t>(l);
    }
    work.assign(nodes.size(), work_record{0, 0, 0, STATUS_UNREACHED, 0});
    plaats.assign(1, place_entry{});
    std::memset(plaats[0].name, ' ', sizeof plaats[0].name);

    pointer_coord = coords.data();
    pointer_ingang = places.data();
    pointer_segment = links.data();
    pointer_weg_type = types.data();
    pointer_eerste_rec = first.data();
    pointer_kortste = work.data();
    node_count = static_cast<uint16_t>(nodes.size());
    link_count = static_cast<uint16_t>(edges.size());
  }

  // Index of the stored link between a and b (the first, if parallel).
  size_t link_index(uint16_t a, uint16_t b) const {
    const uint16_t hi = std::max(a, b), lo = std::min(a, b);
    for (size_t l = 0; l + 1 < links.size(); ++l)
      if (links[l].first_node == hi && links[l].second_node == lo) return l;
    return links.size();
  }
};
