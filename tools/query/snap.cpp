// Positions as places: "LON,LAT" parsed, and the nodes nearest to a point
// found through a grid over the nodes' true positions, built once. A search
// looks at the cells in rings around the point's cell and stops as soon as
// the next ring cannot hold anything nearer than what it has.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "query.h"
#include "text.h"
#include "tool.h"

namespace {

struct grid_index {
  double x0 = 0, y0 = 0;  // the lower left corner of cell (0, 0)
  double cell = 1;        // the side of a cell in metres
  int64_t columns = 0, rows = 0;
  std::vector<uint32_t> start;  // cell c holds nodes[start[c], start[c + 1])
  std::vector<uint16_t> nodes;  // node numbers, by cell
  std::vector<query_xy> points;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // the points' extent
};
grid_index grid;

// Ordered by distance, then by node number, so that ties give the smaller
// node every time.
bool nearer(const query_near& a, const query_near& b) {
  return a.distance < b.distance || (a.distance == b.distance && a.node < b.node);
}

// A text that is made of what numbers are written with: digits, signs,
// points, exponents, blanks and commas (and the words nan and inf).
bool looks_numeric(const std::string& text) {
  std::string lower;
  for (unsigned char c : text) lower += static_cast<char>(std::tolower(c));
  bool digit = false;
  for (size_t i = 0; i < lower.size();) {
    const unsigned char c = static_cast<unsigned char>(lower[i]);
    if (std::isdigit(c)) {
      digit = true;
      i++;
      continue;
    }
    if (c == '+' || c == '-' || c == '.' || c == 'e' || c == ',' || c == ' ') {
      i++;
      continue;
    }
    size_t word = 0;
    for (const char* w : {"infinity", "inf", "nan"})
      if (lower.compare(i, std::string(w).size(), w) == 0) {
        word = std::string(w).size();
        break;
      }
    if (word == 0) return false;
    digit = true;  // nan and inf are written where numbers are
    i += word;
  }
  return digit;
}

// One coordinate: a finite number and nothing else.
bool coordinate(const std::string& item, double* value) {
  const size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
  if (a == std::string::npos) return false;
  const std::string text = item.substr(a, b - a + 1);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace

void query_index_points(const std::vector<query_xy>& points) {
  grid = grid_index{};
  grid.points = points;
  if (points.empty()) return;
  grid.min_x = grid.max_x = points[0].x;
  grid.min_y = grid.max_y = points[0].y;
  for (const query_xy& p : points) {
    grid.min_x = std::min(grid.min_x, p.x), grid.max_x = std::max(grid.max_x, p.x);
    grid.min_y = std::min(grid.min_y, p.y), grid.max_y = std::max(grid.max_y, p.y);
  }
  // About two nodes a cell where they lie evenly.
  const double width = std::max(grid.max_x - grid.min_x, 1.0),
               height = std::max(grid.max_y - grid.min_y, 1.0);
  grid.cell = std::max(std::sqrt(width * height * 2.0 / static_cast<double>(points.size())), 1.0);
  grid.columns = static_cast<int64_t>(width / grid.cell) + 1;
  grid.rows = static_cast<int64_t>(height / grid.cell) + 1;
  grid.x0 = grid.min_x;
  grid.y0 = grid.min_y;
  const size_t cells = static_cast<size_t>(grid.columns * grid.rows);
  auto cell_of = [](const query_xy& p) {
    const int64_t cx = std::min(static_cast<int64_t>((p.x - grid.x0) / grid.cell), grid.columns - 1);
    const int64_t cy = std::min(static_cast<int64_t>((p.y - grid.y0) / grid.cell), grid.rows - 1);
    return static_cast<size_t>(cy * grid.columns + cx);
  };
  grid.start.assign(cells + 1, 0);
  for (const query_xy& p : points) grid.start[cell_of(p) + 1]++;
  for (size_t c = 0; c < cells; c++) grid.start[c + 1] += grid.start[c];
  grid.nodes.resize(points.size());
  std::vector<uint32_t> fill(grid.start.begin(), grid.start.end() - 1);
  for (size_t i = 0; i < points.size(); i++)
    grid.nodes[fill[cell_of(points[i])]++] = static_cast<uint16_t>(i + 1);
}

std::vector<query_near> query_nearest_points(query_xy at, int count) {
  std::vector<query_near> best;
  if (grid.points.empty() || count < 1) return best;
  const size_t wanted = std::min(static_cast<size_t>(count), grid.points.size());
  // The point's cell, which may lie outside the grid.
  const double fx = std::floor((at.x - grid.x0) / grid.cell), fy = std::floor((at.y - grid.y0) / grid.cell);
  const int64_t limit = grid.columns + grid.rows + 2;
  const int64_t cx =
      static_cast<int64_t>(std::clamp(fx, -static_cast<double>(limit), static_cast<double>(limit)));
  const int64_t cy =
      static_cast<int64_t>(std::clamp(fy, -static_cast<double>(limit), static_cast<double>(limit)));
  // The rings that can reach the grid at all.
  const int64_t last_ring = std::max({cx, grid.columns - 1 - cx, cy, grid.rows - 1 - cy, int64_t{0}});
  auto visit = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= grid.columns || y >= grid.rows) return;
    const size_t c = static_cast<size_t>(y * grid.columns + x);
    for (uint32_t k = grid.start[c]; k < grid.start[c + 1]; k++) {
      const uint16_t node = grid.nodes[k];
      const query_xy& p = grid.points[node - 1];
      const query_near candidate{node, std::hypot(p.x - at.x, p.y - at.y)};
      if (best.size() == wanted && !nearer(candidate, best.back())) continue;
      best.insert(std::upper_bound(best.begin(), best.end(), candidate, nearer), candidate);
      if (best.size() > wanted) best.pop_back();
    }
  };
  for (int64_t r = 0; r <= last_ring; r++) {
    if (r == 0) {
      visit(cx, cy);
    } else {
      for (int64_t x = cx - r; x <= cx + r; x++) visit(x, cy - r), visit(x, cy + r);
      for (int64_t y = cy - r + 1; y <= cy + r - 1; y++) visit(cx - r, y), visit(cx + r, y);
    }
    if (best.size() < wanted) continue;
    // Every cell of the next ring lies beyond the square of rings 0 to r.
    const double inside = std::min({at.x - (grid.x0 + static_cast<double>(cx - r) * grid.cell),
                                    grid.x0 + static_cast<double>(cx + r + 1) * grid.cell - at.x,
                                    at.y - (grid.y0 + static_cast<double>(cy - r) * grid.cell),
                                    grid.y0 + static_cast<double>(cy + r + 1) * grid.cell - at.y});
    if (inside >= 0 && best.back().distance < inside) break;
  }
  return best;
}

bool query_parse_position(const std::string& text, double* lon, double* lat) {
  if (!looks_numeric(text)) return false;
  const bool integer =
      !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (integer) return false;  // a node number
  std::vector<std::string> items;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  double x = 0, y = 0;
  if (items.size() != 2 || !coordinate(items[0], &x) || !coordinate(items[1], &y))
    tool_usage_error(tool_quote(text) + " is not a position: give LON,LAT in degrees, as 11.97,57.70");
  if (x < -180 || x > 180 || y < -90 || y > 90)
    tool_usage_error(tool_quote(text) +
                     " is not a position: the longitude must lie within -180 to 180 and the " +
                     "latitude within -90 to 90");
  *lon = x;
  *lat = y;
  return true;
}

double query_extent_distance_m(query_xy at) {
  const double dx = std::max({grid.min_x - at.x, 0.0, at.x - grid.max_x});
  const double dy = std::max({grid.min_y - at.y, 0.0, at.y - grid.max_y});
  return std::hypot(dx, dy);
}
