// Line clipping: the common case, both ends inside, is inline in clip.h.
#include "map/clip.h"

#include <cstdint>

#include "map/map.h"

namespace clip_detail {

// Moves the ends that lie outside onto the edges, one edge at a time, until
// both are inside or both lie beyond one common edge. The products are
// formed in 64 bits, so long segments far from the window are cut exactly.
void clip_and_draw_slow(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  int16_t c1 = region_code(x1, y1);
  int16_t c2 = region_code(x2, y2);
  while (c1 != 0 || c2 != 0) {
    if (c1 & c2) return;  // both beyond the same edge: nothing to draw
    int16_t c = c1 != 0 ? c1 : c2;
    int64_t x, y;
    if (c & CODE_LEFT) {
      x = view_x_min - clip_margin;
      y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    } else if (c & CODE_RIGHT) {
      x = view_x_max + clip_margin;
      y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    } else if (c & CODE_BELOW) {
      y = view_y_min - clip_margin;
      x = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
    } else {
      y = view_y_max + clip_margin;
      x = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
    }
    if (c == c1) {
      x1 = x;
      y1 = y;
      c1 = region_code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = region_code(x2, y2);
    }
  }

  draw_screen_segment(x1, y1, x2, y2);
}

}  // namespace clip_detail

int16_t outcode(int32_t x, int32_t y) { return clip_detail::region_code(x, y); }

void draw_clipped_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  clip_detail::clip_and_draw(x1, y1, x2, y2);
}
