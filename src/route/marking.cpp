// Route marking and drawing: the path of a settled node drawn back to the
// start of the search, and the road_type changes that mark a fixed route or
// toggle a blocked link.
#include <utility>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "pointer/pointer.h"
#include "route/route.h"

namespace {

// One link of the route between nodes a and b, clipped in world coordinates
// as the map draws its links (a node far outside a small view would
// otherwise give a screen point whose 16 bits have wrapped onto the screen),
// and like the map from its larger node to its smaller one: a line drawn
// the other way round may take other pixels, and the wiping of a preview
// must give back exactly the pixels of the map.
void draw_route_link(uint16_t a, uint16_t b) {
  if (a < b) std::swap(a, b);
  const coord_record p = pointer_coord[a - 1], q = pointer_coord[b - 1];
  draw_clipped_line(p.x, p.y, q.x, q.y);
}

}  // namespace

// From route_end back to search_start, each link from the node to its
// predecessor.
void draw_route(int16_t restore) {
  if (route_end == 0 || route_end > node_count || search_start == 0 || search_start > node_count) return;

  if (restore != 0) {
    gfx_set_line_style(0xFFFF);
  } else if (colour_table[colour_route] == 0) {
    gfx_set_line_style(0x9249);  // one pixel in three: visible even in the background colour
  }

  const work_record* p = &pointer_kortste[route_end - 1];
  uint16_t node = route_end;
  pointer_hide();

  // A settled node's predecessors lead back to the start; the walk never takes
  // more steps than there are nodes, whatever the records hold.
  for (uint32_t steps = 0; p->predecessor != search_start && steps < node_count; ++steps) {
    const uint16_t q = p->predecessor;
    if (q == 0 || q > node_count) break;
    if (restore != 0) gfx_set_colour(colour_of(link_colour_entry(p->link_type)));
    draw_route_link(node, q);
    node = q;
    p = &pointer_kortste[q - 1];
  }
  if (restore != 0) gfx_set_colour(colour_of(link_colour_entry(p->link_type)));
  draw_route_link(node, search_start);

  pointer_show();
  gfx_set_line_style(0xFFFF);
}

// All links between a and b are stored among the links whose first node is
// the larger of the two, so only those are looked at; parallel links are all
// changed alike.
void mark_link(uint16_t a, uint16_t b, int16_t mode) {
  if (a < b) {
    const uint16_t t = a;
    a = b;
    b = t;
  }
  if (a == 0 || a > node_count) return;

  for (uint32_t l = pointer_eerste_rec[a - 1].first_out; l < link_count && pointer_segment[l].first_node == a;
       ++l) {
    if (pointer_segment[l].second_node != b) continue;
    found_link = static_cast<uint16_t>(l);
    found_link_type = pointer_weg_type[l];
    uint8_t& type = pointer_weg_type[l];
    const int c = road_class(type);
    switch (mode) {
      case mark_route:
        if (c < route_class_offset) type = static_cast<uint8_t>(type + route_type_offset);
        break;
      case mark_toggle_block: {
        // Classes 0..2 and 6..8 are open; the others are taken as blocked.
        const bool open = c < blocked_class_offset ||
                          (c >= route_class_offset && c < route_class_offset + blocked_class_offset);
        if (open)
          type = static_cast<uint8_t>(type + blocked_type_offset);
        else
          type = static_cast<uint8_t>(type - blocked_type_offset);
        break;
      }
      default:
        break;
    }
  }
}
