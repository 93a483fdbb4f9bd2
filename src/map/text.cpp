// Text on the map: characters of the 8 x 8 font drawn pixel by pixel.
#include <cstdint>

#include "map/map.h"
#include "platform/graphics.h"

// Draws the glyph of `code` with its top-left corner at (x, y), every set
// font bit as a size x size square in `colour`; clear bits leave the screen
// as it is. Names arrive as signed characters, so a negative code is taken
// modulo 256 and shows its Latin-1 glyph.
void draw_rom_char(int16_t x, int16_t y, int16_t code, int16_t colour, int16_t size) {
  const uint8_t* glyph = gfx_font8_glyph(static_cast<uint8_t>(code & 0xFF));
  gfx_set_colour(colour);
  for (int16_t r = 0; r < 8; ++r) {
    uint8_t bits = glyph[r];
    for (int16_t c = 0; c < 8; ++c) {
      if (!(bits & (0x80 >> c))) continue;
      for (int16_t i = 0; i < size; ++i)
        for (int16_t j = 0; j < size; ++j)
          gfx_set_pixel(static_cast<int16_t>(x + c * size + i), static_cast<int16_t>(y + r * size + j));
    }
  }
}
