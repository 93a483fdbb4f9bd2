// The node locations of an OpenStreetMap file as the importer reads them,
// by id, in runs of one block each, 12 bytes a node.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <osmium/osm.hpp>
#include <vector>

namespace importer::osm {

// The locations of the nodes read so far, by id: one run of (id, location)
// per block, in reading order. Most nodes are never looked up (buildings),
// so a block's run is made in the pool and only moved here. Files are sorted
// by id as a rule: then the runs follow each other and a lookup finds the
// run, then the node in it. Nodes out of order (or one id in two runs) make
// the runs one, sorted stably before the next lookup: of two nodes of one id
// the first read is found. Lookups may run on several threads at once; runs
// are added only when none does.
//
// A node of a road has a vertex number, kept beside its entry (on the main
// thread), so that a node shared by roads is one vertex: a lookup tells the
// node's place for it.
struct node_entry {
  osmium::object_id_type id;
  osmium::Location location;
};
using node_run = std::vector<node_entry>;

// Where a node was found: its run and its index there; `run` is `none` when
// it was not.
struct node_place {
  uint32_t run, at;
  static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
  static constexpr uint32_t outside = none - 1;  // found, but outside --bbox or --polygon
};
// A node of a road, as a lookup found it.
struct road_node {
  osmium::Location location;
  node_place place;
};

// A run as it is kept: ids as 32-bit offsets from the run's base, so that
// an entry takes 12 bytes, not 16. A block whose ids span 2^32 or more is
// kept as several runs.
struct packed_entry {
  uint32_t offset;
  osmium::Location location;
};
struct packed_run {
  osmium::object_id_type base;  // the least id of the run
  std::vector<packed_entry> entries;
  osmium::object_id_type id(size_t i) const { return base + entries[i].offset; }
  size_t size() const { return entries.size(); }
};

class node_locations {
 public:
  // A run in its block's order; `sorted` when its ids do not go down.
  void add(node_run&& run, bool sorted) {
    if (run.empty()) return;
    if (!sorted || (!runs_.empty() && run.front().id <= runs_.back().id(runs_.back().size() - 1)))
      sorted_ = false;
    count_ += run.size();
    pack(run.begin(), run.end());
    node_run().swap(run);
  }

  size_t count() const { return count_; }

  // Before lookups, on one thread. Vertex numbers go with their nodes.
  void sort() {
    if (sorted_) return;
    struct numbered {
      node_entry node;
      uint32_t vertex;
    };
    const size_t n = count_;
    std::vector<numbered> all;
    all.reserve(n);
    for (size_t r = 0; r < runs_.size(); ++r)
      for (size_t i = 0; i < runs_[r].size(); ++i)
        all.push_back({{runs_[r].id(i), runs_[r].entries[i].location},
                       vertices_[r].empty() ? no_vertex : vertices_[r][i]});
    std::stable_sort(all.begin(), all.end(),
                     [](const numbered& a, const numbered& b) { return a.node.id < b.node.id; });
    runs_.clear();
    vertices_.clear();
    firsts_.clear();
    {
      node_run nodes(n);
      for (size_t i = 0; i < n; ++i) nodes[i] = all[i].node;
      pack(nodes.begin(), nodes.end());
    }
    size_t i = 0;
    for (size_t r = 0; r < runs_.size(); ++r) {
      std::vector<uint32_t>& v = vertices_[r];
      v.resize(runs_[r].size());
      for (uint32_t& x : v) x = all[i++].vertex;
    }
    sorted_ = true;
  }

  // The vertex number of a node found by a lookup since the last sort, or
  // `no_vertex`. On the main thread.
  static constexpr uint32_t no_vertex = std::numeric_limits<uint32_t>::max();
  uint32_t& vertex(node_place p) {
    std::vector<uint32_t>& v = vertices_[p.run];
    if (v.empty()) v.assign(runs_[p.run].size(), no_vertex);
    return v[p.at];
  }

  // Every node of `w` gets its location, or an invalid one when the node
  // was not read (an extract cut through the way); `road`, if given, gets
  // each node's location and place. The nodes of a way are mostly next to
  // each other in the file: each lookup first tries the previous one's place
  // and the next.
  void locate(osmium::Way& w, std::vector<road_node>* road) const {
    size_t run = 0, at = 0;
    bool hit = false;
    for (osmium::NodeRef& nr : w.nodes()) {
      const osmium::object_id_type id = nr.ref();
      if (!hit || runs_[run].id(at) != id) {
        if (hit && at + 1 < runs_[run].size() && runs_[run].id(at + 1) == id)
          ++at;
        else
          hit = find(id, run, at);
      }
      nr.set_location(hit ? runs_[run].entries[at].location : osmium::Location{});
      if (road)
        road->push_back(
            {nr.location(), hit ? node_place{static_cast<uint32_t>(run), static_cast<uint32_t>(at)}
                                : node_place{node_place::none, 0}});
    }
  }

 private:
  // Nodes in order into runs whose ids span less than 2^32 each.
  void pack(node_run::const_iterator begin, node_run::const_iterator end) {
    constexpr osmium::object_id_type span = osmium::object_id_type{1} << 32;
    while (begin != end) {
      osmium::object_id_type low = begin->id, high = begin->id;
      auto stop = begin;
      for (; stop != end; ++stop) {
        const osmium::object_id_type l = std::min(low, stop->id), h = std::max(high, stop->id);
        if (h - l >= span) break;
        low = l, high = h;
      }
      packed_run r{low, {}};
      r.entries.reserve(static_cast<size_t>(stop - begin));
      for (auto it = begin; it != stop; ++it)
        r.entries.push_back({static_cast<uint32_t>(it->id - low), it->location});
      firsts_.push_back(low);
      runs_.push_back(std::move(r));
      vertices_.emplace_back();
      begin = stop;
    }
  }

  bool find(osmium::object_id_type id, size_t& run, size_t& at) const {
    auto r = std::upper_bound(firsts_.begin(), firsts_.end(), id);
    if (r == firsts_.begin()) return false;
    run = static_cast<size_t>(r - firsts_.begin()) - 1;
    const packed_run& nodes = runs_[run];
    if (id - nodes.base >= (osmium::object_id_type{1} << 32)) return false;
    const uint32_t offset = static_cast<uint32_t>(id - nodes.base);
    auto it = std::lower_bound(nodes.entries.begin(), nodes.entries.end(), offset,
                               [](const packed_entry& e, uint32_t o) { return e.offset < o; });
    if (it == nodes.entries.end() || it->offset != offset) return false;
    at = static_cast<size_t>(it - nodes.entries.begin());
    return true;
  }

  std::vector<packed_run> runs_;
  std::vector<osmium::object_id_type> firsts_;   // each run's least id
  std::vector<std::vector<uint32_t>> vertices_;  // each run's vertex numbers, made when one is needed
  size_t count_ = 0;                             // nodes in all runs
  bool sorted_ = true;
};

}  // namespace importer::osm
