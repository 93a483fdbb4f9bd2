// Placeholder definitions until picking, node information, marking and the commands land.
#include "route/route.h"
int32_t pointer_world_x, pointer_world_y;
uint16_t picked_node;
double nearest_distance;
uint16_t info_node;
uint16_t route_end, found_link;
uint8_t found_link_type;
void find_nearest_node() {}
void pick_node() {}
void show_node_info() {}
void draw_route(int16_t) {}
void mark_link(uint16_t, uint16_t, int16_t) {}
void route_command() {}
void place_command() {}
void route_hover_step() {}
void show_route_figures() {}
void add_picked_place() {}
