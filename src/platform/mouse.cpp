// The mouse driver: a position in framebuffer pixels within two ranges, two
// buttons and a visible flag for the cursor, which the display draws. Its
// input waits in the input queue (events.h) and is taken at the start of every
// call of the driver, so that it reaches the driver in the order it came
// before anything the program asks or sets.
#include "platform/mouse.h"

#include <algorithm>
#include <chrono>

#include "platform/display.h"
#include "platform/events.h"
#include "platform/input.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A window press reads as down for as long as a person's click lasts at
// least, however soon it is released: a quick click or a touchpad tap brings
// both its events in one pump, or in two pumps running. The program asks for
// one button and then for the other, a query each, and a few queries more
// decide what the click meant (choose or cancel); each of them must see it.
constexpr auto shortest_click = std::chrono::milliseconds(40);
constexpr uint8_t fewest_reports = 2;  // status queries that report the press

// A button down through a window event, not yet held as long as a click.
struct window_press {
  bool active = false;
  bool released = false;  // its release came early and waits
  clock_type::time_point at;
  uint8_t reports = 0;  // status queries that have reported it
  bool held() const {
    return active && (reports < fewest_reports || clock_type::now() - at < shortest_click);
  }
};

struct mouse_state {
  bool installed = true;
  bool visible = false;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  window_press presses[2];
  int16_t x_min = 0, x_max = 639;
  int16_t y_min = 0, y_max = 199;
};

mouse_state mouse;

uint16_t bit_of(int button) { return static_cast<uint16_t>(1u << button); }

void release(int button) {
  mouse.buttons = static_cast<uint16_t>(mouse.buttons & ~bit_of(button));
  mouse.presses[button] = {};
}

void clamp_position() {
  mouse.x = std::clamp(mouse.x, mouse.x_min, mouse.x_max);
  mouse.y = std::clamp(mouse.y, mouse.y_min, mouse.y_max);
}

// The screen the driver knows: the mode's pixels; in a text mode the driver's
// virtual 640 x 200 screen.
void screen_size(int16_t* width, int16_t* height) {
  display_mode_size(width, height);
  if (*width <= 0 || *height <= 0) {
    *width = 640;
    *height = 200;
  }
}

// The display draws the cursor as the driver has it now.
void tell_display() { display_set_cursor(mouse.installed && mouse.visible, mouse.x, mouse.y); }

void move(int16_t x, int16_t y) {
  mouse.x = x;
  mouse.y = y;
  clamp_position();
}

void set_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  const uint16_t bit = bit_of(button);
  mouse.buttons = down ? (mouse.buttons | bit) : (mouse.buttons & ~bit);
  mouse.presses[button] = {};
}

void window_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  window_press& p = mouse.presses[button];
  if (down) {
    mouse.buttons |= bit_of(button);
    p = {true, false, clock_type::now(), 0};
  } else if (p.held()) {
    p.released = true;
  } else {
    release(button);
  }
}

// Takes the input that waits in the queue.
void take_input() {
  mouse_event event;
  bool any = false;
  while (events_take_mouse(&event)) {
    any = true;
    switch (event.kind) {
      case MOUSE_MOVE:
        move(event.x, event.y);
        break;
      case MOUSE_BUTTON:
        set_button(event.button, event.down);
        break;
      case MOUSE_WINDOW_BUTTON:
        window_button(event.button, event.down);
        break;
    }
  }
  if (any) tell_display();
}

}  // namespace

void mouse_set_installed(bool installed) {
  take_input();
  mouse.installed = installed;
  tell_display();
}
bool mouse_installed() { return mouse.installed; }

int16_t mouse_reset() {
  take_input();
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
  mouse.presses[0] = mouse.presses[1] = {};
  tell_display();
  return -1;
}

void mouse_show_cursor() {
  take_input();
  mouse.visible = mouse.installed;
  tell_display();
}
void mouse_hide_cursor() {
  take_input();
  mouse.visible = false;
  tell_display();
}
bool mouse_cursor_visible() { return mouse.visible; }

void mouse_get_status(uint16_t* buttons, int16_t* x, int16_t* y) {
  take_input();
  input_poll(POLL_MOUSE);
  take_input();
  *buttons = mouse.installed ? mouse.buttons : 0;
  *x = mouse.installed ? mouse.x : 0;
  *y = mouse.installed ? mouse.y : 0;
  for (int button = 0; button < 2; ++button) {
    window_press& p = mouse.presses[button];
    if (!p.active) continue;
    if (p.reports < fewest_reports) ++p.reports;
    if (p.released && !p.held()) release(button);
    // A click still held as down ends by time: the display must not wait
    // for input longer than that.
    if (p.active) display_wake_within(static_cast<int>(shortest_click.count()));
  }
}

void mouse_set_position(int16_t x, int16_t y) {
  take_input();
  move(x, y);
  tell_display();
  display_warp_pointer(mouse.x, mouse.y);
}

void mouse_set_x_range(int16_t min, int16_t max) {
  take_input();
  mouse.x_min = std::min(min, max);
  mouse.x_max = std::max(min, max);
  clamp_position();
  tell_display();
}

void mouse_set_y_range(int16_t min, int16_t max) {
  take_input();
  mouse.y_min = std::min(min, max);
  mouse.y_max = std::max(min, max);
  clamp_position();
  tell_display();
}

void mouse_input_move(int16_t x, int16_t y) {
  take_input();
  move(x, y);
  tell_display();
}

void mouse_input_button(int button, bool down) {
  take_input();
  set_button(button, down);
}

void mouse_input_button_event(int button, bool down) {
  take_input();
  window_button(button, down);
}

void mouse_get_position_raw(int16_t* x, int16_t* y) {
  take_input();
  *x = mouse.x;
  *y = mouse.y;
}

uint16_t mouse_buttons_raw() {
  take_input();
  return mouse.buttons;
}
