// Map display: view window and transform, drawing, clipping, ROM-font text,
// isochrones and the Block command.
#pragma once
#include <cstdint>
#include <vector>

extern int32_t view_x_min, view_y_min, view_x_max, view_y_max;
extern int32_t scale_x, scale_y;  // world units per pixel x 10000

void fit_view();
// Whether the view window is the one the last fit_view made, for the screen
// geometry of then. The map drawing fits only a window that is not: a fresh
// one set by Clear, Shrink or Zoom. Fitting a fitted window again would widen
// it, so a redraw of the same view (after the help pages) keeps it.
bool view_is_fitted();
void world_to_screen(int32_t x, int32_t y, int16_t* sx, int16_t* sy);
void screen_to_world(int16_t px, int16_t py, int32_t* x, int32_t* y);
void draw_map();
void draw_links();
void draw_border();
void draw_place_names();
void draw_scale_bar();
void draw_rom_char(int16_t x, int16_t y, int16_t code, int16_t colour, int16_t size);

int16_t outcode(int32_t x, int32_t y);
void draw_clipped_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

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
// colours that draw that link highlighted and as it was.
extern std::vector<uint16_t> neighbour_list;
extern uint16_t highlighted_neighbour;
extern uint16_t highlight_colour, restore_colour;
void block_command();
