// The mouse driver: a position in framebuffer pixels within two ranges, two
// buttons and a visible flag for the cursor, which the display draws.
#include "platform/mouse.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/script.h"

namespace {

struct mouse_state {
  bool installed = true;
  bool visible = false;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  uint16_t unseen = 0;           // presses no status query has reported yet
  uint16_t release_pending = 0;  // releases of such presses, done after the next query
  int16_t x_min = 0, x_max = 639;
  int16_t y_min = 0, y_max = 199;
};

mouse_state mouse;

void clamp_position() {
  mouse.x = std::clamp(mouse.x, mouse.x_min, mouse.x_max);
  mouse.y = std::clamp(mouse.y, mouse.y_min, mouse.y_max);
}

// The screen the driver knows: the mode's pixels; in a text mode the driver's
// virtual 640 x 200 screen.
void screen_size(int16_t* width, int16_t* height) {
  *width = gfx_width() > 0 ? gfx_width() : 640;
  *height = gfx_height() > 0 ? gfx_height() : 200;
}

}  // namespace

void mouse_set_installed(bool installed) { mouse.installed = installed; }
bool mouse_installed() { return mouse.installed; }

int16_t mouse_reset() {
  if (!mouse.installed) return 0;
  int16_t width, height;
  screen_size(&width, &height);
  mouse.visible = false;
  mouse.x_min = 0;
  mouse.x_max = static_cast<int16_t>(width - 1);
  mouse.y_min = 0;
  mouse.y_max = static_cast<int16_t>(height - 1);
  mouse.x = static_cast<int16_t>(width / 2);
  mouse.y = static_cast<int16_t>(height / 2);
  mouse.buttons = 0;
  mouse.unseen = 0;
  mouse.release_pending = 0;
  return -1;
}

void mouse_show_cursor() { mouse.visible = mouse.installed; }
void mouse_hide_cursor() { mouse.visible = false; }
bool mouse_cursor_visible() { return mouse.visible; }

void mouse_get_status(uint16_t* buttons, int16_t* x, int16_t* y) {
  input_poll(POLL_MOUSE);
  *buttons = mouse.installed ? mouse.buttons : 0;
  *x = mouse.installed ? mouse.x : 0;
  *y = mouse.installed ? mouse.y : 0;
  mouse.unseen = 0;
  mouse.buttons = static_cast<uint16_t>(mouse.buttons & ~mouse.release_pending);
  mouse.release_pending = 0;
}

void mouse_set_position(int16_t x, int16_t y) {
  mouse.x = x;
  mouse.y = y;
  clamp_position();
  display_warp_pointer(mouse.x, mouse.y);
}

void mouse_set_x_range(int16_t min, int16_t max) {
  mouse.x_min = std::min(min, max);
  mouse.x_max = std::max(min, max);
  clamp_position();
}

void mouse_set_y_range(int16_t min, int16_t max) {
  mouse.y_min = std::min(min, max);
  mouse.y_max = std::max(min, max);
  clamp_position();
}

void mouse_input_move(int16_t x, int16_t y) {
  mouse.x = x;
  mouse.y = y;
  clamp_position();
}

void mouse_input_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  mouse.buttons = down ? (mouse.buttons | bit) : (mouse.buttons & ~bit);
  mouse.unseen = static_cast<uint16_t>(mouse.unseen & ~bit);
  mouse.release_pending = static_cast<uint16_t>(mouse.release_pending & ~bit);
}

void mouse_input_button_event(int button, bool down) {
  if (button < 0 || button > 1) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  if (down) {
    mouse.buttons |= bit;
    mouse.unseen |= bit;
    mouse.release_pending = static_cast<uint16_t>(mouse.release_pending & ~bit);
  } else if (mouse.unseen & bit) {
    mouse.release_pending |= bit;
  } else {
    mouse.buttons = static_cast<uint16_t>(mouse.buttons & ~bit);
  }
}

void mouse_get_position_raw(int16_t* x, int16_t* y) {
  *x = mouse.x;
  *y = mouse.y;
}

uint16_t mouse_buttons_raw() { return mouse.buttons; }
