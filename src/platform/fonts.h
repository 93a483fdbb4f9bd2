// The console fonts, converted at build time (cmake/fonts.cmake) into tables
// indexed by Latin-1 code: one byte per glyph row from the top, bit 7 the
// left pixel. Blank cells for codes the fonts have no glyph for.
#pragma once
#include <cstdint>

extern const uint8_t gfx_font_8[256][8];
extern const uint8_t gfx_font_14[256][14];
extern const uint8_t gfx_font_16[256][16];
