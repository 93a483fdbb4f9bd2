// User interaction: pointer layer, menu loop, view commands, Coord, help pages.
#pragma once
#include <cstdint>
#include <cstdio>

// Pointer layer.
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

// Menu state: the cells of the menu bar, which are also the values of
// menu_choice while their commands run.
enum menu_command : int16_t {
  menu_clear = 0,
  menu_shrink = 1,
  menu_zoom = 2,
  menu_route = 3,
  menu_block = 4,
  menu_place = 5,
  menu_coord = 6,
  menu_isodis = 7,
  menu_isotim = 8,
  menu_quit = 9,
};
extern int16_t menu_choice;
extern int16_t abort_flag;
// The PLACE image: allocated by the menu loop at entry for the rectangle
// (0,0)-(96,8), released at Quit; node picking saves the picture under its
// label box in it.
extern void* place_image;
void menu_loop();
extern int16_t highlighted_cell;  // the cell carrying the highlight, 10 (help bar: 5) = none
// The highlight of one bar cell, 7 cells wide and one text row high.
extern void* rectangle_image;
// The 10 characters at the right end of the menu and help bars.
extern const char maker_notice[11];
// Fills (0,0)-(7 cells, cell_height) in colour 24, captures the top row of
// text cells into a new image and fills the box in colour 17 again. Used by
// the menu bar and the help bar for their highlight.
void* make_highlight_image();
// The bar of `cells` cells on the top text row (menu and help): holds the
// pointer to the bar and the clip region to its row, and puts the pointer
// on the cell of menu_choice (without a mouse, on cell 0).
void bar_enter(int16_t cells);
// Moves the highlight `image` (put with XOR) with the pointer until a
// button comes down, menu_choice following the cell under the pointer; then
// takes the highlight off, blanks the bar and calls map_phase. Returns 1
// when the right button ended it.
int16_t bar_choose(int16_t cells, void* image);
// The pointer held to the map below the bar and put in its middle, the clip
// region on the map.
void map_phase();

// View commands.
extern int16_t last_pointer_x, last_pointer_y;
extern int16_t anchor_x, anchor_y;                  // the first corner of the rubber band
extern int16_t band_x1, band_y1, band_x2, band_y2;  // the band last drawn, ordered
void clear_view();
void shrink_view();
void zoom_view();
void zoom_click();
void band_draw();
void band_erase();

void coord_command();

// Help pages.
extern int16_t page_count;
extern int32_t* page_offsets;
extern int16_t current_page;
void help_pages();
void show_help_page(int16_t page, FILE* file, const int32_t* offsets, int16_t count);
