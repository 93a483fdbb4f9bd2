// Route search and node picking: the search, Route and Place, nearest-node
// picking, node information, route marking and drawing.
#pragma once
#include <cstddef>
#include <cstdint>

// The search.
extern uint16_t search_start;
extern uint16_t current_node;
extern uint16_t search_iteration;
extern uint32_t candidate_count;
extern uint32_t window_low;
extern uint32_t window_high;
void shortest_path_search();

// Picking.
extern int32_t pointer_world_x;
extern int32_t pointer_world_y;
extern uint16_t picked_node;
extern double nearest_distance;  // a whole number: the distance truncated toward zero
void find_nearest_node();
void pick_node();

// Node information and the label box on the map.
extern int16_t info_node;   // node last shown, -1 = none
extern int32_t info_place;  // PLACES record last shown, -1 = none since the last reset
extern int16_t label_left, label_top, label_right, label_bottom;
extern bool label_saved;  // the PLACE image holds a saved picture (false until the first box)
void show_node_info();
// Puts the picture saved under the last label box back in place (replace
// mode), which removes the box; does nothing while no box has been saved.
void restore_label_box();

// Route marking.
extern uint16_t route_end;
extern uint16_t found_link;
extern uint8_t found_link_type;
void draw_route(int16_t restore);
// mark_link finds the links between two nodes (found_link and
// found_link_type: the last of them, its road_type before the change) and
// changes them by the mode.
enum mark_mode : int16_t {
  mark_find = 0,          // no change
  mark_route = 1,         // an open or blocked link gets the route mark
  mark_toggle_block = 2,  // an open link is blocked, a blocked one opened
};
void mark_link(uint16_t a, uint16_t b, int16_t mode);

// Commands.
extern uint16_t shown_node;
extern int32_t leg_distance, leg_time;
extern int64_t total_distance, total_time;
void route_command();
void place_command();
void route_hover_step();
void show_route_figures();
// The bar's "km.tenths Km hours:minutes" text of a distance and a time, with
// `format` "%5li.%1li Km%3li:%2li" (a leg) or "%4li.%1li Km%3li:%2li" (the
// trip), in 64-bit arithmetic. The query tool writes the same figures.
void format_route_figures(char* buffer, size_t size, const char* format, int64_t distance, int64_t time);
void add_picked_place();
