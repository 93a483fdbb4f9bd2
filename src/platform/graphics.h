// Graphics services on a framebuffer of palette indices.
//
// The program draws through these calls only. They emulate the graphics
// modes of the PC adapters (see the mode table in gfx_set_video_mode) on a
// framebuffer in memory; the display (display.h) shows that framebuffer in a
// window or keeps it headless.
#pragma once
#include <cstddef>
#include <cstdint>

// Video modes the program uses. GFX_DEFAULT_MODE is the text mode that was
// active when the program started: setting it closes the window.
enum : int16_t {
  GFX_DEFAULT_MODE = -1,
  GFX_MODE_TEXT = 3,      // 80 x 25 text (the start-up mode)
  GFX_MODE_CGA_2 = 6,     // 640 x 200, 2 colours
  GFX_MODE_HERCULES = 8,  // 720 x 348, 2 colours
  GFX_MODE_EGA_16_200 = 14,
  GFX_MODE_EGA_MONO = 15,  // 640 x 350, 2 colours
  GFX_MODE_EGA_16_350 = 16,
  GFX_MODE_MCGA_2 = 17,  // 640 x 480, 2 colours
  GFX_MODE_VGA_16 = 18,  // 640 x 480, 16 colours
};

// Display adapters and monitors as the video configuration reports them.
enum : int16_t {
  GFX_ADAPTER_MONO_TEXT = 1,
  GFX_ADAPTER_CGA = 2,
  GFX_ADAPTER_EGA = 4,
  GFX_ADAPTER_MCGA = 8,
  GFX_ADAPTER_VGA = 16,
  GFX_ADAPTER_HERCULES = 32,
};
enum : int16_t {
  GFX_MONITOR_MONO = 1,
  GFX_MONITOR_COLOUR = 2,
  GFX_MONITOR_ENHANCED = 4,
};

struct gfx_video_config {
  int16_t x_pixels;  // 0 in a text mode
  int16_t y_pixels;  // 0 in a text mode
  int16_t text_columns;
  int16_t text_rows;
  int16_t colours;  // number of colours (2 or 16; 0 in a text mode)
  int16_t bits_per_pixel;
  int16_t mode;     // the mode now set
  int16_t adapter;  // GFX_ADAPTER_*
  int16_t monitor;  // GFX_MONITOR_*
};

// Put actions of gfx_put_image.
enum : int16_t { GFX_PUT_REPLACE = 0, GFX_PUT_XOR = 1 };

// Chooses the adapter and monitor that the emulated PC has; set by the
// command line before the program sets its first mode.
void gfx_set_adapter(int16_t adapter, int16_t monitor);

// Sets a mode of the table above (or GFX_DEFAULT_MODE). Returns the number of
// text rows of the new mode, 0 when the mode cannot be set on the adapter
// (nothing changes) or when no window can be opened (display_error() says why).
// Every mode starts cleared, with the clip region the whole screen, colour
// and text colour the largest colour, line style solid, text position (1, 1).
int16_t gfx_set_video_mode(int16_t mode);
void gfx_get_video_config(gfx_video_config* config);

// Absolute pixel coordinates, corners in any order, inclusive; the origin
// does not move. Setting a mode makes it the whole screen.
void gfx_set_clip_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void gfx_clear_screen();
// A colour above the mode's largest is reduced to it. Returns the previous colour.
int16_t gfx_set_colour(int16_t colour);
int16_t gfx_get_colour();
// Bit 15 of the mask decides the first pixel of every line, the mask
// rotating one bit per pixel (0xFFFF solid, 0x9249 one pixel in three).
// Outlined rectangles use it too; filled ones do not.
void gfx_set_line_style(uint16_t mask);
void gfx_move_to(int16_t x, int16_t y);
void gfx_line_to(int16_t x, int16_t y);
// One line of gfx_draw_lines: from (x0, y0) to (x1, y1) in `colour`.
struct gfx_line {
  int16_t x0, y0, x1, y1;
  int16_t colour;
};
// Draws the lines in order, each exactly as gfx_set_colour(colour),
// gfx_move_to(x0, y0), gfx_line_to(x1, y1) would; afterwards the colour is
// the last line's and the position its end. For the many short lines of a
// map, without three calls per line.
void gfx_draw_lines(const gfx_line* lines, size_t count);
void gfx_set_pixel(int16_t x, int16_t y);
// The colour of a pixel, or -1 outside the screen. Not clipped.
int16_t gfx_get_pixel(int16_t x, int16_t y);
void gfx_rectangle(bool fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Fills the 4-connected area around (x, y) up to pixels of the boundary
// colour with the current colour, within the clip region.
void gfx_flood_fill(int16_t x, int16_t y, int16_t boundary_colour);

// Image buffers: a small header and the pixels of the rectangle, corners
// included (corners in any order). Pixels off the screen are captured as 0;
// a put cuts what falls off the screen.
size_t gfx_image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void gfx_get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer);
void gfx_put_image(int16_t x, int16_t y, const void* buffer, int16_t action);

// Text at text cells; rows and columns count from 1.
void gfx_set_text_position(int16_t row, int16_t column);
void gfx_get_text_position(int16_t* row, int16_t* column);
int16_t gfx_set_text_colour(int16_t colour);
// Every character, blanks included, paints its whole cell: the glyph in the
// text colour on colour 0. A newline goes on at column 1 of the next row.
// Wrapping is on after a mode is set (text reaching the end of a row goes on
// in the next row); after gfx_wrap_off it is cut at the last column. Text and
// image puts are confined to the screen, not to the clip region. Nothing is
// drawn in the text mode.
void gfx_output_text(const char* text);
void gfx_wrap_off();
void gfx_text_cursor_on();
// Whether gfx_text_cursor_on has been called (the cursor shows in the text mode after the end).
bool gfx_text_cursor_visible();

// The framebuffer itself, for the display, snapshots and tests.
const uint8_t* gfx_framebuffer();
int16_t gfx_width();
int16_t gfx_height();
// Incremented by every change of the framebuffer; the display presents when it moved.
uint64_t gfx_generation();
// The RGB palette of the current mode: 3 bytes per colour, gfx_palette_size() colours.
const uint8_t* gfx_palette();
int16_t gfx_palette_size();

// The 8 x 8 font of the map text: 8 bytes per Latin-1 code, bit 7 the left pixel.
const uint8_t* gfx_font8_glyph(uint8_t code);
