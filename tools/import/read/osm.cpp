// OpenStreetMap input through libosmium: roads by their node ids (so the
// topology is exactly the file's), place nodes, boundaries and coastlines.
//
// One pass reads nodes and ways; blocks are decoded by libosmium's thread
// pool, without metadata, and the same pool does the work on each block: a
// block's nodes become a run of (id, location) and its places; a block's
// ways are read by their tags and the nodes of those kept (roads and border
// lines, not every building) located. The main thread only takes the blocks'
// results in reading order (vertex numbers, names, ways), so the files are
// the same whatever the number of threads. The boundary relations (at the
// end of a sorted file) are read by a second reader at the same time, and
// the ways wait for them.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/thread/pool.hpp>
#include <osmium/visitor.hpp>
#include <unordered_set>

#include "import.h"
#include "projection.h"
#include "read/osm_nodes.h"
#include "read/osm_tags.h"

namespace importer {

bool is_osm_file(const std::string& path) {
  static const char* const suffixes[] = {".osm.pbf", ".pbf", ".osm",     ".osm.bz2",
                                         ".osm.gz",  ".o5m", ".osm.opl", ".opl"};
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* s : suffixes) {
    size_t n = std::strlen(s);
    if (lower.size() > n && lower.compare(lower.size() - n, n, s) == 0) return true;
  }
  return false;
}

namespace {

using namespace osm;

using buffer_ptr = std::shared_ptr<osmium::memory::Buffer>;
using item_iterator = osmium::memory::Buffer::t_iterator<osmium::OSMEntity>;

// What a file is read for.
struct reading {
  const options& opt;
  osm_role role;
  bool locations;  // node locations, for roads and border lines
  bool places;     // place nodes
  bool borders;    // coastlines and boundaries
};

// A buffer's items of one type, in order: nodes read in the pool into their
// run and places, ways left for a way batch (with a hold on their buffer).
struct segment {
  buffer_ptr buffer;
  item_iterator begin, end;
  osmium::item_type type;
  node_run nodes;
  bool sorted = true;
  std::vector<place> places;
};
// The segments of a few buffers that follow each other in the file.
struct block {
  std::vector<segment> segments;
};
// libosmium hands the data over in buffers of some 64 KB (about 1 300
// nodes of a PBF file): a pool task for each would cost about as much in
// the pool's queue as the work itself, so a task takes this many.
constexpr size_t buffers_per_block = 8;

// A node that is a place of one of the kinds listed goes into `places`.
void read_place(const reading& how, const osmium::Node& n, std::vector<place>& places) {
  if (n.tags().empty()) return;
  const auto tags = pick_tags(n.tags(), node_keys);
  const char* p = tags[node_key::place];
  const char* name = tags[node_key::name];
  if (!p || !name || !*name || !n.location().valid()) return;
  if (!how.opt.cut.inside(n.location().lon(), n.location().lat())) return;
  const auto& kinds = how.opt.place_kinds;
  if (std::find(kinds.begin(), kinds.end(), p) == kinds.end()) return;
  place pl;
  pl.name = name;
  pl.kind = p;
  pl.population = parse_population(tags[node_key::population]);
  // A shorter form for labels: short_name, else the English name where shorter.
  const char* short_name = tags[node_key::short_name];
  const char* english = tags[node_key::name_en];
  if (short_name && *short_name)
    pl.short_name = short_name;
  else if (english && *english && std::strlen(english) < pl.name.size())
    pl.short_name = english;
  pl.lon = n.location().lon();
  pl.lat = n.location().lat();
  places.push_back(std::move(pl));
}

// One buffer's segments, its nodes read, after `segments`. The buffer is
// kept only by segments of ways, which are left to read.
void cut_into_segments(const reading& how, buffer_ptr buffer, std::vector<segment>& segments) {
  auto end = buffer->end<osmium::OSMEntity>();
  for (auto it = buffer->begin<osmium::OSMEntity>(); it != end;) {
    segment s;
    s.begin = it;
    s.type = it->type();
    size_t items = 0;
    for (; it != end && it->type() == s.type; ++it) ++items;
    s.end = it;
    if (s.type == osmium::item_type::node) {
      // The run is made to measure; the locations keep it packed (osm_nodes.h).
      if (how.locations) s.nodes.reserve(items);
      osmium::object_id_type last = std::numeric_limits<osmium::object_id_type>::min();
      for (auto n_it = s.begin; n_it != s.end; ++n_it) {
        const auto& n = static_cast<const osmium::Node&>(*n_it);
        if (how.locations) {
          if (n.id() < last) s.sorted = false;
          last = n.id();
          s.nodes.push_back({n.id(), n.location()});
        }
        if (how.places) read_place(how, n, s.places);
      }
    } else if (s.type == osmium::item_type::way) {
      s.buffer = buffer;
    }
    segments.push_back(std::move(s));
  }
}

// In the pool: a block's buffers cut into segments.
block read_block(const reading& how, std::vector<buffer_ptr> buffers) {
  block b;
  for (buffer_ptr& buffer : buffers) cut_into_segments(how, std::move(buffer), b.segments);
  return b;
}

// A way that is kept: a road (kind > 0), a border, or both.
struct kept_way {
  bool border;
  std::vector<line> lines;  // of a border: its parts between nodes missing from the file
  uint8_t kind;
  int8_t direction;
  std::string name, ref;
  size_t first_node, nodes;  // of a road: its nodes in the batch's `nodes`
  float duration_min = 0;    // of a ferry
};
// The ways of segments that follow each other, as read in the pool,
// without the buffers they came in.
struct way_batch {
  std::vector<kept_way> ways;
  std::vector<road_node> nodes;
  uint64_t features = 0, skipped_geometry = 0, skipped_access = 0;
};

// A border way's lines: its located nodes, cut where one is missing.
void add_border_lines(const osmium::Way& w, std::vector<line>& lines) {
  line l;
  for (const auto& nr : w.nodes()) {
    if (!nr.location().valid()) {
      if (l.points.size() >= 2) lines.push_back(std::move(l));
      l.points.clear();
      continue;
    }
    border_point p;
    p.lon = nr.location().lon();
    p.lat = nr.location().lat();
    l.points.push_back(p);
  }
  if (l.points.size() >= 2) lines.push_back(std::move(l));
}

// The ways of one segment read by their tags into `b`, the nodes of those
// kept located. `boundary_ways` is complete.
void read_ways(const reading& how, const node_locations& locations,
               const std::unordered_set<int64_t>& boundary_ways, item_iterator begin, item_iterator end,
               way_batch& b) {
  for (auto it = begin; it != end; ++it) {
    auto& w = static_cast<osmium::Way&>(*it);
    const way_tags tags = pick_tags(w.tags(), way_keys);
    ++b.features;
    kept_way k{false, {}, 0, 0, {}, {}, b.nodes.size(), 0};
    // A border file is read whole: its every line, closed way and ring of a
    // multipolygon (rings are made of its ways), tagged or not, as the
    // outlines editors ship are. Of a roads file only its coastlines and
    // administrative boundaries are border.
    if (how.role == osm_role::border)
      k.border = true;
    else if (how.borders)
      k.border = is(tags[way_key::natural], "coastline") || boundary_ways.count(w.id()) ||
                 (is(tags[way_key::boundary], "administrative") &&
                  admin_level_within(tags[way_key::admin_level], how.opt.admin_level));
    if (how.role == osm_role::roads) {
      int kind = 0;
      if (const char* h = tags[way_key::highway]) kind = kind_from_highway(h);
      if (!kind && is(tags[way_key::route], "ferry")) kind = kind_ferry;
      if (!kind || !how.opt.kept[kind]) {
        kind = 0;
      } else if (kind != kind_ferry && is(tags[way_key::area], "yes")) {
        ++b.skipped_geometry;
        kind = 0;
      } else if (closed_to_cars(tags)) {
        ++b.skipped_access;
        kind = 0;
      }
      if (kind) {
        k.kind = static_cast<uint8_t>(kind);
        k.direction = static_cast<int8_t>(oneway_of(tags, kind));
        if (const char* name = tags[way_key::name]) k.name = name;
        k.ref = first_ref(tags[way_key::ref]);
        if (kind == kind_ferry) k.duration_min = duration_minutes(tags[way_key::duration]);
      }
    }
    if (!k.border && !k.kind) continue;
    locations.locate(w, k.kind ? &b.nodes : nullptr);
    k.nodes = b.nodes.size() - k.first_node;
    // Nodes outside the area cut the road there, as nodes missing do.
    if (k.kind && how.opt.cut.given)
      for (size_t i = k.first_node; i < b.nodes.size(); ++i) {
        road_node& n = b.nodes[i];
        if (n.location.valid() && !how.opt.cut.inside(n.location.lon(), n.location.lat()))
          n.location = osmium::Location{}, n.place = {node_place::outside, 0};
      }
    if (k.border) add_border_lines(w, k.lines);
    b.ways.push_back(std::move(k));
  }
}

// In the pool: the ways of segments that follow each other; each buffer is
// let go once its ways are read.
way_batch read_ways(const reading& how, const node_locations& locations,
                    const std::unordered_set<int64_t>& boundary_ways, std::vector<segment> segments) {
  way_batch b;
  for (segment& s : segments) {
    read_ways(how, locations, boundary_ways, s.begin, s.end, b);
    s.buffer.reset();
  }
  return b;
}

// On the main thread, in reading order: the places, border lines and roads
// of the blocks into the data.
class collector {
 public:
  collector(const reading& how, source_data& d, source_count& count, node_locations& locations)
      : how_(how), d_(d), count_(count), locations_(locations) {}

  void add_places(std::vector<place>& places) {
    if (how_.role == osm_role::places) count_.items += places.size();
    for (place& pl : places) d_.places.push_back(std::move(pl));
  }

  void add_ways(way_batch& b) {
    if (!ways_seen_) make_room_for_vertices();
    ways_seen_ = true;
    d_.stats.features += b.features;
    d_.stats.skipped_geometry += b.skipped_geometry;
    d_.stats.skipped_access += b.skipped_access;
    for (kept_way& k : b.ways) {
      if (k.border) {
        for (line& l : k.lines) d_.border.push_back(std::move(l));
        if (how_.role == osm_role::border) ++count_.items;
      }
      if (k.kind) add_road(k, b.nodes.data() + k.first_node);
    }
  }

 private:
  // Before the first ways. A file sorted by type (as extracts are) has all
  // its nodes before its ways, and the roads' vertices are some of those
  // nodes: room for that many, up to a limit, spares the vertex list its
  // regrowth, each a copy onto fresh pages, on this thread that every block
  // waits for. Only address space is taken; pages are used as vertices come.
  // Only roads have vertices.
  void make_room_for_vertices() {
    if (how_.role != osm_role::roads) return;
    constexpr size_t most = size_t{1} << 22;
    d_.locations.reserve(d_.locations.size() + std::min(locations_.count(), most));
  }

  void add_road(const kept_way& k, const road_node* nodes) {
    importer::way base;
    base.kind = k.kind;
    base.direction = k.direction;
    base.name = d_.intern(k.name);
    base.ref = d_.intern(k.ref);
    base.duration_min = k.duration_min;
    // Nodes missing from the file (an extract cut through the way) split it.
    cur_.clear();
    uint64_t ways_before = d_.stats.ways;
    bool missing = false;
    for (const road_node* n = nodes; n != nodes + k.nodes; ++n) {
      if (!n->location.valid()) {
        ++(n->place.run == node_place::outside ? d_.stats.outside : d_.stats.missing_vertices);
        missing = true;  // (no zero-length line, whatever is left)
        finish_way(base);
        continue;
      }
      uint32_t v = vertex_of(*n);
      if (cur_.empty() || cur_.back() != v) cur_.push_back(v);
    }
    finish_way(base);
    if (d_.stats.ways == ways_before && !missing && k.nodes >= 2) ++d_.stats.zero_length;
  }

  void finish_way(const importer::way& base) {
    if (cur_.size() >= 2) {
      ++count_.items;
      if (base.direction != 0) ++count_.one_way;
      d_.add_way(base, cur_);
      ++d_.stats.ways;
    }
    cur_.clear();
  }

  // A node with a location (so it was found).
  uint32_t vertex_of(const road_node& n) {
    uint32_t& number = locations_.vertex(n.place);
    if (number == node_locations::no_vertex) {
      number = static_cast<uint32_t>(d_.locations.size());
      d_.locations.push_back({n.location.x(), n.location.y()});
    }
    return number;
  }

  const reading& how_;
  source_data& d_;
  source_count& count_;
  node_locations& locations_;
  bool ways_seen_ = false;
  std::vector<uint32_t> cur_;  // the vertices of the way being added
};

// The buffers as they come from the reader, a block of them at a time: each
// block read in the pool, then taken in order. A block's nodes go into the
// locations once no way batch is being read (those read the locations); a
// way batch (the ways of a block up to its next nodes) is read in the pool
// once the nodes before it are in, and the boundary relations are known.
// Whatever happens, the pool's work on these blocks ends before they go.
class block_queue {
 public:
  block_queue(const reading& how, node_locations& locations, collector& out, std::future<void>& boundaries,
              const std::unordered_set<int64_t>& boundary_ways)
      : how_(how),
        locations_(locations),
        out_(out),
        boundaries_(boundaries),
        boundary_ways_(boundary_ways),
        pool_(osmium::thread::Pool::default_instance()),
        depth_(2 * static_cast<size_t>(pool_.num_threads()) + 2) {}
  block_queue(const block_queue&) = delete;
  block_queue& operator=(const block_queue&) = delete;
  ~block_queue() {
    // (A future whose get() threw is no longer valid.)
    for (auto& f : blocks_)
      if (f.valid()) f.wait();
    for (auto& f : batches_)
      if (f.valid()) f.wait();
  }

  void push(osmium::memory::Buffer&& buffer) {
    pending_.push_back(std::make_shared<osmium::memory::Buffer>(std::move(buffer)));
    if (pending_.size() == buffers_per_block) submit_block();
  }

  void finish() {
    submit_block();
    while (!blocks_.empty()) take_block();
    while (!batches_.empty()) take_batch();
  }

 private:
  void submit_block() {
    if (pending_.empty()) return;
    blocks_.push_back(pool_.submit([&how = how_, buffers = std::move(pending_)]() mutable {
      return read_block(how, std::move(buffers));
    }));
    pending_.clear();
    while (blocks_.size() > depth_) take_block();
  }

  void take_block() {
    block b = blocks_.front().get();
    blocks_.pop_front();
    std::vector<segment> ways;
    for (segment& s : b.segments) {
      if (s.type == osmium::item_type::node) {
        submit_batch(ways);
        while (!batches_.empty()) take_batch();
        locations_.add(std::move(s.nodes), s.sorted);
        out_.add_places(s.places);
      } else if (s.type == osmium::item_type::way) {
        if (boundaries_.valid()) boundaries_.get();
        locations_.sort();
        ways.push_back(std::move(s));
      }
    }
    submit_batch(ways);
  }

  // The segments' hold on their buffers goes with them into the pool.
  void submit_batch(std::vector<segment>& ways) {
    if (ways.empty()) return;
    batches_.push_back(pool_.submit([this, segments = std::move(ways)]() mutable {
      return read_ways(how_, locations_, boundary_ways_, std::move(segments));
    }));
    ways.clear();
    while (batches_.size() > depth_) take_batch();
  }

  void take_batch() {
    way_batch b = batches_.front().get();
    batches_.pop_front();
    out_.add_ways(b);
  }

  const reading& how_;
  node_locations& locations_;
  collector& out_;
  std::future<void>& boundaries_;
  const std::unordered_set<int64_t>& boundary_ways_;
  osmium::thread::Pool& pool_;
  const size_t depth_;               // blocks and batches in the pool at most
  std::vector<buffer_ptr> pending_;  // buffers not yet in a block
  std::deque<std::future<block>> blocks_;
  std::deque<std::future<way_batch>> batches_;
};

// The file as libosmium reads it. Its reader fills a buffer of 1 MiB for
// every read, however small the file: a file smaller than that is read into
// `contents` first and handed over whole (the fuzz target's thousands of
// small imports a second spent most of their time clearing those buffers).
osmium::io::File osm_file(const std::string& path, std::string& contents) {
  osmium::io::File named{path};
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size >= osmium::io::Decompressor::input_buffer_size) return named;
  std::ifstream in(path, std::ios::binary);
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return named;
  osmium::io::File whole{contents.data(), contents.size()};
  whole.set_format(named.format());
  whole.set_compression(named.compression());
  whole.set_has_multiple_object_versions(named.has_multiple_object_versions());
  return whole;
}

}  // namespace

void read_osm(const options& opt, const std::string& path, osm_role role, source_data& d,
              source_count& count) {
  try {
    std::string contents;
    const osmium::io::File file = osm_file(path, contents);
    const reading how{opt, role, role != osm_role::places,
                      role == osm_role::places || (role == osm_role::roads && opt.osm_places),
                      role == osm_role::border || (role == osm_role::roads && opt.osm_borders)};
    std::unordered_set<int64_t> boundary_ways;
    std::future<void> boundaries;
    // A small XML file held in memory is read for relations only if it has any.
    const bool no_relations = file.buffer() && file.format() == osmium::io::file_format::xml &&
                              file.compression() == osmium::io::file_compression::none &&
                              contents.find("<relation") == std::string::npos;
    // Only a roads file's borders are chosen by the relations they are in.
    if (how.borders && role == osm_role::roads && !no_relations)
      boundaries = std::async(std::launch::async, [&file, &boundary_ways, level = opt.admin_level] {
        osmium::io::Reader reader{file, osmium::osm_entity_bits::relation, osmium::io::read_meta::no};
        boundary_handler handler(level, boundary_ways);
        while (osmium::memory::Buffer buffer = reader.read()) osmium::apply(buffer, handler);
        reader.close();
      });
    // Whatever happens here, the relations' reader has ended before its data goes.
    struct wait_for {
      std::future<void>& f;
      ~wait_for() {
        if (f.valid()) f.wait();
      }
    } wait{boundaries};
    // A places file is read for its nodes alone.
    const auto entities = role == osm_role::places
                              ? osmium::osm_entity_bits::node
                              : osmium::osm_entity_bits::node | osmium::osm_entity_bits::way;
    osmium::io::Reader reader{file, entities, osmium::io::read_meta::no};
    // The readers' threads run now: PROJ may load beside them (no thread
    // can start while the dynamic loader works).
    start_loading_projection(opt);
    progress_bar bar(opt, "reading", reader.file_size());
    node_locations locations;
    collector out(how, d, count, locations);
    block_queue blocks(how, locations, out, boundaries, boundary_ways);
    while (osmium::memory::Buffer buffer = reader.read()) {
      blocks.push(std::move(buffer));
      bar.update(reader.offset());
    }
    blocks.finish();
    reader.close();
    if (boundaries.valid()) boundaries.get();  // a file without ways
  } catch (const tool_error&) {
    throw;
  } catch (const std::exception& e) {
    tool_fail(path + ": cannot be read as OpenStreetMap data: " + e.what());
  }
  d.osm_input = true;
  const std::string osm_attribution = "\xC2\xA9 OpenStreetMap contributors, ODbL 1.0";
  if (std::find(d.attribution.begin(), d.attribution.end(), osm_attribution) == d.attribution.end())
    d.attribution.push_back(osm_attribution);
}

}  // namespace importer
