// The pointer layer: the mouse driver's pointer, or without a mouse the
// keyboard's CROSSHAIR arrow moved with the arrow keys.
#pragma once
#include <cstdint>

extern int16_t mouse_present;
extern int16_t kbd_x, kbd_y, kbd_x_min, kbd_x_max, kbd_y_min, kbd_y_max;
extern int16_t enter_count, escape_count;
extern int16_t crosshair_ready, crosshair_visible, crosshair_drawn_x, crosshair_drawn_y;
// The CROSSHAIR image: built by the first crosshair_show, kept for the whole run.
extern void* crosshair_image;
int16_t pointer_init();
void pointer_show();
void pointer_hide();
int16_t left_button_down();
int16_t right_button_down();
int16_t pointer_x();
int16_t pointer_y();
void pointer_move_to(int16_t x, int16_t y);
void pointer_x_range(int16_t min, int16_t max);
void pointer_y_range(int16_t min, int16_t max);
void crosshair_show();
void crosshair_move();
void crosshair_hide();
// Internal operations of the keyboard pointer, visible for the tests.
int16_t key_scan_code();
uint8_t shift_state();
void key_move(int16_t scan_code);
