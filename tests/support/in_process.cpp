/*
 * Puts the display, map geometry and pointer globals into a known state, so that drawing code runs
 * inside a test.
 */
#include "in_process.h"

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "pointer/pointer.h"
#include "state/screen.h"

int16_t headless_video_mode(int16_t mode) {
  display_options options;
  options.headless = true;
  display_configure(options);
  return gfx_set_video_mode(mode);
}

void vga_bar_geometry() {
  cell_width = 8;
  cell_height = 16;
  map_right = vga_map_right;
  map_bottom = vga_map_bottom;
  aspect_factor = 1.0;
}

void keyboard_pointer() {
  mouse_present = 0;
  enter_count = escape_count = 0;
  keyboard_clear();
  // Built only while crosshair_ready is 0, so repeated calls are cheap; the flag is cleared
  // afterwards to leave it hidden.
  if (crosshair_ready == 0) crosshair_show();
  crosshair_visible = 0;
}

std::vector<uint8_t> framebuffer_copy() {
  return std::vector<uint8_t>(gfx_framebuffer(), gfx_framebuffer() + gfx_width() * gfx_height());
}
