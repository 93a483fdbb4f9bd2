// The Coord command: the world coordinates under the pointer, shown on the
// menu bar while the pointer moves over the map, until the right button.
#include <cinttypes>
#include <cstdio>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "ui/ui.h"

void coord_command() {
  pointer_show();
  last_pointer_x = 0;
  last_pointer_y = 0;
  gfx_set_text_colour(colour_of(colour_bar_highlight));
  while (right_button_down() == 0) {
    // Nothing is written while the pointer rests.
    if (pointer_x() == last_pointer_x && pointer_y() == last_pointer_y) continue;
    last_pointer_x = pointer_x();
    last_pointer_y = pointer_y();
    screen_to_world(last_pointer_x, last_pointer_y, &pointer_world_x, &pointer_world_y);
    // The trailing blanks remove what a longer value left before; a value
    // of more than 8 digits is shown in full.
    gfx_set_text_position(1, 28);
    std::snprintf(message_buffer, sizeof message_buffer, "x %8" PRId64 "     ",
                  static_cast<int64_t>(pointer_world_x) * coordinate_factor);
    gfx_output_text(message_buffer);
    gfx_set_text_position(1, 48);
    std::snprintf(message_buffer, sizeof message_buffer, "y %8" PRId64 "     ",
                  static_cast<int64_t>(pointer_world_y) * coordinate_factor);
    gfx_output_text(message_buffer);
  }
  pointer_hide();
  while (right_button_down() != 0) {
  }
}
