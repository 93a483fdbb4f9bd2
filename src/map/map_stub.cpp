// Placeholder definitions until the map drawing lands.
#include "map/map.h"
int32_t view_x_min, view_y_min, view_x_max, view_y_max;
// 10000 means one world unit per pixel; zero would break code that divides by a scale.
int32_t scale_x = 10000, scale_y = 10000;
void fit_view() {}
// Both outputs are set, since callers such as draw_place_names pass uninitialised variables.
void world_to_screen(int32_t, int32_t, int16_t* sx, int16_t* sy) { *sx = 0; *sy = 0; }
void screen_to_world(int16_t, int16_t, int32_t* x, int32_t* y) { *x = 0; *y = 0; }
void draw_map() {}
void draw_links() {}
void draw_border() {}
void draw_place_names() {}
void draw_scale_bar() {}
void draw_rom_char(int16_t, int16_t, int16_t, int16_t, int16_t) {}
// Zero sets no edge bit, as for a point inside the window.
int16_t outcode(int32_t, int32_t) { return 0; }
void draw_clipped_line(int32_t, int32_t, int32_t, int32_t) {}
