// The sixteen road kinds: names, default speeds and the order in
// which they are given up when a network does not fit.
#include <cstring>

#include "import.h"

namespace importer {

namespace {
// Speeds are typical travel speeds in km/h, not speed limits: a trip on a
// primary road includes junctions and towns.
const kind_info kinds[kind_count + 1] = {
    {"none", 0, 0},           {"motorway", 110, 16},    {"motorway_link", 60, 15},
    {"trunk", 90, 14},        {"trunk_link", 50, 13},   {"primary", 70, 12},
    {"primary_link", 50, 11}, {"secondary", 60, 9},     {"secondary_link", 40, 8},
    {"tertiary", 50, 7},      {"tertiary_link", 40, 6}, {"unclassified", 40, 5},
    {"residential", 30, 4},   {"living_street", 10, 3}, {"service", 20, 2},
    {"track", 15, 1},         {"ferry", 20, 10},
};
}  // namespace

const kind_info& kind_of(int kind) { return kinds[(kind >= 1 && kind <= kind_count) ? kind : 0]; }

int kind_by_name(const std::string& name) {
  for (int k = 1; k <= kind_count; ++k)
    if (name == kinds[k].name) return k;
  return 0;
}

int kind_from_highway(const std::string& value) {
  if (value == "road") return kind_unclassified;
  int k = kind_by_name(value);
  return k == kind_ferry ? 0 : k;
}

}  // namespace importer
