// build_network: the phases from the data read to the network, in order,
// and the numbering of nodes and links between them.
#include "build/build.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace importer {

uint32_t source_data::intern(const std::string& s) {
  if (s.empty()) return 0;
  auto [it, inserted] = string_index.try_emplace(s, static_cast<uint32_t>(strings.size()));
  if (inserted) strings.push_back(s);
  return it->second;
}

std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
  return s;
}

namespace {

// The extent of what was kept (pieces may have been dropped) decides the
// first view, which places and border fill.
void frame_what_was_kept(const options& opt, const grid_graph& g, grid_extent& f) {
  int x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
  for (size_t i = 0; i < g.node_x.size(); ++i) {
    x0 = std::min(x0, g.node_x[i]), x1 = std::max(x1, g.node_x[i]);
    y0 = std::min(y0, g.node_y[i]), y1 = std::max(y1, g.node_y[i]);
  }
  f.min_x = cell_centre(x0, f.off_x), f.max_x = cell_centre(x1, f.off_x);
  f.min_y = cell_centre(y0, f.off_y), f.max_y = cell_centre(y1, f.off_y);
  set_clip(opt, f);
  clip_to_grid(f);
}

// Parameter line 8: the shown coordinates (coordinate x factor) of every
// node fit 5 digits: metres while they can, else tens, else hundreds.
int coordinate_factor_for(const network& net) {
  int largest = 0;
  for (const nodes_file_record& n : net.nodes)
    largest = std::max({largest, static_cast<int>(n.x), static_cast<int>(n.y)});
  if (largest * 100 <= 99999) return 100;
  if (largest * 10 <= 99999) return 10;
  return 1;
}

// The source geometry and the road of every link in LINKS order, the line
// from its first node to its second; blocks of links on the worker threads.
void link_geometry(const source_data& d, const fitted_graph& fit, const std::vector<numbered_link>& links,
                   const std::vector<uint32_t>& number, network& net) {
  net.link_geometry.assign(links.size(), {});
  net.link_roads.assign(links.size(), {});
  constexpr size_t block = 1024;
  run_in_blocks(links.size(), block, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const raw_link& r = fit.g.links[links[i].source];
      std::vector<point_m>& line = net.link_geometry[i];
      line = link_points(d, fit.chains, r);
      // A merged junction's links run on to its place.
      if (fit.g.node_merged[r.a]) line.insert(line.begin(), fit.g.node_m[r.a]);
      if (fit.g.node_merged[r.b]) line.push_back(fit.g.node_m[r.b]);
      if (number[r.a] != links[i].link.first_node) std::reverse(line.begin(), line.end());
      network::road& road = net.link_roads[i];
      if (r.name) road.name = d.strings[r.name];  // string 0 is "none"
      if (r.ref) road.ref = d.strings[r.ref];
      road.kind = kind_of(r.kind).name;
    }
  });
}

// Nodes numbered in ascending x (then y, then the order they were made);
// links with the larger node first, the direction class turned to match,
// sorted as the LINKS file needs them.
std::vector<numbered_link> number_network(const grid_graph& g, double unit_m, network& net,
                                          std::vector<uint32_t>& number) {
  const uint32_t n = static_cast<uint32_t>(g.node_vertex.size());
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (g.node_x[a] != g.node_x[b]) return g.node_x[a] < g.node_x[b];
    if (g.node_y[a] != g.node_y[b]) return g.node_y[a] < g.node_y[b];
    return a < b;
  });
  number.assign(n, 0);
  for (uint32_t i = 0; i < n; ++i) number[order[i]] = i + 1;
  net.nodes.resize(n);
  net.node_position_m.resize(n);
  for (uint32_t i = 0; i < n; ++i) net.node_position_m[i] = g.node_m[order[i]];
  for (uint32_t i = 0; i < n; ++i) {
    net.nodes[i].x = static_cast<uint16_t>(g.node_x[order[i]]);
    net.nodes[i].y = static_cast<uint16_t>(g.node_y[order[i]]);
  }

  // Links: larger node first, the direction class turned to match.
  std::vector<stored_link> stored;
  stored.reserve(g.links.size());
  const std::vector<long> units = link_units(g, unit_m);
  for (uint32_t i = 0; i < g.links.size(); ++i) {
    const raw_link& r = g.links[i];
    // direction is relative to a -> b: +1 from a to b only, -1 back only.
    const link_direction direction = r.direction > 0 ? one_way : r.direction < 0 ? one_way_back : two_way;
    stored.push_back(store_link(static_cast<uint16_t>(number[r.a]), static_cast<uint16_t>(number[r.b]),
                                static_cast<uint16_t>(std::min<long>(65530, units[i] * 10)), r.kind,
                                direction));
    ++net.links_per_kind[r.kind];
    net.km_per_kind[r.kind] += r.metres / 1000;
  }
  std::vector<numbered_link> links;
  links.reserve(stored.size());
  for (size_t i : links_in_file_order(stored)) links.push_back({stored[i], static_cast<uint32_t>(i)});
  for (const numbered_link& x : links) net.links.push_back(x.link);
  return links;
}

}  // namespace

network build_network(const options& opt, source_data& d, const projection& proj) {
  (void)proj;
  network net;
  for (int k = 1; k <= kind_count; ++k) net.speed[k] = opt.speed[k];
  join_ferries(d, net);
  measure_ways(d);
  mean_speeds(opt, d, net);
  fitted_graph fit = fit_graph(opt, d, net);
  net.tolerance = fit.tolerance;
  net.distance_factor = fit.distance_factor;
  net.offset_x = fit.f.off_x, net.offset_y = fit.f.off_y;
  net.self_loops = fit.g.self_loops;
  net.small_components = fit.g.small_components;
  net.cut_off = fit.g.cut_off;
  net.strong_nodes = fit.g.strong_nodes;
  net.nodes_before_strong = fit.g.nodes_before_strong;
  if (fit.tolerance > opt.tolerance) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "raised the tolerance from %.0f m to %.0f m to fit", opt.tolerance,
                  fit.tolerance);
    net.notes.push_back(buf);
  }
  if (fit.selected) {
    if (!fit.whole.empty()) net.notes.push_back("kept whole " + join(fit.whole, ", "));
    for (const std::string& p : fit.partial) net.notes.push_back("kept in part " + p);
  }
  if (!fit.dropped.empty()) net.notes.push_back("dropped " + join(fit.dropped, ", ") + " to fit");
  if (fit.selected) {
    const std::string cut = strong_part_note(fit.g);
    if (!cut.empty()) net.notes.push_back(cut);
  }
  if (!fit.too_dense.empty())
    net.notes.push_back("too dense for 100 m cells: dropped " + join(fit.too_dense, ", "));

  list_ferries(d, fit, net);
  frame_what_was_kept(opt, fit.g, fit.f);
  const double unit_m = fit.distance_factor * 10.0;
  const size_t before_split = fit.g.node_vertex.size();
  split_long_links(d, fit.chains, fit.f, fit.g, unit_m, net);
  if (fit.selected) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "budget used: %zu of %d nodes (%.0f %%), %zu of %d links (%.0f %%)",
                  fit.g.node_vertex.size(), opt.max_nodes, 100.0 * fit.g.node_vertex.size() / opt.max_nodes,
                  fit.g.links.size(), opt.max_links, 100.0 * fit.g.links.size() / opt.max_links);
    net.notes.push_back(buf);
  }
  place_new_nodes(fit.g, fit.f, before_split);
  position_figures(fit.g, fit.f, net);
  std::vector<uint32_t> number;
  std::vector<numbered_link> links = number_network(fit.g, unit_m, net, number);
  net.coordinate_factor = coordinate_factor_for(net);
  link_geometry(d, fit, links, number, net);
  name_nodes(d, fit.g, links, net);
  list_places(opt, d, fit.f, net);
  trace_border(d, fit.f, fit.tolerance, net);
  return net;
}

}  // namespace importer
