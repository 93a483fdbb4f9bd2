// The pointer layer's globals.
#include "pointer/pointer.h"

// Start-up clears it when no driver answers.
int16_t mouse_present = 1;
int16_t kbd_x, kbd_y, kbd_x_min, kbd_x_max, kbd_y_min, kbd_y_max;
int16_t enter_count, escape_count;
int16_t crosshair_ready, crosshair_visible, crosshair_drawn_x, crosshair_drawn_y;
void* crosshair_image;
