// The user-interaction subsystem's globals: the pointer layer, the menu
// state, the view commands and the help pages.
#include "ui/ui.h"

// Start-up clears it when no driver answers.
int16_t mouse_present = 1;
int16_t kbd_x, kbd_y, kbd_x_min, kbd_x_max, kbd_y_min, kbd_y_max;
int16_t enter_count, escape_count;
int16_t crosshair_ready, crosshair_visible, crosshair_drawn_x, crosshair_drawn_y;
void* crosshair_image;

int16_t menu_choice;
int16_t abort_flag;
int16_t highlighted_cell;
void* place_image;
void* rectangle_image;
const char maker_notice[11] = "   Quorvel";

int16_t last_pointer_x, last_pointer_y;
int16_t anchor_x, anchor_y;
int16_t band_x1, band_y1, band_x2, band_y2;

int16_t page_count;
int32_t* page_offsets;
int16_t current_page;
