// Route search and node picking: the search, Route and Place, nearest-node
// picking, node information, route marking and drawing.
#pragma once
#include <cstdint>

// The search.
extern uint16_t search_start;
extern uint16_t current_node;
extern uint16_t search_iteration;
extern uint32_t candidate_count;
extern uint32_t window_low;
extern uint32_t window_high;
extern uint32_t table_slots;  // slots of pointer_tabel_2 (1024, doubled when the frontier needs it)
void shortest_path_search();

// Picking.
extern int32_t pointer_world_x;
extern int32_t pointer_world_y;
extern uint16_t picked_node;
extern double nearest_distance;
void find_nearest_node();
void pick_node();

// Node information.
extern uint16_t info_node;
void show_node_info();

// Route marking.
extern uint16_t route_end;
extern uint16_t found_link;
extern uint8_t found_link_type;
void draw_route(int16_t restore);
void mark_link(uint16_t a, uint16_t b, int16_t mode);

// Commands.
void route_command();
void place_command();
void route_hover_step();
void show_route_figures();
void add_picked_place();
