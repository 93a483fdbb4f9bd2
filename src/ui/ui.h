// User interaction: pointer layer, menu loop, view commands, Coord, help pages.
#pragma once
#include <cstdint>

// Pointer layer.
extern int16_t mouse_present;
extern int16_t kbd_x, kbd_y, kbd_x_min, kbd_x_max, kbd_y_min, kbd_y_max;
extern int16_t enter_count, escape_count;
extern int16_t crosshair_ready, crosshair_visible, crosshair_drawn_x, crosshair_drawn_y;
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

// Menu state.
extern int16_t menu_choice;
extern int16_t abort_flag;
// The PLACE image: allocated by the menu loop at entry for the rectangle
// (0,0)-(96,8), released at Quit; node picking saves the picture under its
// label box in it.
extern void* place_image;
void menu_loop();

// View commands.
void clear_view();
void shrink_view();
void zoom_view();
void zoom_click();
void band_draw();
void band_erase();

void coord_command();
void help_pages();
