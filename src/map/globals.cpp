// The map subsystem's globals: the view window and its scales, the
// isochrone squares, Block's state and the clipping's divisors.
#include <cstdint>

#include "map/clip.h"
#include "map/map.h"

int32_t view_x_min, view_y_min, view_x_max, view_y_max;
int32_t scale_x = 10000, scale_y = 10000;

namespace clip_detail {
int32_t divisor_scale_x = 0, divisor_scale_y = 0;
exact_divisor divide_x, divide_y;
}  // namespace clip_detail
