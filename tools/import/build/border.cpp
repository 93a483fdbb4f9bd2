// The border phase: coast and boundary lines clipped to the first view,
// simplified and put on the grid, each segment once.
#include <algorithm>
#include <array>
#include <numeric>
#include <set>

#include "build/build.h"

namespace importer {

// Turns the border lines into grid segments in net.border. Each line is clipped segment by segment
// to the view in f, and clipped segments that meet are gathered into a piece. A finished piece is
// simplified with tol, mapped to cells and stored as links between its kept points. The set of
// seen segments spans all lines, so a stretch shared by two is stored once.
void trace_border(const source_data& d, const grid_extent& f, double tol, network& net) {
  std::set<std::array<uint16_t, 4>> seen_segments;
  auto add = [&](int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    std::array<uint16_t, 4> k{static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), static_cast<uint16_t>(x2),
                              static_cast<uint16_t>(y2)};
    std::array<uint16_t, 4> r{static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), static_cast<uint16_t>(x1),
                              static_cast<uint16_t>(y1)};
    // Direction is ignored: after (1,2)-(3,4), the reverse (3,4)-(1,2) is dropped too.
    if (seen_segments.count(k) || seen_segments.count(r)) return;
    seen_segments.insert(k);
    net.border.push_back({k[0], k[1], k[2], k[3]});
  };
  auto emit_piece = [&](std::vector<vertex>& piece) {
    if (piece.size() < 2) return;
    std::vector<uint32_t> idx(piece.size());
    std::iota(idx.begin(), idx.end(), 0u);
    std::vector<char> keep;
    simplify(piece, idx, tol, keep);
    int px = -1, py = -1;
    for (size_t i = 0; i < piece.size(); ++i) {
      if (!keep[i]) continue;
      int x = cell(piece[i].x, f.off_x), y = cell(piece[i].y, f.off_y);
      if (px >= 0) add(px, py, x, y);
      px = x, py = y;
    }
  };
  // Liang-Barsky clipping of one segment to the view.
  auto clip = [&](const border_point& a, const border_point& b, vertex& ca, vertex& cb) {
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {a.x - f.clip_x0, f.clip_x1 - a.x, a.y - f.clip_y0, f.clip_y1 - a.y};
    for (int i = 0; i < 4; ++i) {
      // Parallel to this edge, so dividing would fail; q of 0, on the edge itself, still counts as
      // inside.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
      } else {
        double t = q[i] / p[i];
        // Negative p means entering. With a.x 0, b.x 10 and clip_x0 4, t is -4 / -10 = 0.4, so
        // ca.x becomes 4.
        if (p[i] < 0)
          t0 = std::max(t0, t);
        else
          t1 = std::min(t1, t);
      }
    }
    if (t0 > t1) return false;
    ca = {a.x + t0 * dx, a.y + t0 * dy};
    cb = {a.x + t1 * dx, a.y + t1 * dy};
    return true;
  };
  for (const line& l : d.border) {
    std::vector<vertex> piece;
    for (size_t i = 1; i < l.points.size(); ++i) {
      vertex ca, cb;
      if (!clip(l.points[i - 1], l.points[i], ca, cb)) {
        emit_piece(piece);
        piece.clear();
        continue;
      }
      // Joining across a gap would draw a line the source does not have.
      if (!piece.empty() && (piece.back().x != ca.x || piece.back().y != ca.y)) {
        emit_piece(piece);
        piece.clear();
      }
      if (piece.empty()) piece.push_back(ca);
      piece.push_back(cb);
    }
    // No later break flushes a piece that reaches the line's end.
    emit_piece(piece);
  }
}

}  // namespace importer
