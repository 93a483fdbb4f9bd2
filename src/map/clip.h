// Line clipping in world coordinates against the view window enlarged by a
// small margin (region codes of four bits), before the segment is handed to
// the graphics library, whose clip region trims the last pixels. Inline, so
// that the map drawing runs it for every link without a call.
#pragma once
#include <cstdint>

#include "map/divide.h"
#include "map/map.h"
#include "platform/graphics.h"

namespace clip_detail {

constexpr int64_t clip_margin = 5;
enum : int16_t { CODE_LEFT = 1, CODE_RIGHT = 2, CODE_BELOW = 4, CODE_ABOVE = 8 };

// The scales as divisors, made again whenever a scale has changed.
extern int32_t divisor_scale_x, divisor_scale_y;
extern exact_divisor divide_x, divide_y;

inline void update_divisors() {
  if (scale_x != divisor_scale_x) {
    divisor_scale_x = scale_x;
    divide_x = make_exact_divisor(static_cast<uint64_t>(static_cast<int64_t>(scale_x)));
  }
  if (scale_y != divisor_scale_y) {
    divisor_scale_y = scale_y;
    divide_y = make_exact_divisor(static_cast<uint64_t>(static_cast<int64_t>(scale_y)));
  }
}

// A world position inside the enlarged window as a screen pixel, by the
// divisions of world_to_screen; the divisors must be up to date.
inline int16_t screen_x_of(int64_t x) {
  return static_cast<int16_t>(divide_toward_zero((x - view_x_min) * 10000, divide_x));
}
inline int16_t screen_y_of(int64_t y) {
  return static_cast<int16_t>(divide_toward_zero((view_y_max - y) * 10000, divide_y));
}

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

// Clips a segment with an end outside the enlarged window (clip.cpp).
void clip_and_draw_slow(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// Draws a segment whose ends lie inside the enlarged window as a line, or as
// one pixel when both ends fall on the same pixel. The scales are positive
// after fit_view; the divisions are those of world_to_screen.
inline void draw_screen_segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  update_divisors();
  const int16_t sx1 = screen_x_of(x1), sy1 = screen_y_of(y1);
  const int16_t sx2 = screen_x_of(x2), sy2 = screen_y_of(y2);
  if (sx1 == sx2 && sy1 == sy2) {
    gfx_set_pixel(sx1, sy1);
  } else {
    gfx_move_to(sx1, sy1);
    gfx_line_to(sx2, sy2);
  }
}

// The common case inline: both ends inside the enlarged window.
inline void clip_and_draw(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const int64_t left = view_x_min - clip_margin, below = view_y_min - clip_margin;
  const uint64_t width = static_cast<uint64_t>(static_cast<int64_t>(view_x_max) + clip_margin - left);
  const uint64_t height = static_cast<uint64_t>(static_cast<int64_t>(view_y_max) + clip_margin - below);
  if ((static_cast<uint64_t>(x1 - left) <= width) & (static_cast<uint64_t>(x2 - left) <= width) &
      (static_cast<uint64_t>(y1 - below) <= height) & (static_cast<uint64_t>(y2 - below) <= height))
    draw_screen_segment(x1, y1, x2, y2);
  else
    clip_and_draw_slow(x1, y1, x2, y2);
}

}  // namespace clip_detail
