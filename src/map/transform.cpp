// The view window, its scales and the transform between world coordinates
// and screen pixels.
#include <cstdint>
#include <limits>

#include "map/map.h"
#include "state/screen.h"

namespace {

// Keeps a 64-bit intermediate inside the signed 32-bit range of the globals.
// Results that fit are unchanged.
int32_t saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t truncate_double(double v) {
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The window fit_view made last and the geometry it was made for.
struct fitted_view {
  bool made;
  int32_t x_min, y_min, x_max, y_max;
  int16_t right, bottom, cell;
  double aspect;
};
fitted_view last_fit;

}  // namespace

bool view_is_fitted() {
  return last_fit.made && last_fit.x_min == view_x_min && last_fit.y_min == view_y_min &&
         last_fit.x_max == view_x_max && last_fit.y_max == view_y_max && last_fit.right == map_right &&
         last_fit.bottom == map_bottom && last_fit.cell == cell_height && last_fit.aspect == aspect_factor;
}

// Keeps the centre of the requested window, gives both scales the shape of
// the display's pixels and widens the window in the direction that needs it.
// The products are formed in 64 bits so that very large windows still fit.
void fit_view() {
  // A window of a single point (all nodes in one place) gets 4 x 4 world
  // units around it, as a Zoom on one pixel does, so the scales stay positive.
  if (view_x_max == view_x_min && view_y_max == view_y_min) {
    int32_t mx = view_x_min, my = view_y_min;
    view_x_min = mx - 2;
    view_x_max = mx + 2;
    view_y_min = my - 2;
    view_y_max = my + 2;
  }

  int64_t sxr = (static_cast<int64_t>(view_x_max) - view_x_min) * 10000 / map_right;
  int64_t syr = (static_cast<int64_t>(view_y_max) - view_y_min) * 10000 / (map_bottom - cell_height);
  double t = static_cast<double>(sxr) / aspect_factor;
  if (static_cast<double>(syr) < t) {
    scale_x = saturate(sxr);
    scale_y = truncate_double(t);
  } else {
    scale_y = saturate(syr);
    scale_x = truncate_double(static_cast<double>(syr) * aspect_factor);
  }
  // Only a window turned inside out could give a scale below 1; the
  // transform divides by both.
  if (scale_x < 1) scale_x = 1;
  if (scale_y < 1) scale_y = 1;

  int64_t cx = (static_cast<int64_t>(view_x_min) + view_x_max) / 2;
  int64_t cy = (static_cast<int64_t>(view_y_min) + view_y_max) / 2;
  int64_t hx = static_cast<int64_t>(scale_x) * map_right / 20000;
  int64_t hy = static_cast<int64_t>(scale_y) * map_bottom / 20000;
  view_x_min = saturate(cx - hx);
  view_x_max = saturate(cx + hx);
  view_y_min = saturate(cy - hy);
  view_y_max = saturate(cy + hy);
  last_fit = {true,      view_x_min, view_y_min,  view_x_max,   view_y_max,
              map_right, map_bottom, cell_height, aspect_factor};
}

// World y grows upwards, screen y downwards; view_y_max lies on row 0. The
// low 16 bits of the quotient are the pixel coordinate.
void world_to_screen(int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
  *sx = static_cast<int16_t>((static_cast<int64_t>(x) - view_x_min) * 10000 / scale_x);
  *sy = static_cast<int16_t>((static_cast<int64_t>(view_y_max) - y) * 10000 / scale_y);
}

void screen_to_world(int16_t px, int16_t py, int32_t* x, int32_t* y) {
  *x = static_cast<int32_t>(static_cast<int64_t>(px) * scale_x / 10000 + view_x_min);
  *y = static_cast<int32_t>(view_y_max - static_cast<int64_t>(py) * scale_y / 10000);
}
