// OpenStreetMap input through libosmium: roads by their node ids (so the
// topology is exactly the file's), place nodes, boundaries and coastlines.
//
// One pass reads nodes and ways; blocks are decoded by libosmium's thread
// pool, without metadata. The boundary relations (at the end of a sorted
// file) are read by a second reader at the same time, and the ways wait for
// them. Node locations are stored for every node but looked up only for the
// ways that are kept (roads and border lines), not for every building.
#include <algorithm>
#include <cstring>
#include <future>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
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

// One-way of a way: +1 along it, -1 against it, 0 both ways.
int oneway_of(const osmium::TagList& tags, int kind) {
  const char* v = tags["oneway"];
  if (v) {
    if (is(v, "yes") || is(v, "true") || is(v, "1")) return 1;
    if (is(v, "-1") || is(v, "reverse")) return -1;
    if (is(v, "no") || is(v, "false") || is(v, "0")) return 0;
    return 0;  // reversible, alternating and anything else: travelled both ways
  }
  const char* j = tags["junction"];
  if (is(j, "roundabout") || is(j, "circular")) return 1;
  if (kind == kind_motorway) return 1;
  return 0;
}

bool closed_to_cars(const osmium::TagList& tags) {
  auto no = [](const char* v) { return is(v, "no") || is(v, "private"); };
  auto yes = [](const char* v) {
    return is(v, "yes") || is(v, "designated") || is(v, "destination") || is(v, "permissive");
  };
  const char* car = tags["motorcar"];
  if (!car) car = tags["motor_vehicle"];
  if (car) return no(car);
  if (no(tags["access"])) return !yes(tags["motorcar"]) && !yes(tags["motor_vehicle"]);
  return false;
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
    const auto& tags = r.tags();
    if (!is(tags["boundary"], "administrative")) return;
    const char* t = tags["type"];
    if (!is(t, "boundary") && !is(t, "multipolygon")) return;
    const char* l = tags["admin_level"];
    if (!l || std::atoi(l) < 1 || std::atoi(l) > level_) return;
    for (const auto& m : r.members())
      if (m.type() == osmium::item_type::way) ways_.insert(m.ref());
  }

 private:
  int level_;
  std::unordered_set<int64_t>& ways_;
};

using index_type = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
using locations_type = osmium::handler::NodeLocationsForWays<index_type>;

// Stores the location of every node.
class node_store : public osmium::handler::Handler {
 public:
  explicit node_store(locations_type& locations) : locations_(locations) {}
  void node(const osmium::Node& n) { locations_.node(n); }

 private:
  locations_type& locations_;
};

class road_handler : public osmium::handler::Handler {
 public:
  // `boundaries` is ready when `boundary_ways` holds the ways of the boundary relations.
  road_handler(const options& opt, osm_role role, data& d, source_count& count,
               const std::unordered_set<int64_t>& boundary_ways, std::future<void>& boundaries,
               locations_type& locations)
      : opt_(opt),
        role_(role),
        d_(d),
        count_(count),
        boundary_ways_(boundary_ways),
        boundaries_(boundaries),
        locations_(locations) {}

  void node(const osmium::Node& n) {
    if (role_ == osm_role::border || (role_ == osm_role::roads && !opt_.osm_places)) return;
    const char* p = n.tags()["place"];
    const char* name = n.tags()["name"];
    if (!p || !name || !*name || !n.location().valid()) return;
    if (std::find(opt_.place_kinds.begin(), opt_.place_kinds.end(), p) == opt_.place_kinds.end()) return;
    place pl;
    pl.name = name;
    pl.kind = p;
    pl.population = parse_population(n.tags()["population"]);
    // A shorter form for labels: short_name, else the English name where shorter.
    const char* short_name = n.tags()["short_name"];
    const char* english = n.tags()["name:en"];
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
    const auto& tags = w.tags();
    ++d_.stats.features;
    if (role_ == osm_role::border || (role_ == osm_role::roads && opt_.osm_borders)) {
      bool border = is(tags["natural"], "coastline") || boundary_ways_.count(w.id());
      if (!border && is(tags["boundary"], "administrative")) {
        const char* l = tags["admin_level"];
        border = l && std::atoi(l) >= 1 && std::atoi(l) <= opt_.admin_level;
      }
      if (border) {
        locations_.way(w);
        add_border(w);
      }
    }
    if (role_ != osm_role::roads) return;

    int kind = 0;
    if (const char* h = tags["highway"]) kind = kind_from_highway(h);
    if (!kind && is(tags["route"], "ferry")) kind = kind_ferry;
    if (!kind || !opt_.kept[kind]) return;
    if (kind != kind_ferry && is(tags["area"], "yes")) {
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
    const char* name = tags["name"];
    base.name = name ? d_.intern(name) : 0;
    base.ref = d_.intern(first_ref(tags["ref"]));

    // Nodes missing from the file (an extract cut through the way) split it.
    locations_.way(w);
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
  locations_type& locations_;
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
    osmium::io::Reader reader{file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no};
    // The readers' threads run now: PROJ may load beside them (no thread
    // can start while the dynamic loader works).
    start_loading_projection(opt);
    progress_bar bar(opt, "reading", reader.file_size());
    index_type index;
    locations_type locations{index};
    locations.ignore_errors();
    node_store nodes(locations);
    road_handler handler(opt, role, d, count, boundary_ways, boundaries, locations);
    while (osmium::memory::Buffer buffer = reader.read()) {
      osmium::apply(buffer, nodes, handler);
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
