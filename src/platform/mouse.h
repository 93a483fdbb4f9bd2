// The mouse driver: reset, cursor, buttons, position and ranges.
// Positions are framebuffer pixels.
#pragma once
#include <cstdint>

// Makes the driver absent (--no-mouse): reset then reports no mouse.
void mouse_set_installed(bool installed);
bool mouse_installed();
// Reset: returns -1 when a driver is present, 0 otherwise. Hides the cursor,
// centres the position and sets the ranges to the whole screen.
int16_t mouse_reset();
void mouse_show_cursor();  // a show of a shown cursor changes nothing
void mouse_hide_cursor();
bool mouse_cursor_visible();
// Button state (bit 0 left, bit 1 right) and position. Counts as one poll of
// the program (see script.h).
void mouse_get_status(uint16_t* buttons, int16_t* x, int16_t* y);
// Moves the driver's position (clamped to the ranges) and the system pointer.
void mouse_set_position(int16_t x, int16_t y);
// Ranges, inclusive; a minimum above the maximum is swapped. The position is
// clamped into them at once.
void mouse_set_x_range(int16_t min, int16_t max);
void mouse_set_y_range(int16_t min, int16_t max);

// Used by tests to feed the driver directly; the back ends and the script
// player post to the input queue (events.h), which the driver takes from.
void mouse_input_move(int16_t x, int16_t y);     // clamped to the ranges
void mouse_input_button(int button, bool down);  // button 0 left, 1 right
// A button event of the window system. A press reads as down for as long as
// a person's click lasts at least (two status queries and 40 ms), however
// soon it is released: a quick click or a touchpad tap brings its two events
// in one pump, or in two pumps running, and the program's few queries that
// tell which button it was and what it meant must each see it.
void mouse_input_button_event(int button, bool down);
void mouse_get_position_raw(int16_t* x, int16_t* y);
uint16_t mouse_buttons_raw();
