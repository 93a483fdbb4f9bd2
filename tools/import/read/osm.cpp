// OpenStreetMap input through libosmium: roads by their node ids (so the
// topology is exactly the file's), place nodes, boundaries and coastlines.
//
// The file is read twice, its blocks decoded by libosmium's thread pool
// without metadata, and the same pool does the work on each block: first
// the ways, read by their tags, and the node ids of those kept (roads and
// border lines, not every building); then the nodes, of which only those
// ids are kept, with the places. The node locations of the whole file are
// never held. The main thread only takes the blocks' results in reading
// order (names, ways, vertex numbers), so the files are the same whatever
// the number of threads. The boundary relations (at the end of a sorted
// file) are read by another reader at the same time, and the ways wait for
// them.
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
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

// What a file is read for.
struct reading {
  const options& opt;
  osm_role role;
  bool locations;  // node locations, for roads and border lines
  bool places;     // place nodes
  bool borders;    // coastlines and boundaries
};

// libosmium hands the data over in buffers of some 64 KB (about 1 300
// nodes of a PBF file): a pool task for each would cost about as much in
// the pool's queue as the work itself, so a task takes this many.
constexpr size_t buffers_per_block = 8;

// The buffers of a reader, a block of them at a time: each block read by
// `read` in libosmium's pool, the results handed to `take` on this thread
// in reading order, so that the data is the same whatever the number of
// threads. Whatever happens, the pool's work ends before its data goes.
template <class Result>
class block_reader {
 public:
  using read_function = std::function<Result(std::vector<buffer_ptr>&)>;
  using take_function = std::function<void(Result&)>;
  block_reader(read_function read, take_function take)
      : read_(std::move(read)),
        take_(std::move(take)),
        pool_(osmium::thread::Pool::default_instance()),
        depth_(2 * static_cast<size_t>(pool_.num_threads()) + 2) {}
  block_reader(const block_reader&) = delete;
  block_reader& operator=(const block_reader&) = delete;
  ~block_reader() {
    // (A future whose get() threw is no longer valid.)
    for (auto& f : blocks_)
      if (f.valid()) f.wait();
  }

  void push(osmium::memory::Buffer&& buffer) {
    pending_.push_back(std::make_shared<osmium::memory::Buffer>(std::move(buffer)));
    if (pending_.size() == buffers_per_block) submit();
  }

  void finish() {
    submit();
    while (!blocks_.empty()) take();
  }

 private:
  void submit() {
    if (pending_.empty()) return;
    blocks_.push_back(
        pool_.submit([this, buffers = std::move(pending_)]() mutable { return read_(buffers); }));
    pending_.clear();
    while (blocks_.size() > depth_) take();
  }

  void take() {
    Result r = blocks_.front().get();
    blocks_.pop_front();
    take_(r);
  }

  read_function read_;
  take_function take_;
  osmium::thread::Pool& pool_;
  const size_t depth_;               // blocks in the pool at most
  std::vector<buffer_ptr> pending_;  // buffers not yet in a block
  std::deque<std::future<Result>> blocks_;
};

// Reads every buffer of `reader` through `blocks`; the bar counts from `done`.
template <class Result>
void read_all(osmium::io::Reader& reader, block_reader<Result>& blocks, progress_bar& bar, uint64_t done) {
  while (osmium::memory::Buffer buffer = reader.read()) {
    blocks.push(std::move(buffer));
    bar.update(done + reader.offset());
  }
  blocks.finish();
  reader.close();
}

// ---------------------------------------------------------------- the ways
// The file is read twice: its ways first, for the nodes that roads and
// border lines use, then its nodes, of which only those are kept (and the
// places). The locations of every node of the file (buildings and all)
// are never held.

// A way that is kept: a road (kind > 0), a border, or both.
struct kept_way {
  bool border;
  uint8_t kind;
  int8_t direction;
  std::string name, ref;
  float duration_min = 0;  // of a ferry
  uint32_t nodes = 0;      // its node ids in the batch's `ids`
};
// The ways of a block, as read in the pool.
struct way_batch {
  std::vector<kept_way> ways;
  std::vector<osmium::object_id_type> ids;
  uint64_t features = 0, skipped_geometry = 0, skipped_access = 0;
};

// The ways of a block read by their tags; `boundary_ways` is complete.
way_batch read_ways(const reading& how, const std::unordered_set<int64_t>& boundary_ways,
                    std::vector<buffer_ptr>& buffers) {
  way_batch b;
  for (buffer_ptr& buffer : buffers) {
    for (const osmium::Way& w : buffer->select<osmium::Way>()) {
      const way_tags tags = pick_tags(w.tags(), way_keys);
      ++b.features;
      kept_way k{false, 0, 0, {}, {}};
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
      for (const osmium::NodeRef& nr : w.nodes()) b.ids.push_back(nr.ref());
      k.nodes = static_cast<uint32_t>(w.nodes().size());
      b.ways.push_back(std::move(k));
    }
    buffer.reset();  // its ways are read: it goes at once
  }
  b.ids.shrink_to_fit();
  return b;
}

// A way kept, on the main thread: its node ids (then their places in the
// nodes needed) are ways_read::nodes from `first`, `count` of them.
struct way_read {
  uint64_t first;
  uint32_t count;
  uint32_t name, ref;
  float duration_min;
  uint8_t kind;
  int8_t direction;
  bool border;
};
struct ways_read {
  std::vector<way_read> ways;
  // The node ids of every way, in order, in the blocks' arrays as the pool
  // made them: none copied, no one array grown and grown again.
  std::vector<std::vector<osmium::object_id_type>> ids;
  uint64_t id_count = 0;
};

// The distinct node ids of the ways, in order: sorted in parts on the
// pool's threads, then merged.
std::vector<osmium::object_id_type> sorted_distinct(const ways_read& w) {
  std::vector<osmium::object_id_type> v;
  v.reserve(w.id_count);
  for (const auto& ids : w.ids) v.insert(v.end(), ids.begin(), ids.end());
  osmium::thread::Pool& pool = osmium::thread::Pool::default_instance();
  const size_t parts = std::clamp<size_t>(v.size() / 65536, 1, static_cast<size_t>(pool.num_threads()));
  std::vector<size_t> bounds(parts + 1);
  for (size_t i = 0; i <= parts; ++i) bounds[i] = v.size() * i / parts;
  {
    std::vector<std::future<void>> sorted;
    for (size_t i = 0; i < parts; ++i)
      sorted.push_back(pool.submit([&v, b = bounds[i], e = bounds[i + 1]] {
        std::sort(v.begin() + static_cast<ptrdiff_t>(b), v.begin() + static_cast<ptrdiff_t>(e));
      }));
    for (auto& f : sorted) f.get();
  }
  // Neighbouring parts merged in rounds, each round's merges side by side.
  for (size_t step = 1; step < parts; step *= 2) {
    std::vector<std::future<void>> merged;
    for (size_t i = 0; i + step < parts; i += 2 * step)
      merged.push_back(
          pool.submit([&v, b = bounds[i], m = bounds[i + step], e = bounds[std::min(parts, i + 2 * step)]] {
            std::inplace_merge(v.begin() + static_cast<ptrdiff_t>(b), v.begin() + static_cast<ptrdiff_t>(m),
                               v.begin() + static_cast<ptrdiff_t>(e));
          }));
    for (auto& f : merged) f.get();
  }
  v.erase(std::unique(v.begin(), v.end()), v.end());
  v.shrink_to_fit();
  return v;
}

// Each node id of the ways replaced by its place among `needed`, on the
// pool's threads.
std::vector<uint32_t> places_among(const ways_read& w, const std::vector<osmium::object_id_type>& needed) {
  std::vector<uint32_t> at(w.id_count);
  osmium::thread::Pool& pool = osmium::thread::Pool::default_instance();
  std::vector<std::future<void>> done;
  uint64_t first = 0;
  for (const auto& ids : w.ids) {
    done.push_back(pool.submit([&at, &needed, &ids, first] {
      for (size_t i = 0; i < ids.size(); ++i)
        at[first + i] =
            static_cast<uint32_t>(std::lower_bound(needed.begin(), needed.end(), ids[i]) - needed.begin());
    }));
    first += ids.size();
  }
  for (auto& f : done) f.get();
  return at;
}

// ---------------------------------------------------------------- the nodes
// A node needed, as a block found it: its place among the nodes needed.
struct node_hit {
  uint32_t at;
  osmium::Location location;
};
struct node_batch {
  std::vector<node_hit> hits;
  std::vector<place> places;
};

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

// The nodes of a block: those needed (found by their ids, which mostly
// rise: each search starts where the one before ended) and the places.
node_batch read_nodes(const reading& how, const std::vector<osmium::object_id_type>& needed,
                      std::vector<buffer_ptr>& buffers) {
  node_batch b;
  auto from = needed.begin();
  osmium::object_id_type last = std::numeric_limits<osmium::object_id_type>::min();
  for (buffer_ptr& buffer : buffers) {
    for (const osmium::Node& n : buffer->select<osmium::Node>()) {
      if (how.places) read_place(how, n, b.places);
      if (needed.empty()) continue;
      const osmium::object_id_type id = n.id();
      if (id < last) from = needed.begin();
      last = id;
      // A galloping search from the last place found.
      size_t step = 1;
      auto hi = from;
      while (hi != needed.end() && *hi < id) {
        from = hi;
        hi = static_cast<size_t>(needed.end() - hi) > step ? hi + static_cast<ptrdiff_t>(step) : needed.end();
        step *= 2;
      }
      from = std::lower_bound(from, hi, id);
      if (from != needed.end() && *from == id)
        b.hits.push_back({static_cast<uint32_t>(from - needed.begin()), n.location()});
    }
    buffer.reset();
  }
  return b;
}

// ---------------------------------------------------------------- the data
// What the nodes needed were found to be.
enum node_state : uint8_t { not_read = 0, read_inside, read_outside };

// The ways and border lines of a file into the data, in reading order,
// once its nodes are read: a road's vertices are its nodes that were read
// and lie inside the area, numbered as first met, a road cut where one is
// not (an extract cut through the way, or --bbox); border lines are cut
// only where a node is missing.
class way_builder {
 public:
  way_builder(const reading& how, source_data& d, source_count& count) : how_(how), d_(d), count_(count) {}

  void add(const ways_read& w, const std::vector<uint32_t>& at, const std::vector<osmium::Location>& where,
           const std::vector<uint8_t>& state) {
    at_ = &at, where_ = &where, state_ = &state;
    vertex_.assign(where.size(), no_vertex);
    uint64_t refs = 0, found = 0;
    for (const way_read& r : w.ways)
      if (r.kind) refs += r.count;
    for (uint8_t s : state) found += s == read_inside;
    d_.locations.reserve(d_.locations.size() + found);
    d_.way_vertices.reserve(d_.way_vertices.size() + refs);
    for (const way_read& r : w.ways) {
      if (r.border) add_border_lines(r);
      if (r.kind) add_road(r);
    }
    std::vector<uint32_t>().swap(vertex_);
  }

 private:
  static constexpr uint32_t no_vertex = std::numeric_limits<uint32_t>::max();

  void add_border_lines(const way_read& r) {
    line l;
    for (uint64_t i = r.first; i < r.first + r.count; ++i) {
      const uint32_t n = (*at_)[i];
      const osmium::Location loc = (*state_)[n] != not_read ? (*where_)[n] : osmium::Location{};
      if (!loc.valid()) {
        if (l.points.size() >= 2) d_.border.push_back(std::move(l));
        l.points.clear();
        continue;
      }
      border_point p;
      p.lon = loc.lon();
      p.lat = loc.lat();
      l.points.push_back(p);
    }
    if (l.points.size() >= 2) d_.border.push_back(std::move(l));
    if (how_.role == osm_role::border) ++count_.items;
  }

  void add_road(const way_read& r) {
    importer::way base;
    base.kind = r.kind;
    base.direction = r.direction;
    base.name = r.name;
    base.ref = r.ref;
    base.duration_min = r.duration_min;
    cur_.clear();
    const uint64_t ways_before = d_.stats.ways;
    bool missing = false;
    for (uint64_t i = r.first; i < r.first + r.count; ++i) {
      const uint32_t n = (*at_)[i];
      const uint8_t state = (*state_)[n];
      if (state != read_inside || !(*where_)[n].valid()) {
        ++(state == read_outside ? d_.stats.outside : d_.stats.missing_vertices);
        missing = true;  // (no zero-length line, whatever is left)
        finish_way(base);
        continue;
      }
      uint32_t& v = vertex_[n];
      if (v == no_vertex) {
        v = static_cast<uint32_t>(d_.locations.size());
        d_.locations.push_back({(*where_)[n].x(), (*where_)[n].y()});
      }
      if (cur_.empty() || cur_.back() != v) cur_.push_back(v);
    }
    finish_way(base);
    if (d_.stats.ways == ways_before && !missing && r.count >= 2) ++d_.stats.zero_length;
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

  const reading& how_;
  source_data& d_;
  source_count& count_;
  const std::vector<uint32_t>* at_ = nullptr;
  const std::vector<osmium::Location>* where_ = nullptr;
  const std::vector<uint8_t>* state_ = nullptr;
  std::vector<uint32_t> vertex_;  // the vertex of each node needed, once it has one
  std::vector<uint32_t> cur_;     // the vertices of the way being added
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
    std::error_code size_error;
    const uintmax_t size = std::filesystem::file_size(path, size_error);
    progress_bar bar(opt, "reading", size_error ? 0 : (how.locations ? 2 : 1) * size);
    bool loading = false;
    // The readers' threads run now: PROJ may load beside them (no thread
    // can start while the dynamic loader works).
    auto load_projection = [&] {
      if (!loading) start_loading_projection(opt);
      loading = true;
    };
    ways_read ways;
    std::vector<osmium::object_id_type> needed;
    std::vector<uint32_t> at;
    uint64_t done = 0;
    if (how.locations) {
      osmium::io::Reader reader{file, osmium::osm_entity_bits::way, osmium::io::read_meta::no};
      load_projection();
      // The ways are read by the relations they are in.
      if (boundaries.valid()) boundaries.get();
      block_reader<way_batch> blocks(
          [&how, &boundary_ways](std::vector<buffer_ptr>& buffers) {
            return read_ways(how, boundary_ways, buffers);
          },
          [&](way_batch& b) {
            d.stats.features += b.features;
            d.stats.skipped_geometry += b.skipped_geometry;
            d.stats.skipped_access += b.skipped_access;
            for (kept_way& k : b.ways) {
              way_read r{ways.id_count, k.nodes, 0, 0, k.duration_min, k.kind, k.direction, k.border};
              if (k.kind) r.name = d.intern(k.name), r.ref = d.intern(k.ref);
              ways.id_count += k.nodes;
              ways.ways.push_back(r);
            }
            if (!b.ids.empty()) ways.ids.push_back(std::move(b.ids));
          });
      read_all(reader, blocks, bar, 0);
      done = reader.file_size();
      // The pass's buffers were freed on the pool's threads, whose arenas
      // glibc keeps for them: back to the system before the nodes come.
      malloc_trim(0);
      needed = sorted_distinct(ways);
      at = places_among(ways, needed);
      std::vector<std::vector<osmium::object_id_type>>().swap(ways.ids);
    }
    std::vector<osmium::Location> where(needed.size());
    std::vector<uint8_t> state(needed.size(), not_read);
    {
      osmium::io::Reader reader{file, osmium::osm_entity_bits::node, osmium::io::read_meta::no};
      load_projection();
      block_reader<node_batch> blocks(
          [&how, &needed](std::vector<buffer_ptr>& buffers) { return read_nodes(how, needed, buffers); },
          [&](node_batch& b) {
            // Of two nodes of one id the first read counts.
            for (const node_hit& h : b.hits) {
              if (state[h.at] != not_read) continue;
              where[h.at] = h.location;
              const bool inside = !how.opt.cut.given || !h.location.valid() ||
                                  how.opt.cut.inside(h.location.lon(), h.location.lat());
              state[h.at] = inside ? read_inside : read_outside;
            }
            if (how.role == osm_role::places) count.items += b.places.size();
            for (place& pl : b.places) d.places.push_back(std::move(pl));
          });
      read_all(reader, blocks, bar, done);
    }
    std::vector<osmium::object_id_type>().swap(needed);
    malloc_trim(0);
    way_builder(how, d, count).add(ways, at, where, state);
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
