// Reading text back from the screen: every text cell is matched against the
// glyphs of the font that the mode's cell size uses (8, 14 or 16 lines), on
// the live framebuffer of this process or on a PNG snapshot of the planner
// (read with read_indexed_png of support.h).
#pragma once
#include <string>

#include "support.h"

// The framebuffer of this process as it is now, with the mode's palette.
indexed_png current_screen();

// Lines of a text cell in a picture of this height: 8, 14 or 16 (the cell is
// 8 pixels wide in every mode).
int cell_rows_of(const indexed_png& picture);

// The text of `length` cells from text row `row`, column `column` (both
// counted from 1). Text output paints a cell's background in colour 0, so a
// cell's pixels of any other colour form the glyph; the cell becomes the
// character with that glyph (printable ASCII preferred where glyphs repeat),
// a blank when no pixel is set, and '?' when no glyph matches.
std::string screen_text(const indexed_png& picture, int row, int column, int length);
std::string screen_text(int row, int column, int length);

// The colour of the first glyph pixel of a cell, or -1 when the cell is blank.
int screen_text_colour(const indexed_png& picture, int row, int column);

// Text drawn on the map with the 8 x 8 font (labels and place names): `length`
// characters whose cells start at pixel (x, y), x + 8k for character k. Only
// the pixels of `colour` count as the glyph, since map text paints no
// background; other rules as for screen_text.
std::string map_text(const indexed_png& picture, int x, int y, int length, int colour);
