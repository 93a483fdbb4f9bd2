// User interaction: menu loop, view commands, Coord, help pages.
#pragma once
#include <cstdint>
#include <cstdio>

// Menu texts: ten and five 7-character cells back to back, and what fills them.
extern char menu_labels[71];
extern char page_labels[36];
void set_menu_labels();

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
