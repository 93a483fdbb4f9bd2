// The views the drawing benchmarks time, on the network the planner loaded:
// the whole network as Clear shows it, a 256th of its width and height just
// left of its first nodes (nothing in view), and a sixteenth in its middle.
// Shared by bench_draw_map and the web build's timing harness, so that both
// draw the same pictures.
#pragma once

#include <cstdint>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "state/screen.h"

inline void bench_full_window() {
  view_x_min = map_x_min;
  view_y_min = map_y_min;
  view_x_max = map_x_max;
  view_y_max = map_y_max + (map_y_max - map_y_min) * cell_height / video_config.y_pixels;
}

inline void bench_empty_window() {
  const int32_t w = (map_x_max - map_x_min) / 256, h = (map_y_max - map_y_min) / 256;
  view_x_max = map_x_min - 20;
  view_x_min = view_x_max - w;
  view_y_min = (map_y_min + map_y_max) / 2;
  view_y_max = view_y_min + h;
}

inline void bench_middle_window() {
  const int32_t w = (map_x_max - map_x_min) / 16, h = (map_y_max - map_y_min) / 16;
  view_x_min = (map_x_min + map_x_max) / 2;
  view_x_max = view_x_min + w;
  view_y_min = (map_y_min + map_y_max) / 2;
  view_y_max = view_y_min + h;
}
