// OpenStreetMap tags as the importer reads them.
#include "read/osm_tags.h"

#include <cstdlib>

#include "import.h"

namespace importer::osm {

// One-way of a way: +1 along it, -1 against it, 0 both ways.
int oneway_of(const way_tags& tags, int kind) {
  const char* v = tags[way_key::oneway];
  if (v) {
    if (is(v, "yes") || is(v, "true") || is(v, "1")) return 1;
    if (is(v, "-1") || is(v, "reverse")) return -1;
    return 0;  // no, reversible, alternating and anything else: travelled both ways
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

// A duration tag in minutes: "HH:MM", "HH:MM:SS" or plain minutes; 0 when
// it is none of them.
float duration_minutes(const char* v) {
  if (!v) return 0;
  double parts[3] = {0, 0, 0};
  int count = 0;
  const char* p = v;
  while (count < 3) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p || x < 0) return 0;
    parts[count++] = x;
    if (*end == '\0') break;
    if (*end != ':') return 0;
    p = end + 1;
  }
  double minutes = count == 1 ? parts[0] : parts[0] * 60 + parts[1] + parts[2] / 60;
  return minutes > 0 && minutes < 100000 ? static_cast<float>(minutes) : 0;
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

}  // namespace importer::osm
