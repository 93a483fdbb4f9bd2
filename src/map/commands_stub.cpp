// Placeholder definitions until the isochrones and Block land.
#include "map/map.h"
void draw_isochrones(int16_t) {}
void paint_isochrone_cell(int16_t, uint16_t) {}
void block_command() {}
