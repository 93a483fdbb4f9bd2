// The pointer layer: two buttons and a position, from the mouse driver when
// one answers, otherwise from the keyboard. Without a mouse the arrow keys
// move a position, Enter stands for the left button and Esc for the right
// one, and the CROSSHAIR arrow is drawn with XOR at the position.
#include "pointer/pointer.h"

#include <cstdio>

#include "network/network.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "state/messages.h"
#include "state/screen.h"

namespace {

// How many further polls an emulated button reads as down after its key.
constexpr int16_t held_polls = 5;

// One status query of the mouse driver (one poll), and the field wanted.
enum mouse_field { status_buttons, status_x, status_y };
int16_t mouse_status(mouse_field field) {
  uint16_t buttons;
  int16_t x, y;
  mouse_get_status(&buttons, &x, &y);
  return field == status_buttons ? static_cast<int16_t>(buttons) : field == status_x ? x : y;
}

// The arrow, as the pixels set on each row of its 9 x 14 box: first and
// last x of a run, or a list for the tail rows.
void draw_crosshair_pixels() {
  for (int16_t y = 0; y <= 8; ++y)
    for (int16_t x = 0; x <= y; ++x) gfx_set_pixel(x, y);
  for (int16_t x = 0; x <= 5; ++x) gfx_set_pixel(x, 9);
  gfx_set_pixel(0, 10);
  gfx_set_pixel(4, 10);
  gfx_set_pixel(5, 10);
  gfx_set_pixel(4, 11);
  gfx_set_pixel(5, 11);
  gfx_set_pixel(5, 12);
  gfx_set_pixel(6, 12);
  gfx_set_pixel(5, 13);
  gfx_set_pixel(6, 13);
}

// Builds the CROSSHAIR image once, in the top-left corner of the screen,
// and leaves that corner blank.
void build_crosshair() {
  crosshair_image = platform_alloc(gfx_image_size(0, 0, 8, 13));
  if (crosshair_image == nullptr) {
    // Start-up has not reached the point where fatal errors can be shown
    // with their key wait; the message goes to standard output instead.
    gfx_clear_screen();
    std::fputs("Not enough memory to allocate CROSSHAIR", stdout);
    std::fflush(stdout);
    program_exit(1);
  }
  // The arrow is drawn on a blank corner so that the image holds the arrow
  // alone, whatever the screen showed there.
  gfx_set_clip_region(0, 0, video_config.x_pixels - 1, video_config.y_pixels - 1);
  int16_t previous = gfx_set_colour(0);
  gfx_rectangle(true, 0, 0, 8, 13);
  gfx_set_colour(colour_of(colour_crosshair));
  draw_crosshair_pixels();
  gfx_get_image(0, 0, 8, 13, crosshair_image);
  gfx_put_image(0, 0, crosshair_image, GFX_PUT_XOR);
  gfx_set_colour(previous);
  crosshair_ready = 1;
  crosshair_visible = 0;
}

}  // namespace

int16_t pointer_init() {
  fatal_error_hide_pointer = pointer_hide;
  mouse_present = mouse_reset() == -1 ? 1 : 0;
  return mouse_present;
}

void pointer_show() {
  if (mouse_present) {
    mouse_show_cursor();
  } else if (crosshair_visible == 0) {
    crosshair_show();
  }
}

void pointer_hide() {
  if (mouse_present) {
    mouse_hide_cursor();
  } else if (crosshair_visible == 1) {
    crosshair_hide();
  }
}

int16_t key_scan_code() {
  if (bios_key_peek() < 0) return 0;
  return static_cast<int16_t>(bios_key_read() >> 8);
}

uint8_t shift_state() { return bios_shift_flags(); }

void key_move(int16_t scan_code) {
  int16_t step = 1;
  uint8_t flags = shift_state();
  if (flags & KEY_FLAG_RIGHT_SHIFT)
    step = 10;
  else if (flags & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_ALT))
    step = 10;

  // Leaving the range lands on the opposite bound exactly.
  int v;
  switch (scan_code) {
    case KEY_SCAN_UP:
      v = kbd_y - step;
      kbd_y = static_cast<int16_t>(v < kbd_y_min ? kbd_y_max : v);
      break;
    case KEY_SCAN_DOWN:
      v = kbd_y + step;
      kbd_y = static_cast<int16_t>(v > kbd_y_max ? kbd_y_min : v);
      break;
    case KEY_SCAN_LEFT:
      v = kbd_x - step;
      kbd_x = static_cast<int16_t>(v < kbd_x_min ? kbd_x_max : v);
      break;
    case KEY_SCAN_RIGHT:
      v = kbd_x + step;
      kbd_x = static_cast<int16_t>(v > kbd_x_max ? kbd_x_min : v);
      break;
    default:
      return;
  }
  if (crosshair_visible == 1) crosshair_move();
}

// Without a mouse, one press of Enter reads as down on the poll that reads
// it and on the five polls after it. Every keyboard read sets both counters,
// so a read that finds no key also drops a pending Esc.
int16_t left_button_down() {
  if (mouse_present) return (mouse_status(status_buttons) & 1) ? 1 : 0;
  if (enter_count != 0) {
    if (enter_count > 0) --enter_count;
    return 1;
  }
  int16_t k = key_scan_code();
  enter_count = k == KEY_SCAN_ENTER ? held_polls : 0;
  escape_count = k == KEY_SCAN_ESC ? held_polls : 0;
  if (enter_count == held_polls) return held_polls;
  key_move(k);
  return 0;
}

// Esc for the right button, as Enter for the left; a press also takes the
// keyboard pointer off the screen.
int16_t right_button_down() {
  if (mouse_present) return (mouse_status(status_buttons) & 2) ? 1 : 0;
  int16_t result;
  if (escape_count != 0) {
    if (escape_count > 0) --escape_count;
    result = 1;
  } else {
    int16_t k = key_scan_code();
    escape_count = k == KEY_SCAN_ESC ? held_polls : 0;
    enter_count = k == KEY_SCAN_ENTER ? held_polls : 0;
    if (escape_count == 0) {
      key_move(k);
      return 0;
    }
    result = held_polls;
  }
  if (crosshair_visible == 1) crosshair_hide();
  return result;
}

int16_t pointer_x() { return mouse_present ? mouse_status(status_x) : kbd_x; }

int16_t pointer_y() { return mouse_present ? mouse_status(status_y) : kbd_y; }

// Without a mouse the image stays where it was drawn; the next move erases
// it there.
void pointer_move_to(int16_t x, int16_t y) {
  if (mouse_present) {
    mouse_set_position(x, y);
    return;
  }
  kbd_x = x;
  kbd_y = y;
}

void pointer_x_range(int16_t min, int16_t max) {
  if (mouse_present) {
    mouse_set_x_range(min, max);
    return;
  }
  kbd_x_min = min;
  kbd_x_max = max;
}

void pointer_y_range(int16_t min, int16_t max) {
  if (mouse_present) {
    mouse_set_y_range(min, max);
    return;
  }
  kbd_y_min = min;
  kbd_y_max = max;
}

void crosshair_show() {
  if (crosshair_ready == 0) {
    // The first call, at start-up, builds the image and draws nothing.
    build_crosshair();
    return;
  }
  if (mouse_present) return;
  crosshair_visible = 1;
  crosshair_drawn_x = kbd_x;
  crosshair_drawn_y = kbd_y;
  gfx_put_image(crosshair_drawn_x, crosshair_drawn_y, crosshair_image, GFX_PUT_XOR);
}

void crosshair_move() {
  if (mouse_present || crosshair_ready == 0) return;
  gfx_put_image(crosshair_drawn_x, crosshair_drawn_y, crosshair_image, GFX_PUT_XOR);
  crosshair_show();
}

void crosshair_hide() {
  if (mouse_present || crosshair_ready == 0) return;
  crosshair_visible = 0;
  gfx_put_image(crosshair_drawn_x, crosshair_drawn_y, crosshair_image, GFX_PUT_XOR);
}
