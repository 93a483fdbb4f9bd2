// Set-up shared by the in-process tests that draw: a headless screen (the
// picture lives in memory; no window opens), the bar and map geometry of a
// 640 x 480 screen, the keyboard pointer, and copies of the framebuffer.
#pragma once
#include <cstdint>
#include <vector>

// Configures the headless display and sets `mode`; returns what setting the
// mode returned (its text rows, 0 or less when it failed).
int16_t headless_video_mode(int16_t mode);

// The map area of the 640 x 480 screen: half a cell short of the right and
// bottom edges (cells of 8 x 16 pixels).
constexpr int16_t vga_map_right = 640 - 8 / 2;
constexpr int16_t vga_map_bottom = 480 - 16 / 2;
// Cells of 8 x 16 pixels, the map up to (vga_map_right, vga_map_bottom) and
// square pixels, as start-up sets them on the 640 x 480 16-colour screen.
void vga_bar_geometry();

// The pointer without a mouse: no Enter or Esc pending, an empty keyboard
// buffer, the CROSSHAIR image built (once, as start-up does) and not shown.
void keyboard_pointer();

// The framebuffer as it is now, one palette index a pixel.
std::vector<uint8_t> framebuffer_copy();
