// The screen's geometry, as the title screen sets it up: the video
// configuration, the cells of the text grid and the map area.
#pragma once
#include <cstdint>

#include "platform/graphics.h"

extern gfx_video_config video_config;
extern double aspect_factor;
extern int16_t mono_display;
extern int16_t cell_width;
extern int16_t cell_height;
extern int16_t map_right;
extern int16_t map_bottom;
