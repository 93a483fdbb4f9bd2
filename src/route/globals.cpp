// The route subsystem's globals: the search, picking, node information,
// route marking and the commands.
#include <vector>

#include "route/route.h"

thread_local constinit uint16_t search_start;
thread_local constinit uint16_t current_node;
thread_local constinit uint16_t search_iteration;
thread_local constinit uint32_t candidate_count;
thread_local constinit uint32_t window_low;
thread_local constinit uint32_t window_high;
void (*search_progress)() = nullptr;

int32_t pointer_world_x, pointer_world_y;
uint16_t picked_node;
double nearest_distance;

int16_t info_node = -1;
// Wider than a node number: a PLACES record number can be anything up to
// 65535, and every one of them must stay distinct from the -1 of "none".
int32_t info_place = -1;
int16_t label_left, label_top, label_right, label_bottom;
bool label_saved;
void* place_image;

uint16_t route_end;
uint16_t found_link;
uint8_t found_link_type;

uint16_t shown_node;
int32_t leg_distance, leg_time;
// The trip totals and every product with distance_factor are 64-bit, so that
// long trips never show wrapped figures.
int64_t total_distance, total_time;

int16_t cell_half_width = 2, cell_half_height = 2;
std::vector<uint16_t> neighbour_list;
uint16_t highlighted_neighbour;
uint16_t highlight_colour, restore_colour;
