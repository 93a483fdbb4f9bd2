// Where the network lies: the roads' box, the box that border and places
// are kept inside, and the 100 m grid of the planner's coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "build/build.h"

namespace importer {

void set_clip(const options& opt, grid_extent& f) {
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  double cx = (f.min_x + f.max_x) / 2, cy = (f.min_y + f.max_y) / 2;
  double vw = std::max(w, h * 4 / 3), vh = std::max(h, w * 3 / 4);
  double m = std::max(vw, vh) * opt.border_margin;
  vw = vw / 2 + m, vh = vh / 2 + m;
  f.clip_x0 = cx - vw, f.clip_x1 = cx + vw, f.clip_y0 = cy - vh, f.clip_y1 = cy + vh;
}

grid_extent make_extent(const options& opt, const source_data& d, const chain_list& chains) {
  grid_extent f{1e18, 1e18, -1e18, -1e18, 0, 0, 0, 0, 0, 0};
  for (uint32_t v : chains.vertex) {
    f.min_x = std::min(f.min_x, d.vertices[v].x), f.max_x = std::max(f.max_x, d.vertices[v].x);
    f.min_y = std::min(f.min_y, d.vertices[v].y), f.max_y = std::max(f.max_y, d.vertices[v].y);
  }
  set_clip(opt, f);
  double w = f.max_x - f.min_x, h = f.max_y - f.min_y;
  // With a named CRS its own coordinates are kept when the roads fit them;
  // the padding for border and places is what gives way (clip_to_grid).
  const double limit = 65535 * grid_m;
  if (!opt.crs.empty() && f.min_x >= 0 && f.min_y >= 0 && f.max_x < limit && f.max_y < limit) {
    f.off_x = f.off_y = 0;
  } else {
    // The padding's corner, unless the roads would then not fit.
    auto offset = [limit](double clip0, double lo, double hi) {
      double off = std::floor(clip0 / 1000) * 1000;
      if (hi - off >= limit) off = std::floor(lo / 1000) * 1000;
      return off;
    };
    f.off_x = offset(f.clip_x0, f.min_x, f.max_x);
    f.off_y = offset(f.clip_y0, f.min_y, f.max_y);
  }
  clip_to_grid(f);
  if (f.max_x - f.off_x >= limit || f.max_y - f.off_y >= limit) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the roads span %.0f km by %.0f km; the planner's coordinates hold at most "
                  "6553 km in 100 m units",
                  w / 1000, h / 1000);
    tool_fail(buf);
  }
  return f;
}

int cell(double metres, double offset) {
  return static_cast<int>(std::clamp(std::lround((metres - offset) / grid_m), 0L, 65535L));
}

void clip_to_grid(grid_extent& f) {
  const double limit = 65535 * grid_m;
  f.clip_x0 = std::max(f.clip_x0, f.off_x), f.clip_y0 = std::max(f.clip_y0, f.off_y);
  f.clip_x1 = std::min(f.clip_x1, f.off_x + limit), f.clip_y1 = std::min(f.clip_y1, f.off_y + limit);
}
}  // namespace importer
