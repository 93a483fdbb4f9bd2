// Placeholder definitions until the framebuffer graphics land; replaced by graphics.cpp.
#include "platform/graphics.h"
// Satisfies the graphics interface without drawing or remembering anything: setters discard their
// arguments and queries answer with constants, so no call depends on an earlier one.
void gfx_set_adapter(int16_t, int16_t) {}
// Nonzero for every mode, since callers take 0 as failure.
int16_t gfx_set_video_mode(int16_t) { return 25; }
void gfx_get_video_config(gfx_video_config* c) { *c = gfx_video_config{640, 480, 80, 30, 16, 4, 18, GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR}; }
void gfx_set_clip_region(int16_t, int16_t, int16_t, int16_t) {}
void gfx_clear_screen() {}
int16_t gfx_set_colour(int16_t) { return 0; }
int16_t gfx_get_colour() { return 0; }
void gfx_set_line_style(uint16_t) {}
void gfx_move_to(int16_t, int16_t) {}
void gfx_line_to(int16_t, int16_t) {}
void gfx_set_pixel(int16_t, int16_t) {}
int16_t gfx_get_pixel(int16_t, int16_t) { return 0; }
void gfx_rectangle(bool, int16_t, int16_t, int16_t, int16_t) {}
void gfx_flood_fill(int16_t, int16_t, int16_t) {}
// The same size for any rectangle; gfx_get_image leaves the buffer untouched.
size_t gfx_image_size(int16_t, int16_t, int16_t, int16_t) { return 16; }
void gfx_get_image(int16_t, int16_t, int16_t, int16_t, void*) {}
void gfx_put_image(int16_t, int16_t, const void*, int16_t) {}
void gfx_set_text_position(int16_t, int16_t) {}
// Writes through both pointers unchecked, so neither may be null.
void gfx_get_text_position(int16_t* r, int16_t* c) { *r = 1; *c = 1; }
int16_t gfx_set_text_colour(int16_t) { return 0; }
void gfx_output_text(const char*) {}
void gfx_wrap_off() {}
void gfx_text_cursor_on() {}
// A valid pointer, but width and height are 0, so there are no pixels to index.
const uint8_t* gfx_framebuffer() { static uint8_t b[1]; return b; }
int16_t gfx_width() { return 0; }
int16_t gfx_height() { return 0; }
uint64_t gfx_generation() { return 0; }
// 48 bytes are 16 colours of 3 bytes, which must agree with gfx_palette_size().
const uint8_t* gfx_palette() { static uint8_t p[48]; return p; }
int16_t gfx_palette_size() { return 16; }
// Eight zero rows, a blank glyph for every code.
const uint8_t* gfx_font8_glyph(uint8_t) { static uint8_t g[8]; return g; }
