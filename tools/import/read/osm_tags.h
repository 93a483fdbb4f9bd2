// OpenStreetMap tags as the importer reads them: the keys of ways and
// nodes, one-way, access for cars, levels, populations, durations, refs, and
// the boundary relations.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <osmium/handler.hpp>
#include <osmium/osm.hpp>
#include <string>
#include <unordered_set>

namespace importer::osm {

inline bool is(const char* v, const char* what) { return v && std::strcmp(v, what) == 0; }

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
  duration,
  count
};
}
inline constexpr std::array<const char*, way_key::count> way_keys = {
    "highway", "route", "area", "oneway",  "junction", "motorcar",    "motor_vehicle",
    "access",  "name",  "ref",  "natural", "boundary", "admin_level", "duration"};
using way_tags = std::array<const char*, way_key::count>;

namespace node_key {
enum : size_t { place, name, population, short_name, name_en, count };
}
inline constexpr std::array<const char*, node_key::count> node_keys = {"place", "name", "population",
                                                                       "short_name", "name:en"};

// One-way of a way: +1 along it, -1 against it, 0 both ways.
int oneway_of(const way_tags& tags, int kind);

bool closed_to_cars(const way_tags& tags);

// An administrative level from 1 to `deepest`.
bool admin_level_within(const char* l, int deepest);

int64_t parse_population(const char* v);

// A duration tag in minutes: "HH:MM", "HH:MM:SS" or plain minutes; 0 when
// it is none of them.
float duration_minutes(const char* v);

std::string first_ref(const char* v);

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

}  // namespace importer::osm
