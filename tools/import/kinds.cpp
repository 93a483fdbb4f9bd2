// The sixteen road kinds: names, default speeds, colours and the order in
// which they are given up when a network does not fit.
#include <cstring>

#include "import.h"

namespace importer {

namespace {
// Speeds are typical travel speeds in km/h, not speed limits: a trip on a
// primary road includes junctions and towns.
const kind_info kinds[kind_count + 1] = {
    {"none", 0, 0, 0},
    {"motorway", 110, 9, 16},
    {"motorway_link", 60, 9, 15},
    {"trunk", 90, 10, 14},
    {"trunk_link", 50, 10, 13},
    {"primary", 70, 12, 12},
    {"primary_link", 50, 12, 11},
    {"secondary", 60, 14, 9},
    {"secondary_link", 40, 14, 8},
    {"tertiary", 50, 15, 7},
    {"tertiary_link", 40, 15, 6},
    {"unclassified", 40, 7, 5},
    {"residential", 30, 8, 4},
    {"living_street", 10, 8, 3},
    {"service", 20, 8, 2},
    {"track", 15, 6, 1},
    {"ferry", 20, 3, 10},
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
