// Map display: view window and transform, drawing, clipping, ROM-font text.
#pragma once
#include <cstdint>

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
