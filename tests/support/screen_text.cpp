/*
 * Recognises text in a picture by comparing pixels with the font's glyphs, cell by cell. The
 * picture's height decides the cell height and with it the font, and pixel() answers -1 outside
 * the picture so that callers need no bounds checks. screen_text treats any non-zero pixel as
 * glyph, whereas map_text counts one colour and always uses the 8-line font.
 */
#include "screen_text.h"

#include "platform/fonts.h"
#include "platform/graphics.h"

indexed_png current_screen() {
  indexed_png p;
  p.width = gfx_width();
  p.height = gfx_height();
  const uint8_t* fb = gfx_framebuffer();
  if (p.width > 0 && p.height > 0) p.pixels.assign(fb, fb + static_cast<size_t>(p.width) * p.height);
  p.palette.assign(gfx_palette(), gfx_palette() + 3 * gfx_palette_size());
  return p;
}

// The limits are lower bounds: 480 lines give 16, 350 give 14 and 200 give 8.
int cell_rows_of(const indexed_png& picture) {
  if (picture.height >= 480) return 16;
  if (picture.height >= 348) return 14;
  return 8;
}

namespace {

int pixel(const indexed_png& p, int x, int y) {
  return x < 0 || y < 0 || x >= p.width || y >= p.height ? -1 : p.at(x, y);
}

const uint8_t* glyph(int rows, int code) {
  if (rows == 16) return gfx_font_16[code];
  if (rows == 14) return gfx_font_14[code];
  return gfx_font_8[code];
}

bool cell_matches(const indexed_png& p, int x0, int y0, int rows, const uint8_t* g) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 8; ++c) {
      // The highest bit of a glyph byte is its leftmost pixel.
      const bool set = (g[r] & (0x80 >> c)) != 0;
      const int v = pixel(p, x0 + c, y0 + r);
      // A cell partly outside the picture matches no glyph. As -1 is not 0 it is not blank either,
      // so screen_text reports '?'.
      if (v < 0) return false;
      if (set != (v != 0)) return false;
    }
  }
  return true;
}

}  // namespace

std::string screen_text(const indexed_png& p, int row, int column, int length) {
  const int rows = cell_rows_of(p);
  std::string text;
  for (int k = 0; k < length; ++k) {
    const int x0 = (column - 1 + k) * 8, y0 = (row - 1) * rows;
    bool blank = true;
    for (int r = 0; r < rows && blank; ++r)
      for (int c = 0; c < 8; ++c)
        if (pixel(p, x0 + c, y0 + r) != 0) {
          blank = false;
          break;
        }
    if (blank) {
      text += ' ';
      continue;
    }
    char found = '?';
    bool hit = false;
    // Printable ASCII is tried first, then the other codes, so a shape shared by both reads as the
    // ASCII character. Blank cells were handled above, so the first pass starts at 33.
    for (int pass = 0; pass < 2 && !hit; ++pass) {
      for (int code = 0; code < 256 && !hit; ++code) {
        const bool ascii = code >= 33 && code <= 126;
        if ((pass == 0) != ascii) continue;
        if (cell_matches(p, x0, y0, rows, glyph(rows, code))) {
          found = static_cast<char>(code);
          hit = true;
        }
      }
    }
    text += found;
  }
  return text;
}

std::string screen_text(int row, int column, int length) {
  return screen_text(current_screen(), row, column, length);
}

int screen_text_colour(const indexed_png& p, int row, int column) {
  const int rows = cell_rows_of(p);
  const int x0 = (column - 1) * 8, y0 = (row - 1) * rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 8; ++c) {
      const int v = pixel(p, x0 + c, y0 + r);
      // Scans from the top left, row by row, passing over both background (0) and pixels outside
      // the picture (-1).
      if (v > 0) return v;
    }
  return -1;
}

std::string map_text(const indexed_png& p, int x, int y, int length, int colour) {
  std::string text;
  for (int k = 0; k < length; ++k) {
    const int x0 = x + 8 * k;
    auto matches = [&](const uint8_t* g) {
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          if (((g[r] & (0x80 >> c)) != 0) != (pixel(p, x0 + c, y + r) == colour)) return false;
      return true;
    };
    char found = '?';
    bool hit = false;
    for (int pass = 0; pass < 2 && !hit; ++pass) {
      for (int code = 0; code < 256 && !hit; ++code) {
        // Starts at 32 because there is no separate blank test here: a cell without pixels of
        // `colour` is matched as a space.
        const bool ascii = code >= 32 && code <= 126;
        if ((pass == 0) != ascii) continue;
        if (matches(gfx_font_8[code])) {
          found = static_cast<char>(code);
          hit = true;
        }
      }
    }
    text += found;
  }
  return text;
}
