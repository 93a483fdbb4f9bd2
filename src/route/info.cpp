// Node information: the name of the node under the pointer from the PLACES
// file, its number and coordinates on the menu bar, and a name label on the
// map drawn over a saved piece of the picture.
#include <cstdint>
#include <cstdio>

#include "map/map.h"
#include "network/files.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"

namespace {

// Reads PLACES record r (counted from 1) into the name buffer, entry 0 of
// pointer_plaats. The file stays open for the whole run; each lookup rewinds
// and seeks anew.
void read_places_record(uint16_t r) {
  if (places_file == nullptr) fatal_errorf("Error in seek file PLACES");
  switch (places_read_record(places_file, r, pointer_plaats[0].name)) {
    case places_read_result::seek_failed:
      fatal_errorf("Error in seek file PLACES");
    case places_read_result::short_read:
      fatal_errorf("Error in read file PLACES");
    case places_read_result::ok:
      break;
  }
}

// The node's pixel as world_to_screen gives it, but kept at the ends of the
// 16-bit range instead of wrapping: a node far outside a small view (the
// nearest one to a pointer over an empty part of the map) would otherwise get
// its label drawn somewhere inside the view.
void label_point(const coord_record& c, int16_t* sx, int16_t* sy) {
  auto keep = [](int64_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
  };
  *sx = keep((static_cast<int64_t>(c.x) - view_x_min) * 10000 / scale_x);
  *sy = keep((static_cast<int64_t>(view_y_max) - c.y) * 10000 / scale_y);
}

}  // namespace

void restore_label_box() {
  if (!label_saved) return;
  gfx_put_image(label_left, label_top, place_image, GFX_PUT_REPLACE);
}

void show_node_info() {
  if (picked_node == 0 || picked_node > node_count) return;
  if (static_cast<int32_t>(picked_node) == info_node) return;

  if (info_place != -1) {
    pointer_hide();
    restore_label_box();
    pointer_show();
  }

  const uint16_t r = pointer_ingang[picked_node - 1];
  if (static_cast<int32_t>(r) != info_place) {
    info_place = r;
    if (r != 0) {
      read_places_record(r);
      std::snprintf(message_buffer, sizeof message_buffer, "%26.26s", pointer_plaats[0].name);
    } else {
      std::snprintf(message_buffer, sizeof message_buffer, "%26s", "");
    }
    gfx_set_text_colour(colour_of(colour_bar_highlight));
    gfx_set_text_position(1, 1);
    gfx_output_text(message_buffer);
  }

  const coord_record c = pointer_coord[picked_node - 1];
  int16_t sx, sy;
  label_point(c, &sx, &sy);

  // The box covers the label: 97 x 9 pixels from the node's point up and to
  // the right, cut to the map area (and never onto the menu bar).
  int32_t left = sx, right = sx + 96, top = sy - 8, bottom = sy;
  if (left < 0) left = 0;
  if (right > map_right) right = map_right;
  if (top < cell_height) top = cell_height;
  if (bottom > map_bottom) bottom = map_bottom;
  if (left > right || top > bottom) {
    left = right;
    top = bottom;
  }
  label_left = static_cast<int16_t>(left);
  label_right = static_cast<int16_t>(right);
  label_top = static_cast<int16_t>(top);
  label_bottom = static_cast<int16_t>(bottom);

  pointer_hide();
  gfx_get_image(label_left, label_top, label_right, label_bottom, place_image);
  label_saved = true;

  if (r != 0) {
    // The map label leaves out the first six characters of the name.
    for (int k = 0; k < 12; ++k) {
      draw_rom_char(static_cast<int16_t>(sx + 8 * k), static_cast<int16_t>(sy - 8),
                    static_cast<int16_t>(static_cast<int8_t>(pointer_plaats[0].name[6 + k])),
                    colour_of(colour_annotation), 1);
    }
  }
  pointer_show();
  info_node = static_cast<int16_t>(picked_node);
  show_node_number_line(picked_node);
}

void show_node_number_line(uint16_t node) {
  const coord_record c = pointer_coord[node - 1];
  std::snprintf(message_buffer, sizeof message_buffer, "v%6u x%5li y%5li", static_cast<unsigned>(node),
                static_cast<long>(static_cast<int32_t>(c.x) * coordinate_factor),
                static_cast<long>(static_cast<int32_t>(c.y) * coordinate_factor));
  gfx_set_text_position(1, 28);
  gfx_set_text_colour(colour_of(colour_bar_text));
  gfx_output_text(message_buffer);
}
