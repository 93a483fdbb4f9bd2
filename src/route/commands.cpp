// The Route and Place commands: a trip of one or more legs with a live
// preview and its figures, and the labelling of picked nodes.
#include <cstdio>
#include <cstring>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/parameters.h"

namespace {

// Writes the figures of a distance and a time at a column of the menu bar.
void write_figures(int64_t distance, int64_t time, const char* format, int16_t column, int16_t colour_entry) {
  format_route_figures(message_buffer, sizeof message_buffer, format, distance, time);
  gfx_set_text_position(1, column);
  gfx_set_text_colour(colour_of(colour_entry));
  gfx_output_text(message_buffer);
}

bool settled(uint16_t node) {
  return node >= 1 && node <= node_count && pointer_kortste[node - 1].status == STATUS_SETTLED;
}

// Gives the links of the path from route_end back to search_start the route mark.
void mark_leg() {
  uint16_t node = route_end;
  for (uint32_t steps = 0; node != search_start && steps < node_count; ++steps) {
    const uint16_t pred = pointer_kortste[node - 1].predecessor;
    if (pred == 0 || pred > node_count) break;
    mark_link(pred, node, mark_route);
    node = pred;
  }
}

}  // namespace

// distance_factor turns length units into hundredths of a kilometre; a time
// unit is one length unit at 50 km/h.
void format_route_figures(char* buffer, size_t size, const char* format, int64_t distance, int64_t time) {
  const int64_t scaled = distance * distance_factor;
  const int64_t km = scaled / 100;
  const int64_t tenths = scaled / 10 - km * 10;
  int64_t minutes = time * distance_factor * 60 / 5000;
  const int64_t hours = minutes / 60;
  minutes -= hours * 60;
  std::snprintf(buffer, size, format, static_cast<long>(km), static_cast<long>(tenths),
                static_cast<long>(hours), static_cast<long>(minutes));
}

void show_route_figures() {
  leg_distance = pointer_kortste[route_end - 1].distance;
  leg_time = pointer_kortste[route_end - 1].time;
  write_figures(leg_distance, leg_time, leg_figures_format, 50, colour_route);
  write_figures(total_distance + leg_distance, total_time + leg_time, trip_figures_format, 66, colour_trip);
}

void route_hover_step() {
  screen_to_world(pointer_x(), pointer_y(), &pointer_world_x, &pointer_world_y);
  find_nearest_node();
  route_end = picked_node;
  if (!settled(route_end) || route_end == shown_node) return;

  show_node_number_line(picked_node);

  if (shown_node != 0) {
    route_end = shown_node;
    draw_route(1);
  }
  show_node_info();

  route_end = picked_node;
  gfx_set_colour(colour_of(colour_route));
  draw_route(0);
  show_route_figures();
  shown_node = picked_node;
}

void add_picked_place() {
  if (info_place < 1) return;
  if (picked_node == 0 || picked_node > node_count) return;

  ++added_place_count;
  const size_t entries = static_cast<size_t>(place_count) + static_cast<size_t>(added_place_count) + 1;
  place_entry* grown = platform_realloc_array(pointer_plaats, entries);
  if (grown == nullptr) {
    --added_place_count;
    fatal_errorf("Not enough memory to reallocate  pointer_plaats");
  }
  pointer_plaats = grown;

  place_entry& e = pointer_plaats[place_count + added_place_count];
  e.x = pointer_coord[picked_node - 1].x;
  e.y = pointer_coord[picked_node - 1].y;
  std::memcpy(e.name, pointer_plaats[0].name, sizeof e.name);
}

void route_command() {
  total_distance = 0;
  total_time = 0;

  pick_node();
  if (abort_flag) {
    pointer_hide();
    return;
  }
  add_picked_place();
  search_start = picked_node;
  // The search shows the route to the node under the pointer as it goes.
  search_progress = route_hover_step;

  for (;;) {
    pointer_show();
    shown_node = 0;
    shortest_path_search();

    for (;;) {
      if (left_button_down()) break;
      if (right_button_down()) break;
      if (abort_flag) break;
      route_hover_step();
    }
    pointer_hide();

    if (right_button_down()) {
      while (right_button_down()) {
      }
      break;
    }
    while (left_button_down()) {
    }
    if (!settled(route_end)) break;

    abort_flag = 0;
    total_distance += pointer_kortste[route_end - 1].distance;
    total_time += pointer_kortste[route_end - 1].time;
    add_picked_place();
    mark_leg();
    search_start = route_end;
  }

  // End of the trip: the preview goes, and so does the last label box. The
  // preview's drawing shows the pointer again; it is hidden before the box is
  // put back, or the keyboard's XOR arrow, where it lies over the box, would
  // be erased by the box and then drawn once more by the hiding.
  if (shown_node != 0) {
    route_end = shown_node;
    draw_route(1);
  }
  pointer_hide();
  restore_label_box();
  abort_flag = 1;
  pointer_hide();
}

void place_command() {
  while (!abort_flag) {
    pick_node();
    if (!abort_flag) add_picked_place();
  }
  pointer_hide();
}
