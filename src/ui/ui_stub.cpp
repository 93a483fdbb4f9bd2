// Placeholder definitions until the interaction subsystem lands.
#include "ui/ui.h"
// Gives a large part of the interaction interface fixed answers and empty bodies, so that code
// calling it runs without a pointer or a menu. Queries return constants, commands return at once,
// and globals without an initialiser start at zero.
int16_t mouse_present = 1;
int16_t kbd_x, kbd_y, kbd_x_min, kbd_x_max, kbd_y_min, kbd_y_max;
int16_t enter_count, escape_count;
int16_t crosshair_ready, crosshair_visible, crosshair_drawn_x, crosshair_drawn_y;
int16_t menu_choice, abort_flag;
void* place_image;
int16_t pointer_init() { return 0; }
void pointer_show() {}
void pointer_hide() {}
// A loop that waits for a press ends at once; one that waits for the release would never end.
int16_t left_button_down() { return 1; }
int16_t right_button_down() { return 0; }
int16_t pointer_x() { return 0; }
int16_t pointer_y() { return 0; }
void pointer_move_to(int16_t, int16_t) {}
void pointer_x_range(int16_t, int16_t) {}
void pointer_y_range(int16_t, int16_t) {}
void crosshair_show() {}
void crosshair_move() {}
void crosshair_hide() {}
void menu_loop() {}
void clear_view() {}
void shrink_view() {}
void zoom_view() {}
void zoom_click() {}
void band_draw() {}
void band_erase() {}
void coord_command() {}
void help_pages() {}
