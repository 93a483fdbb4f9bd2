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

mouse_state m;

void clamp_position() {
  m.x = std::clamp(m.x, m.x_min, m.x_max);
  m.y = std::clamp(m.y, m.y_min, m.y_max);
}

// The screen the driver knows: the mode's pixels; in a text mode the driver's
// virtual 640 x 200 screen.
void screen_size(int16_t* width, int16_t* height) {
  *width = gfx_width() > 0 ? gfx_width() : 640;
  *height = gfx_height() > 0 ? gfx_height() : 200;
}

}  // namespace

void mouse_set_installed(bool installed) { m.installed = installed; }
bool mouse_installed() { return m.installed; }

int16_t mouse_reset() {
  if (!m.installed) return 0;
  int16_t width, height;
  screen_size(&width, &height);
  m.visible = false;
  m.x_min = 0;
  m.x_max = static_cast<int16_t>(width - 1);
  m.y_min = 0;
  m.y_max = static_cast<int16_t>(height - 1);
  m.x = static_cast<int16_t>(width / 2);
  m.y = static_cast<int16_t>(height / 2);
  m.buttons = 0;
  m.unseen = 0;
  m.release_pending = 0;
  return -1;
}

void mouse_show_cursor() { m.visible = m.installed; }
void mouse_hide_cursor() { m.visible = false; }
bool mouse_cursor_visible() { return m.visible; }

void mouse_get_status(uint16_t* buttons, int16_t* x, int16_t* y) {
  input_poll(POLL_MOUSE);
  *buttons = m.installed ? m.buttons : 0;
  *x = m.installed ? m.x : 0;
  *y = m.installed ? m.y : 0;
  m.unseen = 0;
  m.buttons = static_cast<uint16_t>(m.buttons & ~m.release_pending);
  m.release_pending = 0;
}

void mouse_set_position(int16_t x, int16_t y) {
  m.x = x;
  m.y = y;
  clamp_position();
  display_warp_pointer(m.x, m.y);
}

void mouse_set_x_range(int16_t min, int16_t max) {
  m.x_min = std::min(min, max);
  m.x_max = std::max(min, max);
  clamp_position();
}

void mouse_set_y_range(int16_t min, int16_t max) {
  m.y_min = std::min(min, max);
  m.y_max = std::max(min, max);
  clamp_position();
}

void mouse_input_move(int16_t x, int16_t y) {
  m.x = x;
  m.y = y;
  clamp_position();
}

void mouse_input_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  m.buttons = down ? (m.buttons | bit) : (m.buttons & ~bit);
  m.unseen = static_cast<uint16_t>(m.unseen & ~bit);
  m.release_pending = static_cast<uint16_t>(m.release_pending & ~bit);
}

void mouse_input_button_event(int button, bool down) {
  if (button < 0 || button > 1) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  if (down) {
    m.buttons |= bit;
    m.unseen |= bit;
    m.release_pending = static_cast<uint16_t>(m.release_pending & ~bit);
  } else if (m.unseen & bit) {
    m.release_pending |= bit;
  } else {
    m.buttons = static_cast<uint16_t>(m.buttons & ~bit);
  }
}

void mouse_get_position_raw(int16_t* x, int16_t* y) {
  *x = m.x;
  *y = m.y;
}

uint16_t mouse_buttons_raw() { return m.buttons; }
