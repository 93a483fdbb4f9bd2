// Route search and the commands on it: the search, Route and Place, Block,
// IsoDis and IsoTim, nearest-node picking, node information, route marking
// and drawing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The search. Its state is the thread's own (as are the work records and
// the candidate table, network.h): the planner runs every search on its one
// thread, and a tool may run searches on several threads at once over the
// same network, each on state of its own (the network is only read).
extern thread_local constinit uint16_t search_start;
extern thread_local constinit uint16_t current_node;
extern thread_local constinit uint16_t search_iteration;
extern thread_local constinit uint32_t candidate_count;
extern thread_local constinit uint32_t window_low;
extern thread_local constinit uint32_t window_high;
void shortest_path_search();
// While the Route command runs the search (menu_choice menu_route), the
// search calls this every 512 iterations and stops when a button is down
// after it; route_command sets it to its route_hover_step.
extern void (*search_progress)();

// Picking.
extern int32_t pointer_world_x;
extern int32_t pointer_world_y;
extern uint16_t picked_node;
extern double nearest_distance;  // a whole number: the distance truncated toward zero
void find_nearest_node();
void pick_node();

// Node information and the label box on the map.
// The PLACE image: allocated by the menu loop at entry for the rectangle
// (0,0)-(96,8), released at Quit; node picking saves the picture under its
// label box in it.
extern void* place_image;
extern int16_t info_node;   // node last shown, -1 = none
extern int32_t info_place;  // PLACES record last shown, -1 = none since the last reset
extern int16_t label_left, label_top, label_right, label_bottom;
extern bool label_saved;  // the PLACE image holds a saved picture (false until the first box)
void show_node_info();
// The bar's node number line of `node`: "v%6u x%5li y%5li", the number and
// the coordinates times coordinate_factor, at row 1, column 28, in entry 23.
void show_node_number_line(uint16_t node);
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
// `format` leg_figures_format (a leg) or trip_figures_format (the trip, one
// column narrower), in 64-bit arithmetic. The query tool writes the same
// figures.
constexpr const char* leg_figures_format = "%5li.%1li Km%3li:%2li";
constexpr const char* trip_figures_format = "%4li.%1li Km%3li:%2li";
void format_route_figures(char* buffer, size_t size, const char* format, int64_t distance, int64_t time);
void add_picked_place();

// Isochrones: the mode isochrones_by_distance (IsoDis), any other by time
// (IsoTim: isochrones_by_time).
constexpr int16_t isochrones_by_distance = 'd';
constexpr int16_t isochrones_by_time = 't';
extern int16_t cell_half_width, cell_half_height;  // half size of a painted square, pixels
void draw_isochrones(int16_t mode);
// Sets the half sizes from the scales: the pixels per world unit, at least 2.
void set_isochrone_cell_size();
// Paints the square of one node (numbered from 1) in the colour of its band;
// nodes that no search of the command reached are left as they are.
// The banded value of a node: distance x distance_factor by distance,
// time x distance_factor x 2 by time; and the colour entry
// (colour_isochrone_first to colour_isochrone_last) of its band. The query tool reports the same.
int64_t isochrone_value(int16_t mode, uint16_t distance, uint16_t time);
int16_t isochrone_band_entry(int64_t iso_value);
void paint_isochrone_cell(int16_t mode, uint16_t node);

// Block: the neighbours of the picked node (every one, a neighbour joined by
// two links twice), the one whose link is highlighted (0 = none) and the
// colours that draw that link as it will be after the toggle and as it was.
// While picked it is drawn in colour entry colour_block_pick.
extern std::vector<uint16_t> neighbour_list;
extern uint16_t highlighted_neighbour;
extern uint16_t highlight_colour, restore_colour;
void block_command();
