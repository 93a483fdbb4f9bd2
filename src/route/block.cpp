// Block: closes a road link at the picked node, or opens a closed one.
#include <cmath>
#include <cstdint>
#include <vector>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/screen.h"

namespace {

// The link from the origin to a neighbour in a colour, clipped in world
// coordinates like the map's own links, so that a neighbour far outside the
// view still gives the right direction.
void draw_neighbour_link(uint16_t origin, uint16_t neighbour, uint16_t colour) {
  // From the larger node to the smaller, as the map draws the link: the other
  // way round a line may take other pixels, and the restore would not give
  // back the map's.
  const uint16_t larger = origin > neighbour ? origin : neighbour;
  const uint16_t smaller = origin > neighbour ? neighbour : origin;
  const coord_record& a = pointer_coord[larger - 1];
  const coord_record& b = pointer_coord[smaller - 1];
  gfx_set_colour(static_cast<int16_t>(colour));
  draw_clipped_line(a.x, a.y, b.x, b.y);
}

// The link that the buttons would toggle, in the pick colour: on a
// two-colour screen dashed in it over black, so that it stands apart from
// an open road (solid white) and from a closed one (black) alike. With no
// pick colour (entry 0, as in files written before it had one) the link is
// shown as it will be after the toggle.
void draw_pick(uint16_t origin, uint16_t neighbour) {
  const int16_t pick = colour_of(colour_block_pick);
  if (pick == 0) {
    draw_neighbour_link(origin, neighbour, highlight_colour);
  } else if (video_config.colours == 2) {
    draw_neighbour_link(origin, neighbour, 0);
    gfx_set_line_style(0xF0F0);  // four pixels on, four off
    draw_neighbour_link(origin, neighbour, static_cast<uint16_t>(pick));
    gfx_set_line_style(0xFFFF);
  } else {
    draw_neighbour_link(origin, neighbour, static_cast<uint16_t>(pick));
  }
}

// Every node joined to the origin by a link: first the second nodes of the
// links leaving it, in link order, then the first nodes of the links
// arriving at it along the next_in chain.
void collect_neighbours(uint16_t origin) {
  neighbour_list.clear();
  const first_link_record& index = pointer_eerste_rec[origin - 1];
  for (uint32_t i = index.first_out; i < link_count && pointer_segment[i].first_node == origin; ++i)
    neighbour_list.push_back(pointer_segment[i].second_node);
  // next_in 0 ends the chain; first_in may name the end marker itself.
  for (uint32_t i = index.first_in; i < link_count && pointer_segment[i].second_node == origin;) {
    neighbour_list.push_back(pointer_segment[i].first_node);
    i = pointer_segment[i].next_in;
    if (i == 0) break;
  }
}

// The neighbour nearest to a world point; ties keep the one listed first.
// Distances are truncated to whole units and compared without limit.
uint16_t nearest_neighbour(int32_t x, int32_t y) {
  uint16_t nearest = 0;
  double best = INFINITY;
  for (uint16_t n : neighbour_list) {
    double dx = static_cast<double>(x) - pointer_coord[n - 1].x,
           dy = static_cast<double>(y) - pointer_coord[n - 1].y;
    double d = std::trunc(std::sqrt(dx * dx + dy * dy));
    if (d < best) {
      best = d;
      nearest = n;
    }
  }
  return nearest;
}

// The colours of the highlighted link by the class of its road_type. An open
// or blocked link off any route is highlighted as the map will draw it after
// the toggle and restored as the map draws it now. A link on a fixed route
// takes the route colour as it is (even 0) and the blocked colour.
void choose_colours(uint8_t road_type) {
  const int cls = road_class(road_type);
  if (cls < blocked_class_offset) {
    highlight_colour = colour_of(link_colour_entry(static_cast<uint8_t>(road_type + blocked_type_offset)));
    restore_colour = colour_of(link_colour_entry(road_type));
  } else if (cls < route_class_offset) {
    highlight_colour = colour_of(link_colour_entry(static_cast<uint8_t>(road_type - blocked_type_offset)));
    restore_colour = colour_of(link_colour_entry(road_type));
  } else if (cls < route_class_offset + blocked_class_offset) {
    highlight_colour = colour_of(colour_blocked);
    restore_colour = colour_of(colour_route);
  } else {
    highlight_colour = colour_of(colour_route);
    restore_colour = colour_of(colour_blocked);
  }
}

}  // namespace

void block_command() {
  const uint16_t origin = picked_node;
  collect_neighbours(origin);
  highlighted_neighbour = 0;
  restore_colour = 0;

  bool confirmed = false;
  for (;;) {
    if (left_button_down()) {
      confirmed = true;
      break;
    }
    if (right_button_down()) break;
    pointer_show();
    int32_t x, y;
    screen_to_world(pointer_x(), pointer_y(), &x, &y);
    uint16_t nearest = nearest_neighbour(x, y);
    if (nearest == highlighted_neighbour) continue;
    pointer_hide();
    if (highlighted_neighbour != 0) draw_neighbour_link(origin, highlighted_neighbour, restore_colour);
    mark_link(origin, nearest, mark_find);
    highlighted_neighbour = nearest;
    choose_colours(found_link_type);
    draw_pick(origin, nearest);
    pointer_show();
  }

  if (confirmed) {
    while (left_button_down()) {
    }
    pointer_hide();
    // The toggled link as the map now shows it.
    if (highlighted_neighbour != 0) {
      mark_link(origin, highlighted_neighbour, mark_toggle_block);
      draw_neighbour_link(origin, highlighted_neighbour, highlight_colour);
    }
    return;
  }
  while (right_button_down()) {
  }
  pointer_hide();
  if (highlighted_neighbour != 0) draw_neighbour_link(origin, highlighted_neighbour, restore_colour);
  pointer_show();
  pointer_hide();
}
