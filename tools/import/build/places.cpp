// The places phase: the PLACES record of every node (road number and
// street names) and the place list of labelled places.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "build/build.h"

namespace importer {

namespace {

std::string compact_population(int64_t p) {
  char buf[16];
  if (p <= 0) return "";
  if (p < 1000)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(p));
  else if (p < 10000)
    std::snprintf(buf, sizeof buf, "%.1fk", static_cast<double>(p) / 1000);
  else if (p < 1000000)
    std::snprintf(buf, sizeof buf, "%dk", static_cast<int>(std::lround(static_cast<double>(p) / 1000)));
  else
    std::snprintf(buf, sizeof buf, "%.1fM", static_cast<double>(p) / 1e6);
  return buf;
}

// The kind of a place in OpenStreetMap's words: OpenStreetMap place values
// stay as they are, GeoNames feature codes become the nearest of them, and
// areas that are no settlement (counties, districts, GeoNames ADM and PCL
// codes) are "administrative".
std::string normal_kind(const place& p) {
  const std::string& k = p.kind;
  static const char* const areas[] = {"country",  "state",        "region",         "province", "county",
                                      "district", "municipality", "administrative", "ADMD",     "TERR"};
  for (const char* a : areas)
    if (k == a) return "administrative";
  if (k.rfind("ADM", 0) == 0 || k.rfind("PCL", 0) == 0) return "administrative";
  if (k.size() >= 3 && k.rfind("PPL", 0) == 0) {
    if (k == "PPLX") return "suburb";
    if (p.population >= 100000 || k == "PPLC") return "city";
    if (p.population >= 10000 || k == "PPLA" || k == "PPLG") return "town";
    return "village";
  }
  return k;
}

// city > town > village > suburb > hamlet > anything else.
int place_rank(const std::string& kind) {
  static const char* const order[] = {"city", "town", "village", "suburb", "hamlet"};
  for (int i = 0; i < 5; ++i)
    if (kind == order[i]) return i;
  return 5;
}

// Population decides; a place whose population is not known counts as a
// typical one of its kind, so that a city without the figure still comes
// before the villages.
int64_t importance(const place& p, const std::string& kind) {
  if (p.population > 0) return p.population;
  static const std::pair<const char*, int64_t> typical[] = {
      {"city", 100000}, {"town", 10000}, {"village", 1000}, {"suburb", 500}, {"hamlet", 100}};
  for (const auto& [k, n] : typical)
    if (kind == k) return n;
  return 0;
}

// The node that really lies nearest to a point (projected metres), found
// through buckets of 1 km: nodes that had to move off a shared cell still
// count where their road is.
class node_finder {
 public:
  explicit node_finder(const network& net) : net_(net) {
    for (size_t i = 0; i < net.node_position_m.size(); ++i)
      buckets_[key(bucket(net.node_position_m[i].x), bucket(net.node_position_m[i].y))].push_back(
          static_cast<uint32_t>(i));
  }
  uint32_t nearest(double x, double y) const {
    if (net_.node_position_m.empty()) return 0;
    const int64_t bx = bucket(x), by = bucket(y);
    double best = INFINITY;
    uint32_t at = 0;
    for (int64_t r = 0; r < (int64_t{1} << 20); ++r) {
      for (int64_t dx = -r; dx <= r; ++dx)
        for (int64_t dy = -r; dy <= r; ++dy) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          auto it = buckets_.find(key(bx + dx, by + dy));
          if (it == buckets_.end()) continue;
          for (uint32_t i : it->second) {
            const point_m& p = net_.node_position_m[i];
            const double d = std::hypot(p.x - x, p.y - y);
            if (d < best || (d == best && i < at)) best = d, at = i;
          }
        }
      // Ring r + 1 lies at least r buckets away.
      if (best <= r * bucket_m) break;
    }
    return at + 1;
  }

 private:
  static constexpr double bucket_m = 1000;
  static int64_t bucket(double m) { return static_cast<int64_t>(std::floor(m / bucket_m)); }
  static uint64_t key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x + (int64_t{1} << 31)) << 32) |
           static_cast<uint64_t>(y + (int64_t{1} << 31));
  }
  const network& net_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> buckets_;
};

}  // namespace

void name_nodes(const source_data& d, const grid_graph& g, const std::vector<numbered_link>& links,
                network& net) {
  struct seen {
    uint8_t kind;
    uint32_t name, ref;
  };
  // The links at each node, in LINKS order, as one array with a start per node.
  const size_t n = net.nodes.size();
  std::vector<uint32_t> start(n + 2, 0);
  for (const numbered_link& x : links) ++start[x.link.first_node + 1], ++start[x.link.second_node + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<seen> at(start.back());
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (const numbered_link& x : links) {
    const raw_link& r = g.links[x.source];
    at[next[x.link.first_node]++] = {r.kind, r.name, r.ref};
    at[next[x.link.second_node]++] = {r.kind, r.name, r.ref};
  }
  // Each name in Latin-1 once, however many links carry it; the names and
  // then the nodes' texts are made in blocks on the worker threads, and the
  // records numbered in node order.
  std::vector<char> wanted(d.strings.size(), 0);
  for (const seen& x : at) wanted[x.name] = wanted[x.ref] = 1;
  std::vector<std::string> latin1(d.strings.size());
  constexpr size_t block = 1024;
  run_in_blocks(d.strings.size(), block, [&](size_t begin, size_t end) {
    for (size_t id = std::max<size_t>(begin, 1); id < end; ++id)  // string 0 is "none"
      if (wanted[id]) latin1[id] = to_latin1(d.strings[id]);
  });
  std::vector<std::string> texts(n + 1);
  run_in_blocks(n + 1, block, [&](size_t begin, size_t end) {  // nodes 1 .. n
    std::vector<std::string> names, refs;
    auto add = [](std::vector<std::string>& list, const std::string& s) {
      if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    };
    for (size_t node = std::max<size_t>(begin, 1); node < end; ++node) {
      // By kind, links of one kind in LINKS order: an insertion sort, as a
      // node has a few links (std::stable_sort would allocate for each).
      for (uint32_t k = start[node] + 1; k < start[node + 1]; ++k)
        for (uint32_t j = k; j > start[node] && at[j].kind < at[j - 1].kind; --j) std::swap(at[j], at[j - 1]);
      names.clear(), refs.clear();
      for (uint32_t k = start[node]; k < start[node + 1]; ++k) {
        if (at[k].name) add(names, latin1[at[k].name]);
        if (at[k].ref) add(refs, latin1[at[k].ref]);
      }
      if (names.empty() && refs.empty()) continue;
      // A road number longer than its six characters loses its blanks
      // first ("E 45.01" shows as E45.01, not as the other number E 45.0).
      std::string number = refs.empty() ? "" : refs.front();
      if (number.size() > 6) number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
      std::string name = names.empty() ? join(refs, "/") : join(names, "/");
      // A number that fills its six characters keeps one blank before the
      // name ("CS-120 Carretera", not "CS-120Carretera").
      std::string& text = texts[node];
      text = fit(number, 6);
      if (number.size() >= 6 && !name.empty())
        text += fit(" " + name, 20);
      else
        text += fit(name, 20);
    }
  });
  std::unordered_map<std::string, uint16_t> records;
  for (uint32_t node = 1; node <= n; ++node) {
    if (texts[node].empty()) continue;
    auto [it, inserted] =
        records.try_emplace(texts[node], static_cast<uint16_t>(net.place_records.size() + 1));
    if (inserted) net.place_records.push_back(texts[node]);
    net.nodes[node - 1].place_record = it->second;
  }
}

void list_places(const options& opt, const source_data& d, const grid_extent& f, network& net) {
  struct candidate {
    const place* p;
    std::string kind;
    int64_t importance;
    int x, y;
  };
  std::vector<candidate> cands;
  for (const place& p : d.places) {
    if (p.x < f.clip_x0 || p.x > f.clip_x1 || p.y < f.clip_y0 || p.y > f.clip_y1) continue;
    std::string kind = normal_kind(p);
    cands.push_back({&p, kind, importance(p, kind), cell(p.x, f.off_x), cell(p.y, f.off_y)});
  }
  net.places_offered = cands.size();
  std::stable_sort(cands.begin(), cands.end(), [](const candidate& a, const candidate& b) {
    if (a.importance != b.importance) return a.importance > b.importance;
    int ra = place_rank(a.kind), rb = place_rank(b.kind);
    if (ra != rb) return ra < rb;
    if (a.p->name != b.p->name) return a.p->name < b.p->name;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  // The planner's first view on a 640 x 480 screen: the roads' extent with
  // room for the menu bar above, widened to the map area's shape. Labels
  // (96 x 8 pixels, right of and above their place) must lie inside it.
  double w = f.max_x - f.min_x, h = (f.max_y - f.min_y) * (1 + 16.0 / 480);
  double mpp = std::max(w / 636.0, h / 456.0);  // metres per pixel
  if (mpp <= 0) mpp = grid_m;
  double cx = (f.min_x + f.max_x) / 2, cy = f.min_y + h / 2;
  double vx0 = cx - 318 * mpp, vx1 = cx + 318 * mpp;
  double vy0 = cy - 236 * mpp, vy1 = cy + 236 * mpp - 16 * mpp;
  double upp = mpp / grid_m;  // units per pixel
  struct box {
    double x0, y0, x1, y1;
  };
  std::vector<box> taken, reserved;  // labels placed; the reach of larger places left out
  std::set<std::pair<std::string, std::pair<int, int>>> same;
  const node_finder finder(net);
  for (const candidate& c : cands) {
    std::string name = to_latin1(c.p->name);
    if (!same.insert({name, {c.x / 20, c.y / 20}}).second) {
      ++net.places_twice;  // the same place from two sources
      continue;
    }
    named_place np;
    np.name = c.p->name;
    np.short_name = c.p->short_name;
    np.kind = c.kind;
    np.population = c.p->population;
    np.node = finder.nearest(c.p->x, c.p->y);
    net.named_places.push_back(np);
    const uint32_t index = static_cast<uint32_t>(net.named_places.size() - 1);
    uint64_t* reason = nullptr;
    // Where the planner can draw the label, in this order: right of the
    // place and above it (the place list's position is where the text
    // starts, on the row above), left of it, then below on either side;
    // each position is the place list's position moved by whole pixels of
    // the first view.
    struct position {
      int dx, dy;  // pixels
    };
    static constexpr position positions[] = {{0, 0}, {-96, 0}, {0, -10}, {-96, -10}};
    auto box_at = [&](const position& at) {
      const double x = c.x + at.dx * upp, y = c.y + at.dy * upp;
      return box{x - 4 * upp, y - 2 * upp, x + (96 + 4) * upp, y + (8 + 2) * upp};
    };
    auto overlaps = [](const box& b, const std::vector<box>& boxes) {
      return std::any_of(boxes.begin(), boxes.end(), [&b](const box& t) {
        return b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1;
      });
    };
    auto cut_at_edge = [&](const position& at) {
      const double x = c.p->x + at.dx * mpp, y = c.p->y + at.dy * mpp;
      return x < vx0 || x + 96 * mpp > vx1 || y < vy0 || y + 8 * mpp > vy1;
    };
    int chosen = -1;
    bool near_larger = false, any_inside = false;
    box b{};
    if (c.kind == "administrative") {
      reason = &net.places_not_settlement;
    } else if (!opt.declutter) {
      chosen = 0, b = box_at(positions[0]);
    } else {
      for (int k = 0; k < 4 && chosen < 0; ++k) {
        if (cut_at_edge(positions[k])) continue;
        any_inside = true;
        const box at = box_at(positions[k]);
        if (overlaps(at, taken)) continue;
        // No label within the reach of a larger place left out.
        if (overlaps(at, reserved)) {
          near_larger = true;
          continue;
        }
        chosen = k, b = at;
      }
      if (chosen < 0) {
        // Its label's reach: every position it might have had.
        if (!near_larger) {
          box reach = box_at(positions[0]);
          for (const position& at : positions) {
            const box x = box_at(at);
            reach = {std::min(reach.x0, x.x0), std::min(reach.y0, x.y0), std::max(reach.x1, x.x1),
                     std::max(reach.y1, x.y1)};
          }
          reserved.push_back(reach);
        }
        reason = !any_inside   ? &net.places_edge  // its label would be cut at the edge of the map
                 : near_larger ? &net.places_near_larger
                               : &net.places_overlap;  // a more important place's label is there
      }
    }
    if (!reason && opt.max_places && static_cast<int>(net.place_list.size()) >= opt.max_places)
      reason = &net.places_beyond_max;
    if (reason) {
      ++*reason;
      if (reason != &net.places_not_settlement && net.largest_unlabelled.size() < 5)
        net.largest_unlabelled.push_back(index);
      continue;
    }
    taken.push_back(b);
    net.named_places.back().labelled = true;
    // A name longer than the label's twelve characters gives way to the
    // shorter form the data has.
    std::string shown = name;
    std::string short_form = to_latin1(c.p->short_name);
    if (shown.size() > 12 && !short_form.empty() && short_form.size() < shown.size()) shown = short_form;
    std::string field = c.p->population > 0 ? compact_population(c.p->population) : to_latin1(c.kind);
    // The place list is read with "%26c %5u %5u ": the blanks after a line
    // swallow the blanks that start the next one, so no line may start with
    // a blank (a place with neither population nor kind).
    field.erase(0, field.find_first_not_of(' '));
    if (field.empty()) field = "place";
    const position& at = positions[chosen];
    auto moved = [&](int v, int pixels) {
      return static_cast<uint16_t>(std::clamp<long>(std::lround(v + pixels * upp), 0, 65535));
    };
    net.place_list.push_back({fit(field, 6) + fit(shown, 20), moved(c.x, at.dx), moved(c.y, at.dy)});
  }
  net.places_hidden = net.places_twice + net.places_not_settlement + net.places_edge + net.places_overlap +
                      net.places_near_larger + net.places_beyond_max;
}

}  // namespace importer
