// The Gothenburg sample's OpenStreetMap ways (GeoJSON with their ids and
// tags, from scripts/sample's npm cache) as OpenStreetMap nodes and ways:
// nodes shared where the lines share a point, numbered from 1 in the order
// met; ways by id, each once. For the import benchmarks' PBF files.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

struct sample_way {
  int64_t id;
  std::vector<int64_t> nodes;
  std::vector<std::pair<std::string, std::string>> tags;
};
struct sample_osm {
  std::vector<std::pair<int64_t, int64_t>> nodes;  // node id - 1 -> (lon, lat) in 1e-7 degrees
  std::vector<sample_way> ways;
  int64_t last_way = 0;
  double w = 180, e = -180, s = 90, n = -90;  // the extent, degrees
};

inline sample_osm read_sample_osm(const std::string& geojson) {
  sample_osm o;
  nlohmann::json roads = nlohmann::json::parse(read_file(geojson));
  std::map<std::pair<int64_t, int64_t>, int64_t> node_at;  // 1e-7 degrees -> id
  for (const auto& f : roads["features"]) {
    const auto& g = f["geometry"];
    const auto& line = g["type"] == "Polygon" ? g["coordinates"][0] : g["coordinates"];
    sample_way wo;
    std::string id = f["properties"].value("@id", "");
    if (id.rfind("way/", 0) != 0) continue;
    wo.id = std::stoll(id.substr(4));
    o.last_way = std::max(o.last_way, wo.id);
    for (const auto& p : line) {
      double lon = p[0], lat = p[1];
      o.w = std::min(o.w, lon), o.e = std::max(o.e, lon), o.s = std::min(o.s, lat), o.n = std::max(o.n, lat);
      std::pair<int64_t, int64_t> key{std::llround(lon * 1e7), std::llround(lat * 1e7)};
      auto [it, added] = node_at.try_emplace(key, static_cast<int64_t>(o.nodes.size()) + 1);
      if (added) o.nodes.push_back(key);
      wo.nodes.push_back(it->second);
    }
    for (const auto& [k, v] : f["properties"].items())
      if (k != "@id" && v.is_string()) wo.tags.emplace_back(k, v.get<std::string>());
    o.ways.push_back(std::move(wo));
  }
  std::sort(o.ways.begin(), o.ways.end(),
            [](const sample_way& a, const sample_way& b) { return a.id < b.id; });
  o.ways.erase(std::unique(o.ways.begin(), o.ways.end(),
                           [](const sample_way& a, const sample_way& b) { return a.id == b.id; }),
               o.ways.end());
  return o;
}
