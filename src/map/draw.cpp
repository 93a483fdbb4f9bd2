// The map drawing: background, links in the colours of their kind and state,
// border lines, place names and the scale bar.
#include <cstdint>
#include <cstdio>

#include "frame/frame.h"
#include "map/clip.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "ui/ui.h"

namespace {

void set_map_clip_region() { gfx_set_clip_region(0, cell_height, map_right, map_bottom); }

}  // namespace

void draw_map() {
  int16_t w = video_config.x_pixels, h = video_config.y_pixels;
  // The whole screen below the menu bar is cleared, the strips right of and
  // below the map area included.
  gfx_set_colour(colour_of(colour_background));
  gfx_set_clip_region(0, cell_height, w - 1, h - 1);
  gfx_rectangle(true, 0, cell_height, w - 1, h - 1);
  set_map_clip_region();
  // The isochrone commands redraw on their own scale; Coord never reaches here.
  if (menu_choice < menu_coord) fit_view();
  draw_links();
  draw_border();
  draw_place_names();
  draw_scale_bar();
  set_map_clip_region();
}

namespace {

// The screen position and the region code of every node for the drawing
// under way. A link with both ends inside the enlarged clip window is drawn
// from these, and one with both ends beyond a common edge is dropped,
// exactly as draw_clipped_line would do; only the others go through the
// clipping. Node numbers are 16-bit.
struct screen_point {
  int16_t x, y;
};
screen_point node_screen[65536];
uint8_t node_code[65536];

void place_nodes_on_screen() {
  using namespace clip_detail;
  update_divisors();
  for (uint32_t n = 0; n < node_count; ++n) {
    const int64_t x = pointer_coord[n].x, y = pointer_coord[n].y;
    node_code[n] = (uint8_t)region_code(x, y);
    node_screen[n].x = (int16_t)divide_toward_zero((x - view_x_min) * 10000, divide_x);
    node_screen[n].y = (int16_t)divide_toward_zero((view_y_max - y) * 10000, divide_y);
  }
}

}  // namespace

// Every link in array order. A drawing after Clear (and the first one at
// start-up, menu_choice 0) takes the fixed-route marks off the links.
void draw_links() {
  // The colour of every road_type byte, fixed once per drawing.
  int16_t colour_of_type[256];
  for (int t = 0; t < 256; ++t) colour_of_type[t] = colour_of(link_colour_entry(static_cast<uint8_t>(t)));
  place_nodes_on_screen();

  const bool remove_marks = menu_choice == menu_clear;
  int16_t current = -1;
  for (uint32_t i = 0; i < link_count; ++i) {
    uint8_t type = pointer_weg_type[i];
    if (remove_marks && road_class(type) >= route_class_offset) {
      type = static_cast<uint8_t>(type - route_type_offset);
      pointer_weg_type[i] = type;
    }
    const int16_t colour = colour_of_type[type];
    if (colour != current) {
      gfx_set_colour(colour);
      current = colour;
    }
    const uint32_t a = pointer_segment[i].first_node - 1u, b = pointer_segment[i].second_node - 1u;
    const uint8_t ca = node_code[a], cb = node_code[b];
    if ((ca | cb) == 0) {
      const screen_point p = node_screen[a], q = node_screen[b];
      if (p.x == q.x && p.y == q.y) {
        gfx_set_pixel(p.x, p.y);
      } else {
        gfx_move_to(p.x, p.y);
        gfx_line_to(q.x, q.y);
      }
    } else if ((ca & cb) == 0) {
      clip_detail::clip_and_draw_slow(pointer_coord[a].x, pointer_coord[a].y, pointer_coord[b].x,
                                      pointer_coord[b].y);
    }
  }
}

void draw_border() {
  gfx_set_colour(colour_of(colour_border));
  for (uint32_t i = 0; i < border_count; ++i) {
    const border_segment& s = border_segments[i];
    draw_clipped_line(s.x1, s.y1, s.x2, s.y2);
  }
}

// Places up to one window width or height beyond each edge are drawn, so
// that labels starting outside can reach into the map. The label is the
// twelve characters from the seventh of the name field, standing on the row
// above the place's position.
void draw_place_names() {
  int64_t x_low = 2 * (int64_t)view_x_min - view_x_max;
  int64_t x_high = 2 * (int64_t)view_x_max - view_x_min;
  int64_t y_low = 2 * (int64_t)view_y_min - view_y_max;
  int64_t y_high = 2 * (int64_t)view_y_max - view_y_min;
  for (int pass = 0; pass < 2; ++pass) {
    int32_t first = pass == 0 ? 1 : place_count + 1;
    int32_t last = pass == 0 ? place_count : place_count + added_place_count;
    int16_t colour = colour_of(pass == 0 ? colour_place_list : colour_annotation);
    for (int32_t e = first; e <= last; ++e) {
      const place_entry& p = pointer_plaats[e];
      if (!(x_low < p.x && p.x < x_high && y_low < p.y && p.y < y_high)) continue;
      int16_t sx, sy;
      world_to_screen(p.x, p.y, &sx, &sy);
      for (int16_t k = 0; k < 12; ++k)
        draw_rom_char((int16_t)(sx + 8 * k), (int16_t)(sy - 8), (int16_t)(signed char)p.name[6 + k],
                      colour, 1);
    }
  }
}

// A bar of 80 to 200 pixels at the bottom left of the screen in round units.
// One world unit is taken as 100 m: the bar computes with a distance factor
// of its own, 10 (tens of metres per world unit), whatever the parameter file
// says. The products are formed in 64 bits for very large windows.
void draw_scale_bar() {
  const int64_t f = 10;
  int16_t w = video_config.x_pixels, h = video_config.y_pixels;
  int64_t l = (int64_t)scale_x * 10 / 5;
  int64_t step = 1;
  for (int n = 0; n < 8; ++n) {
    if (step * 100 > l) break;
    step *= 10;
  }
  int64_t m = step * 20 > l ? 1 : step * 50 > l ? 2 : 5;
  int16_t len = (int16_t)(m * step * 10000 / ((int64_t)scale_x * f));

  gfx_set_clip_region(0, 0, w - 1, h - 1);
  gfx_set_colour(colour_of(colour_annotation));
  int16_t y0 = h - 1;
  gfx_move_to(0, y0);
  gfx_line_to(len, y0);
  gfx_move_to(0, y0 - 2);
  gfx_line_to(len, y0 - 2);
  for (int64_t j = 0; j <= m; ++j) {
    int16_t xj = (int16_t)(j * len / m);
    gfx_move_to(xj, y0);
    gfx_line_to(xj, (int16_t)(y0 - (j == 0 || j == m ? 6 : 4)));
  }

  if (step < 100)
    snprintf(message_buffer, sizeof message_buffer, "%6li m*", (long)(m * step * 10));
  else
    snprintf(message_buffer, sizeof message_buffer, "%6li Km*", (long)(m * step / 100));
  for (int16_t k = 0; message_buffer[k] != '\0' && message_buffer[k] != '*'; ++k)
    draw_rom_char((int16_t)(len - 52 + 8 * k), (int16_t)(y0 - 12), (int16_t)(signed char)message_buffer[k],
                  colour_of(colour_annotation), 1);
}
