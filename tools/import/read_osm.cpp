// OpenStreetMap input through libosmium: roads by their node ids (so the
// topology is exactly the file's), place nodes, boundaries and coastlines.
//
// One pass reads nodes and ways; blocks are decoded by libosmium's thread
// pool, without metadata. The boundary relations (at the end of a sorted
// file) are read by a second reader at the same time, and the ways wait for
// them. Node locations are stored for every node but looked up only for the
// ways that are kept (roads and border lines), not for every building.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <unordered_map>
#include <unordered_set>

#include "import.h"
#include "projection.h"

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

bool is(const char* v, const char* what) { return v && std::strcmp(v, what) == 0; }

// The values of `keys` in one pass over a tag list: null where a key is
// missing; the first value where a key appears twice.
template <size_t N>
std::array<const char*, N> pick_tags(const osmium::TagList& tags, const std::array<const char*, N>& keys) {
  std::array<const char*, N> values{};
  for (const osmium::Tag& tag : tags) {
    const char* k = tag.key();
    for (size_t i = 0; i < N; ++i)
      if (keys[i][0] == k[0] && !values[i] && std::strcmp(keys[i], k) == 0) {
        values[i] = tag.value();
        break;
      }
  }
  return values;
}

// The keys a way is read by, and their places in pick_tags' answer.
namespace way_key {
enum : size_t {
  highway,
  route,
  area,
  oneway,
  junction,
  motorcar,
  motor_vehicle,
  access,
  name,
  ref,
  natural,
  boundary,
  admin_level,
  count
};
}
constexpr std::array<const char*, way_key::count> way_keys = {
    "highway", "route", "area", "oneway",  "junction", "motorcar",   "motor_vehicle",
    "access",  "name",  "ref",  "natural", "boundary", "admin_level"};
using way_tags = std::array<const char*, way_key::count>;

namespace node_key {
enum : size_t { place, name, population, short_name, name_en, count };
}
constexpr std::array<const char*, node_key::count> node_keys = {"place", "name", "population", "short_name",
                                                                "name:en"};

// One-way of a way: +1 along it, -1 against it, 0 both ways.
int oneway_of(const way_tags& tags, int kind) {
  const char* v = tags[way_key::oneway];
  if (v) {
    if (is(v, "yes") || is(v, "true") || is(v, "1")) return 1;
    if (is(v, "-1") || is(v, "reverse")) return -1;
    if (is(v, "no") || is(v, "false") || is(v, "0")) return 0;
    return 0;  // reversible, alternating and anything else: travelled both ways
  }
  const char* j = tags[way_key::junction];
  if (is(j, "roundabout") || is(j, "circular")) return 1;
  if (kind == kind_motorway) return 1;
  return 0;
}

bool closed_to_cars(const way_tags& tags) {
  auto no = [](const char* v) { return is(v, "no") || is(v, "private"); };
  auto yes = [](const char* v) {
    return is(v, "yes") || is(v, "designated") || is(v, "destination") || is(v, "permissive");
  };
  const char* car = tags[way_key::motorcar];
  if (!car) car = tags[way_key::motor_vehicle];
  if (car) return no(car);
  if (no(tags[way_key::access])) return !yes(tags[way_key::motorcar]) && !yes(tags[way_key::motor_vehicle]);
  return false;
}

// An administrative level from 1 to `deepest`.
bool admin_level_within(const char* l, int deepest) {
  return l && std::atoi(l) >= 1 && std::atoi(l) <= deepest;
}

int64_t parse_population(const char* v) {
  if (!v) return 0;
  int64_t n = 0;
  bool any = false;
  for (const char* p = v; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      n = n * 10 + (*p - '0');
      any = true;
      if (n > 4000000000LL) break;
    } else if (*p == ' ' || *p == ',' || *p == '.' || *p == '\'') {
      if (any && *p == '.') break;  // decimals
    } else {
      break;
    }
  }
  return n;
}

std::string first_ref(const char* v) {
  if (!v) return "";
  std::string s = v;
  size_t semi = s.find(';');
  if (semi != std::string::npos) s = s.substr(0, semi);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Relations first: the ways of administrative boundaries.
class boundary_handler : public osmium::handler::Handler {
 public:
  boundary_handler(int level, std::unordered_set<int64_t>& ways) : level_(level), ways_(ways) {}
  void relation(const osmium::Relation& r) {
    const auto tags = pick_tags<3>(r.tags(), {"boundary", "type", "admin_level"});
    if (!is(tags[0], "administrative")) return;
    if (!is(tags[1], "boundary") && !is(tags[1], "multipolygon")) return;
    if (!admin_level_within(tags[2], level_)) return;
    for (const auto& m : r.members())
      if (m.type() == osmium::item_type::way) ways_.insert(m.ref());
  }

 private:
  int level_;
  std::unordered_set<int64_t>& ways_;
};

// The locations of the nodes read so far, by id. Most nodes are never looked
// up (buildings), so adding one is only an append in reading order. Files
// are sorted by id as a rule, and so the list is; a lookup searches outwards
// from the previous one's place, as the nodes of a way are mostly near each
// other. Nodes out of order are sorted, stably, before the next lookup: of
// two nodes of one id the first read is found.
class node_locations {
 public:
  void add(osmium::object_id_type id, osmium::Location location) {
    if (!nodes_.empty() && id < nodes_.back().id) sorted_ = false;
    nodes_.push_back({id, location});
  }

  // Every node of `w` gets its location, or an invalid one when the node
  // was not read (an extract cut through the way).
  void locate(osmium::Way& w) {
    for (osmium::NodeRef& nr : w.nodes()) nr.set_location(find(nr.ref()));
  }

 private:
  struct entry {
    osmium::object_id_type id;
    osmium::Location location;
  };

  osmium::Location find(osmium::object_id_type id) {
    if (!sorted_) {
      std::stable_sort(nodes_.begin(), nodes_.end(),
                       [](const entry& a, const entry& b) { return a.id < b.id; });
      sorted_ = true;
    }
    const size_t n = nodes_.size();
    if (n == 0) return osmium::Location{};
    // Bracket the first entry of an id >= `id` in [lo, hi), doubling steps from the last hit.
    size_t at = std::min(last_, n - 1), lo = 0, hi = n;
    if (nodes_[at].id < id) {
      lo = at + 1;
      for (size_t step = 1;; step *= 2) {
        size_t probe = lo + step - 1;
        if (probe >= n) break;
        if (nodes_[probe].id >= id) {
          hi = probe + 1;
          break;
        }
        lo = probe + 1;
      }
    } else {
      hi = at + 1;
      for (size_t step = 1;; step *= 2) {
        if (step > at) break;
        size_t probe = at - step;
        if (nodes_[probe].id < id) {
          lo = probe + 1;
          break;
        }
        hi = probe + 1;
      }
    }
    auto it = std::lower_bound(nodes_.begin() + static_cast<std::ptrdiff_t>(lo),
                               nodes_.begin() + static_cast<std::ptrdiff_t>(hi), id,
                               [](const entry& e, osmium::object_id_type v) { return e.id < v; });
    last_ = static_cast<size_t>(it - nodes_.begin());
    if (it == nodes_.end() || it->id != id) return osmium::Location{};
    return it->location;
  }

  std::deque<entry> nodes_;
  bool sorted_ = true;
  size_t last_ = 0;
};

class road_handler : public osmium::handler::Handler {
 public:
  // `boundaries` is ready when `boundary_ways` holds the ways of the boundary relations.
  road_handler(const options& opt, osm_role role, data& d, source_count& count,
               const std::unordered_set<int64_t>& boundary_ways, std::future<void>& boundaries)
      : opt_(opt),
        role_(role),
        d_(d),
        count_(count),
        boundary_ways_(boundary_ways),
        boundaries_(boundaries),
        borders_(role == osm_role::border || (role == osm_role::roads && opt.osm_borders)),
        places_(role == osm_role::places || (role == osm_role::roads && opt.osm_places)) {}

  void node(const osmium::Node& n) {
    if (role_ != osm_role::places) locations_.add(n.id(), n.location());
    if (!places_ || n.tags().empty()) return;
    const auto tags = pick_tags(n.tags(), node_keys);
    const char* p = tags[node_key::place];
    const char* name = tags[node_key::name];
    if (!p || !name || !*name || !n.location().valid()) return;
    if (std::find(opt_.place_kinds.begin(), opt_.place_kinds.end(), p) == opt_.place_kinds.end()) return;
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
    d_.places.push_back(std::move(pl));
    if (role_ == osm_role::places) ++count_.items;
  }

  void way(osmium::Way& w) {
    if (boundaries_.valid()) boundaries_.get();
    const way_tags tags = pick_tags(w.tags(), way_keys);
    ++d_.stats.features;
    if (borders_) {
      bool border = is(tags[way_key::natural], "coastline") || boundary_ways_.count(w.id()) ||
                    (is(tags[way_key::boundary], "administrative") &&
                     admin_level_within(tags[way_key::admin_level], opt_.admin_level));
      if (border) {
        locations_.locate(w);
        add_border(w);
      }
    }
    if (role_ != osm_role::roads) return;

    int kind = 0;
    if (const char* h = tags[way_key::highway]) kind = kind_from_highway(h);
    if (!kind && is(tags[way_key::route], "ferry")) kind = kind_ferry;
    if (!kind || !opt_.kept[kind]) return;
    if (kind != kind_ferry && is(tags[way_key::area], "yes")) {
      ++d_.stats.skipped_geometry;
      return;
    }
    if (closed_to_cars(tags)) {
      ++d_.stats.skipped_access;
      return;
    }
    importer::way base;
    base.kind = static_cast<uint8_t>(kind);
    base.direction = static_cast<int8_t>(oneway_of(tags, kind));
    const char* name = tags[way_key::name];
    base.name = name ? d_.intern(name) : 0;
    base.ref = d_.intern(first_ref(tags[way_key::ref]));

    // Nodes missing from the file (an extract cut through the way) split it.
    locations_.locate(w);
    importer::way cur = base;
    uint64_t ways_before = d_.stats.ways;
    bool missing = false;
    for (const auto& nr : w.nodes()) {
      if (!nr.location().valid()) {
        ++d_.stats.missing_vertices;
        missing = true;
        finish_way(cur, base);
        continue;
      }
      uint32_t v = vertex_of(nr);
      if (cur.vertices.empty() || cur.vertices.back() != v) cur.vertices.push_back(v);
    }
    finish_way(cur, base);
    if (d_.stats.ways == ways_before && !missing && w.nodes().size() >= 2) ++d_.stats.zero_length;
  }

 private:
  void finish_way(importer::way& cur, const importer::way& base) {
    if (cur.vertices.size() >= 2) {
      ++count_.items;
      if (cur.direction != 0) ++count_.one_way;
      d_.ways.push_back(std::move(cur));
      ++d_.stats.ways;
    }
    cur = base;
    cur.vertices.clear();
  }

  uint32_t vertex_of(const osmium::NodeRef& nr) {
    auto [it, inserted] = index_.try_emplace(nr.ref(), static_cast<uint32_t>(d_.vertices.size()));
    if (inserted) {
      vertex v;
      v.lon = nr.location().lon();
      v.lat = nr.location().lat();
      d_.vertices.push_back(v);
    }
    return it->second;
  }

  void add_border(const osmium::Way& w) {
    line l;
    for (const auto& nr : w.nodes()) {
      if (!nr.location().valid()) {
        if (l.points.size() >= 2) d_.border.push_back(std::move(l));
        l.points.clear();
        continue;
      }
      vertex v;
      v.lon = nr.location().lon();
      v.lat = nr.location().lat();
      l.points.push_back(v);
    }
    if (l.points.size() >= 2) d_.border.push_back(std::move(l));
    if (role_ == osm_role::border) ++count_.items;
  }

  const options& opt_;
  osm_role role_;
  data& d_;
  source_count& count_;
  const std::unordered_set<int64_t>& boundary_ways_;
  std::future<void>& boundaries_;
  const bool borders_, places_;
  node_locations locations_;
  std::unordered_map<int64_t, uint32_t> index_;
};

}  // namespace

void read_osm(const options& opt, const std::string& path, osm_role role, data& d, source_count& count) {
  try {
    osmium::io::File file{path};
    std::unordered_set<int64_t> boundary_ways;
    std::future<void> boundaries;
    const bool borders = role == osm_role::border || (role == osm_role::roads && opt.osm_borders);
    if (borders)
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
    road_handler handler(opt, role, d, count, boundary_ways, boundaries);
    while (osmium::memory::Buffer buffer = reader.read()) {
      osmium::apply(buffer, handler);
      bar.update(reader.offset());
    }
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
