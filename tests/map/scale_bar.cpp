// The scale bar and the map's 8 x 8 text, read back from the framebuffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "map_test_support.h"

using namespace map_test;

namespace {

class ScaleBar : public ::testing::Test {
 protected:
  void SetUp() override {
    vga_screen();
    test_colours();
  }
};

struct bar_case {
  int32_t scale;
  int16_t length;
  std::vector<int16_t> ticks;
  std::string label;
};

}  // namespace

TEST_F(ScaleBar, LengthsTicksAndLabels) {
  bar_case cases[] = {
      {40000, 125, {0, 25, 50, 75, 100, 125}, "    50 Km"},
      {50000, 200, {0, 200}, "   100 Km"},
      {400, 125, {0, 25, 50, 75, 100, 125}, "   500 m"},
      {10000, 200, {0, 100, 200}, "    20 Km"},  // L 20000: step 1000, m 2
      {6000, 166, {0, 166}, "    10 Km"},        // L 12000: step 1000, m 1
  };
  const int16_t y0 = 479;
  for (auto& c : cases) {
    gfx_set_clip_region(0, 0, 639, 479);
    gfx_clear_screen();
    scale_x = c.scale;
    draw_scale_bar();
    SCOPED_TRACE(c.scale);
    // The two long lines, on the last row and two rows above it.
    for (int16_t x = 0; x <= c.length; ++x) {
      ASSERT_EQ(gfx_get_pixel(x, y0), SCALE) << x;
      ASSERT_EQ(gfx_get_pixel(x, y0 - 2), SCALE) << x;
    }
    EXPECT_EQ(gfx_get_pixel(c.length + 1, y0), BACKGROUND);
    EXPECT_EQ(gfx_get_pixel(c.length + 1, y0 - 2), BACKGROUND);
    // The ticks: the end ticks reach six rows up, the others four.
    int tick_pixels = 0;
    for (int16_t x = 0; x <= c.length; ++x) tick_pixels += gfx_get_pixel(x, y0 - 1) == SCALE;
    EXPECT_EQ(tick_pixels, static_cast<int>(c.ticks.size()));
    for (size_t j = 0; j < c.ticks.size(); ++j) {
      int16_t x = c.ticks[j];
      int16_t top = (j == 0 || j + 1 == c.ticks.size()) ? y0 - 6 : y0 - 4;
      for (int16_t y = top; y <= y0; ++y) EXPECT_EQ(gfx_get_pixel(x, y), SCALE) << x << "," << y;
      EXPECT_EQ(gfx_get_pixel(x, top - 1), BACKGROUND) << x;
    }
    // The label without its "*", ending 20 pixels right of the bar's end;
    // its lowest rows meet the end tick.
    int16_t lx = c.length - 52, ly = y0 - 12;
    EXPECT_TRUE(text_at(lx, ly, c.label, SCALE, BACKGROUND, 6)) << c.label;
    EXPECT_EQ(count_pixels_not(BACKGROUND, static_cast<int16_t>(lx + 8 * c.label.size()), ly, 639,
                               static_cast<int16_t>(ly + 7)),
              0);
  }
}

// The bar is drawn over the whole screen, below the map area too, and
// leaves the clip region on the whole screen for draw_map to set again.
TEST_F(ScaleBar, DrawsOutsideTheMapArea) {
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  scale_x = 40000;
  draw_scale_bar();
  EXPECT_EQ(gfx_get_pixel(10, 479), SCALE);
  gfx_set_colour(3);
  gfx_set_pixel(639, 0);
  EXPECT_EQ(gfx_get_pixel(639, 0), 3);
}

// Very large windows: the label grows into thousands of kilometres without
// overflow, and the bar stays between 80 and 200 pixels.
TEST_F(ScaleBar, VeryLargeScales) {
  for (int32_t scale : {1030424, 5000000, 123456789, 2000000000}) {
    gfx_clear_screen();
    scale_x = scale;
    draw_scale_bar();
    int16_t len = 0;
    while (gfx_get_pixel(static_cast<int16_t>(len + 1), 479) == SCALE) ++len;
    if (scale < 500000000) {
      EXPECT_GE(len, 80) << scale;
      EXPECT_LE(len, 200) << scale;
    }
    // step and m as the bar chooses them
    int64_t l = static_cast<int64_t>(scale) * 2, step = 1;
    for (int n = 0; n < 8 && step * 100 <= l; ++n) step *= 10;
    int64_t m = step * 20 > l ? 1 : step * 50 > l ? 2 : 5;
    EXPECT_EQ(len, m * step * 10000 / (static_cast<int64_t>(scale) * 10)) << scale;
    char label[40];
    snprintf(label, sizeof label, "%6li Km", static_cast<long>(m * step / 100));
    EXPECT_TRUE(text_at(static_cast<int16_t>(len - 52), 467, label, SCALE, BACKGROUND, 6))
        << scale << " " << label;
  }
}

class RomChar : public ::testing::Test {
 protected:
  void SetUp() override { vga_screen(); }
};

// Every code 0..255 draws its Latin-1 glyph of the 8-line font; clear bits
// leave the screen as it was.
TEST_F(RomChar, EveryCodeDrawsItsGlyph) {
  gfx_set_colour(5);
  gfx_rectangle(true, 0, 0, 639, 479);
  for (int code = 0; code < 256; ++code) {
    int16_t x = static_cast<int16_t>(8 * (code % 64)), y = static_cast<int16_t>(20 + 10 * (code / 64));
    draw_rom_char(x, y, static_cast<int16_t>(code), 11, 1);
  }
  for (int code = 0; code < 256; ++code) {
    int16_t x = static_cast<int16_t>(8 * (code % 64)), y = static_cast<int16_t>(20 + 10 * (code / 64));
    EXPECT_TRUE(glyph_at(x, y, static_cast<uint8_t>(code), 11, 5)) << code;
  }
  // The rows between the character lines are untouched.
  EXPECT_EQ(count_pixels_not(5, 0, 28, 639, 29), 0);
}

// Names arrive as signed characters: -10 is code 246.
TEST_F(RomChar, NegativeCodesAreTakenModulo256) {
  draw_rom_char(100, 100, -10, 11, 1);
  EXPECT_TRUE(glyph_at(100, 100, 246, 11, 0));
  draw_rom_char(200, 100, static_cast<int16_t>(static_cast<signed char>('\xe9')), 11, 1);
  EXPECT_TRUE(glyph_at(200, 100, 0xe9, 11, 0));
  draw_rom_char(300, 100, 256 + 'A', 11, 1);
  EXPECT_TRUE(glyph_at(300, 100, 'A', 11, 0));
}

// Size n draws every bit as an n x n square.
TEST_F(RomChar, SizeScalesEveryBit) {
  draw_rom_char(50, 60, 'W', 9, 3);
  const uint8_t* g = gfx_font8_glyph('W');
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 24; ++c) {
      bool set = g[r / 3] & (0x80 >> (c / 3));
      ASSERT_EQ(gfx_get_pixel(static_cast<int16_t>(50 + c), static_cast<int16_t>(60 + r)), set ? 9 : 0)
          << r << "," << c;
    }
  EXPECT_EQ(count_pixels_not(0), count_pixels_not(0, 50, 60, 73, 83));
}

// The glyphs go through the clip region like every pixel.
TEST_F(RomChar, ClippedByTheClipRegion) {
  gfx_set_clip_region(0, 16, 639, 479);
  draw_rom_char(10, 12, 'M', 4, 1);
  EXPECT_EQ(count_pixels_not(0, 0, 0, 639, 15), 0);
  const uint8_t* g = gfx_font8_glyph('M');
  int lower_bits = 0;
  for (int r = 4; r < 8; ++r) lower_bits += __builtin_popcount(g[r]);
  EXPECT_GT(lower_bits, 0);
  EXPECT_EQ(count_pixels_not(0), lower_bits);
}
