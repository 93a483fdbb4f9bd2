// Line clipping in world coordinates against the view window enlarged by a
// small margin (region codes of four bits), before the segment is handed to
// the graphics library, whose clip region trims the last pixels.
#include <cstdint>

#include "map/divide.h"
#include "map/map.h"
#include "platform/graphics.h"

namespace {

constexpr int64_t clip_margin = 5;
enum : int16_t { CODE_LEFT = 1, CODE_RIGHT = 2, CODE_BELOW = 4, CODE_ABOVE = 8 };

// The region code in 64 bits: the enlarged edges of a window that reaches
// the end of the 32-bit range do not wrap.
inline int16_t region_code(int64_t x, int64_t y) {
  int16_t code = 0;
  if (x < view_x_min - clip_margin)
    code |= CODE_LEFT;
  else if (x > view_x_max + clip_margin)
    code |= CODE_RIGHT;
  if (y < view_y_min - clip_margin)
    code |= CODE_BELOW;
  else if (y > view_y_max + clip_margin)
    code |= CODE_ABOVE;
  return code;
}

// The scales as divisors, made again whenever a scale has changed.
int32_t divisor_scale_x = 0, divisor_scale_y = 0;
exact_divisor divide_x, divide_y;

inline void update_divisors() {
  if (scale_x != divisor_scale_x) {
    divisor_scale_x = scale_x;
    divide_x = make_exact_divisor((uint64_t)(int64_t)scale_x);
  }
  if (scale_y != divisor_scale_y) {
    divisor_scale_y = scale_y;
    divide_y = make_exact_divisor((uint64_t)(int64_t)scale_y);
  }
}

}  // namespace

int16_t outcode(int32_t x, int32_t y) { return region_code(x, y); }

// Moves the ends that lie outside onto the edges, one edge at a time, until
// both are inside or both lie beyond one common edge. The products are formed
// in 64 bits, so long segments far from the window are cut exactly.
void draw_clipped_line(int32_t x1_in, int32_t y1_in, int32_t x2_in, int32_t y2_in) {
  int64_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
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

  // The transform of world_to_screen, on the 64-bit end points. The scales
  // are positive after fit_view; the divisions are those of world_to_screen.
  update_divisors();
  int16_t sx1 = (int16_t)divide_toward_zero((x1 - view_x_min) * 10000, divide_x);
  int16_t sy1 = (int16_t)divide_toward_zero((view_y_max - y1) * 10000, divide_y);
  int16_t sx2 = (int16_t)divide_toward_zero((x2 - view_x_min) * 10000, divide_x);
  int16_t sy2 = (int16_t)divide_toward_zero((view_y_max - y2) * 10000, divide_y);
  if (sx1 == sx2 && sy1 == sy2) {
    gfx_set_pixel(sx1, sy1);
  } else {
    gfx_move_to(sx1, sy1);
    gfx_line_to(sx2, sy2);
  }
}
