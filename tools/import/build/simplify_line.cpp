#include "build/simplify_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace importer {

namespace {

using pt = line_point;

double point_distance(const pt& p, const pt& a) {
  const double dx = p.x - a.x, dy = p.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Distance from p to the segment a-b, in the same operations as GDAL's
// geometry engine, so that comparisons with the tolerance come out the same.
double segment_distance(const pt& p, const pt& a, const pt& b) {
  if (a.x == b.x && a.y == b.y) return point_distance(p, a);
  const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
  const double r = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len2;
  if (r <= 0.0) return point_distance(p, a);
  if (r >= 1.0) return point_distance(p, b);
  const double s = ((a.y - p.y) * (b.x - a.x) - (a.x - p.x) * (b.y - a.y)) / len2;
  return std::fabs(s) * std::sqrt(len2);
}

// The side of the line a-b that p lies on: +1 or -1, or 0 when p is so near
// the line that rounding could decide it.
int side(const pt& a, const pt& b, const pt& p) {
  const double l = (b.x - a.x) * (p.y - a.y), r = (b.y - a.y) * (p.x - a.x);
  const double det = l - r, margin = 1e-9 * (std::fabs(l) + std::fabs(r));
  if (det > margin) return 1;
  if (det < -margin) return -1;
  return 0;
}

bool same_point(const pt& a, const pt& b) { return a.x == b.x && a.y == b.y; }

// How two segments a and b meet, as far as it can be told here.
enum class meeting {
  apart,     // certainly no intersection but at an endpoint they share
  crossing,  // certainly crossing inside both, in any arithmetic
  unsure,    // they may cross or touch
};

meeting meet(const pt& a0, const pt& a1, const pt& b0, const pt& b1) {
  if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x) ||
      std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y))
    return meeting::apart;
  if (same_point(a0, a1) || same_point(b0, b1)) return meeting::unsure;
  // One shared endpoint and the other ends off each other's lines: the two
  // lines are distinct and meet only there.
  const pt* a_other = nullptr;
  const pt* b_other = nullptr;
  int shared = 0;
  for (const pt* a : {&a0, &a1})
    for (const pt* b : {&b0, &b1})
      if (same_point(*a, *b)) {
        ++shared;
        a_other = a == &a0 ? &a1 : &a0;
        b_other = b == &b0 ? &b1 : &b0;
      }
  if (shared == 1)
    return side(a0, a1, *b_other) != 0 && side(b0, b1, *a_other) != 0 ? meeting::apart : meeting::unsure;
  if (shared > 1) return meeting::unsure;
  // Both ends of one segment strictly on one side of the other's line.
  const int s0 = side(a0, a1, b0), s1 = side(a0, a1, b1);
  if (s0 != 0 && s0 == s1) return meeting::apart;
  const int t0 = side(b0, b1, a0), t1 = side(b0, b1, a1);
  if (t0 != 0 && t0 == t1) return meeting::apart;
  // Each segment's ends strictly on either side of the other's line: a
  // proper crossing, which the geometry engine's exact orientation tests
  // find as well.
  if (s0 != 0 && s1 != 0 && t0 != 0 && t1 != 0) return meeting::crossing;
  return meeting::unsure;
}

struct simplifier {
  const std::vector<pt>& pts;
  double tolerance;
  std::vector<char> input_present;                   // segment k (pts[k]-pts[k+1]) not yet flattened
  std::vector<std::pair<size_t, size_t>> flattened;  // output segments made by flattening
  std::vector<size_t> kept;                          // the result's vertices
  bool certain = true;

  // Whether flattening pts[i..j] into one segment would cross the line.
  // One certain crossing answers it; otherwise a segment that may cross
  // sets `certain` false, as only GDAL can then tell.
  bool crosses(size_t i, size_t j) {
    const pt &a0 = pts[i], &a1 = pts[j];
    bool unsure = false;
    auto check = [&](const pt& b0, const pt& b1) {
      const meeting m = meet(a0, a1, b0, b1);
      unsure |= m == meeting::unsure;
      return m == meeting::crossing;
    };
    for (auto [s, e] : flattened)
      if (check(pts[s], pts[e])) return true;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
      if (!input_present[k] || (k >= i && k < j)) continue;
      if (check(pts[k], pts[k + 1])) return true;
    }
    if (unsure) certain = false;
    return unsure;
  }

  void section(size_t i, size_t j) {
    if (!certain) return;
    if (i + 1 == j) {
      kept.push_back(j);
      return;
    }
    double far = -1.0;
    size_t at = i;
    for (size_t k = i + 1; k < j; ++k) {
      const double d = segment_distance(pts[k], pts[i], pts[j]);
      if (d > far) far = d, at = k;
    }
    // Right at the tolerance the engine's rounding would decide.
    if (std::fabs(far - tolerance) <= 1e-9 * tolerance) {
      certain = false;
      return;
    }
    if (far <= tolerance && !crosses(i, j)) {
      for (size_t k = i; k < j; ++k) input_present[k] = 0;
      flattened.push_back({i, j});
      kept.push_back(j);
      return;
    }
    if (!certain) return;
    section(i, at);
    section(at, j);
  }
};

}  // namespace

bool simplify_line(const std::vector<line_point>& pts, double tolerance, std::vector<line_point>& out) {
  out.clear();
  if (pts.size() < 3 || same_point(pts.front(), pts.back())) return false;
  simplifier s{pts, tolerance, std::vector<char>(pts.size() - 1, 1), {}, {0}};
  s.section(0, pts.size() - 1);
  if (!s.certain) return false;
  out.reserve(s.kept.size());
  for (size_t k : s.kept) out.push_back(pts[k]);
  return true;
}

}  // namespace importer
