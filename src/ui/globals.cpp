// The user-interaction subsystem's globals: the menu bar, the view commands
// and the help pages.
#include "ui/ui.h"

int16_t highlighted_cell;
void* rectangle_image;
const char maker_notice[11] = "   Quorvel";

int16_t last_pointer_x, last_pointer_y;
int16_t anchor_x, anchor_y;
int16_t band_x1, band_y1, band_x2, band_y2;

int16_t page_count;
int32_t* page_offsets;
int16_t current_page;
char menu_labels[71];
char page_labels[36];
