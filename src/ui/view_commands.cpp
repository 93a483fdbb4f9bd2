// The view commands: Clear returns to the whole network, Shrink doubles the
// window about its centre, Zoom takes the rectangle dragged with a rubber band.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/screen.h"
#include "ui/ui.h"

namespace {

// The screen under the band's top, right, bottom and left edges.
void* band_top;
void* band_right;
void* band_bottom;
void* band_left;

int32_t saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void* save_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  void* image = platform_alloc(gfx_image_size(x1, y1, x2, y2));
  if (image == nullptr) fatal_errorf("Not enough memory for rubber band\n");
  gfx_get_image(x1, y1, x2, y2, image);
  return image;
}

void release_band() {
  platform_free(band_top);
  platform_free(band_right);
  platform_free(band_bottom);
  platform_free(band_left);
  band_top = band_right = band_bottom = band_left = nullptr;
}

// A side of the new window narrower than 4 world units is widened to 4
// about its middle.
void widen(int32_t* a, int32_t* b) {
  if (std::llabs(static_cast<int64_t>(*b) - *a) < 4) {
    int64_t m = (static_cast<int64_t>(*a) + *b) / 2;
    *a = saturate(m - 2);
    *b = saturate(m + 2);
  }
}

}  // namespace

void clear_view() {
  view_x_min = map_x_min;
  view_x_max = map_x_max;
  view_y_min = map_y_min;
  view_y_max = map_y_max;
  added_place_count = 0;
  place_entry* places = platform_realloc_array(pointer_plaats, static_cast<size_t>(place_count + 1));
  if (places == nullptr) fatal_errorf("Not enough memory to reallocate  pointer_plaats");
  pointer_plaats = places;
}

// The window doubles in each direction; it keeps to the range of the view
// coordinates, so that repeated Shrink ends at the largest window there is.
void shrink_view() {
  int64_t dx = (static_cast<int64_t>(view_x_max) - view_x_min) / 2;
  int64_t dy = (static_cast<int64_t>(view_y_max) - view_y_min) / 2;
  view_x_min = saturate(view_x_min - dx);
  view_x_max = saturate(view_x_max + dx);
  view_y_min = saturate(view_y_min - dy);
  view_y_max = saturate(view_y_max + dy);
}

void zoom_click() {
  while (abort_flag == 0 && left_button_down() == 0) {
    if (right_button_down() != 0) {
      while (right_button_down() != 0) {
      }
      abort_flag = 1;
    }
  }
  if (abort_flag == 1) return;
  screen_to_world(pointer_x(), pointer_y(), &pointer_world_x, &pointer_world_y);
  while (left_button_down() != 0) {
  }
}

void band_draw() {
  band_x1 = anchor_x < last_pointer_x ? anchor_x : last_pointer_x;
  band_x2 = anchor_x < last_pointer_x ? last_pointer_x : anchor_x;
  band_y1 = anchor_y < last_pointer_y ? anchor_y : last_pointer_y;
  band_y2 = anchor_y < last_pointer_y ? last_pointer_y : anchor_y;
  band_top = save_edge(band_x1, band_y1, band_x2, band_y1);
  band_right = save_edge(band_x2, band_y1, band_x2, band_y2);
  band_bottom = save_edge(band_x1, band_y2, band_x2, band_y2);
  band_left = save_edge(band_x1, band_y1, band_x1, band_y2);
  gfx_set_colour(colour_of(colour_rubber_band));
  gfx_rectangle(false, band_x1, band_y1, band_x2, band_y2);
  gfx_set_colour(colour_of(colour_bar_highlight));
}

void band_erase() {
  if (band_top == nullptr) return;
  gfx_put_image(band_x1, band_y1, band_left, GFX_PUT_REPLACE);
  gfx_put_image(band_x1, band_y2, band_bottom, GFX_PUT_REPLACE);
  gfx_put_image(band_x2, band_y1, band_right, GFX_PUT_REPLACE);
  gfx_put_image(band_x1, band_y1, band_top, GFX_PUT_REPLACE);
  release_band();
}

void zoom_view() {
  pointer_x_range(1, map_right);
  pointer_show();
  zoom_click();
  pointer_hide();
  if (abort_flag == 1) {
    gfx_set_colour(colour_of(colour_bar_highlight));
    return;
  }
  int32_t x1 = pointer_world_x, y1 = pointer_world_y;

  // The anchor is where the pointer is after the first button came up.
  anchor_x = pointer_x();
  anchor_y = pointer_y();
  last_pointer_x = pointer_x();
  last_pointer_y = pointer_y();
  band_draw();
  while (left_button_down() == 0) {
    if (right_button_down() != 0) break;
    pointer_show();
    if (pointer_x() == last_pointer_x && pointer_y() == last_pointer_y) continue;
    pointer_hide();
    band_erase();
    last_pointer_x = pointer_x();
    last_pointer_y = pointer_y();
    band_draw();
  }

  // With the left button still down the click is taken at once; after the
  // right button the click waits for its release and cancels.
  zoom_click();
  pointer_hide();
  if (abort_flag == 1) {
    band_erase();
    gfx_set_colour(colour_of(colour_bar_highlight));
    return;
  }
  // The band stays on the screen: the redraw that follows fills the map area.
  release_band();
  int32_t x2 = pointer_world_x, y2 = pointer_world_y;
  widen(&x1, &x2);
  widen(&y1, &y2);
  view_x_min = x1 < x2 ? x1 : x2;
  view_x_max = x1 < x2 ? x2 : x1;
  view_y_min = y1 < y2 ? y1 : y2;
  view_y_max = y1 < y2 ? y2 : y1;
  gfx_set_colour(colour_of(colour_bar_highlight));
}
