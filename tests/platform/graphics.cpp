// The graphics services on the framebuffer, checked by what they draw.
#include "platform/graphics.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "in_process.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/snapshot.h"
#include "support.h"

namespace {

// Draws with the graphics services and reads the result back from the framebuffer or from a PNG
// file, mostly by counting the pixels of one colour. The fixture configures a headless display,
// then the adapter, then the mode, because the adapter decides which modes are accepted; its tests
// start in 640 x 480 with 16 colours. Adapter, mode, colour, clip region and text position are
// shared state inside the services, so the order of calls within a test matters, and TearDown
// returns to the text mode. The font test needs no mode and stands outside the fixture.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
    ASSERT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
  }
  void TearDown() override { gfx_set_video_mode(GFX_DEFAULT_MODE); }

  // The number of pixels of a colour in a rectangle (inclusive).
  static int count(int colour, int x1 = 0, int y1 = 0, int x2 = -1, int y2 = -1) {
    // A negative right or bottom edge stands for the last column or row of the current mode, so
    // the short call counts the whole screen at any size.
    if (x2 < 0) x2 = gfx_width() - 1;
    if (y2 < 0) y2 = gfx_height() - 1;
    int n = 0;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) n += gfx_get_pixel(x, y) == colour;
    return n;
  }
};

TEST_F(Graphics, ModeTableGivesSizesColoursAndTextGrids) {
  struct row {
    int16_t mode, adapter, width, height, colours, columns, rows;
  };
  const row table[] = {
      {GFX_MODE_CGA_2, GFX_ADAPTER_CGA, 640, 200, 2, 80, 25},
      {GFX_MODE_HERCULES, GFX_ADAPTER_HERCULES, 720, 348, 2, 90, 24},
      {GFX_MODE_EGA_16_200, GFX_ADAPTER_VGA, 640, 200, 16, 80, 25},
      {GFX_MODE_EGA_MONO, GFX_ADAPTER_VGA, 640, 350, 2, 80, 25},
      {GFX_MODE_EGA_16_350, GFX_ADAPTER_VGA, 640, 350, 16, 80, 25},
      {GFX_MODE_MCGA_2, GFX_ADAPTER_MCGA, 640, 480, 2, 80, 30},
      {GFX_MODE_VGA_16, GFX_ADAPTER_VGA, 640, 480, 16, 80, 30},
  };
  for (const row& r : table) {
    SCOPED_TRACE(r.mode);
    // The adapter has to be set before the mode, which is refused if the adapter cannot show it.
    gfx_set_adapter(r.adapter, GFX_MONITOR_COLOUR);
    ASSERT_EQ(gfx_set_video_mode(r.mode), r.rows);
    gfx_video_config c{};
    gfx_get_video_config(&c);
    EXPECT_EQ(c.mode, r.mode);
    EXPECT_EQ(c.x_pixels, r.width);
    EXPECT_EQ(c.y_pixels, r.height);
    EXPECT_EQ(c.colours, r.colours);
    EXPECT_EQ(c.text_columns, r.columns);
    EXPECT_EQ(c.text_rows, r.rows);
    EXPECT_EQ(c.adapter, r.adapter);
    EXPECT_EQ(gfx_width(), r.width);
    EXPECT_EQ(gfx_height(), r.height);
    EXPECT_EQ(gfx_palette_size(), r.colours);
    EXPECT_EQ(count(0), r.width * r.height) << "a new mode starts cleared";
    // The text grid fills the screen: the last cell's bottom-right pixel lies on it.
    const int cell_height = r.height / r.rows;
    // 200 / 25 = 8, 350 / 25 = 14 and 480 / 30 = 16. On Hercules 348 / 24 gives 14 and leaves 12
    // lines below the last row.
    EXPECT_EQ(cell_height, r.height == 200 ? 8 : r.height == 480 ? 16 : 14);
    // In the modes of two colours 15 becomes 1, which is why the count below looks for the largest
    // colour of the mode.
    gfx_set_text_colour(15);
    gfx_set_text_position(r.rows, r.columns);
    gfx_output_text("\xDB");  // a full block in these fonts? at least some pixels
    EXPECT_GT(
        count(c.colours - 1, r.width - 8, (r.rows - 1) * cell_height, r.width - 1, r.rows * cell_height - 1),
        0);
  }
}

TEST_F(Graphics, DefaultModeReportsTheAdapterAndMonitor) {
  gfx_set_adapter(GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED);
  // The text mode returns its 25 rows like any other mode, but has no pixels: the width is 0 and
  // reading a pixel gives -1, which no colour has.
  EXPECT_EQ(gfx_set_video_mode(GFX_DEFAULT_MODE), 25);
  gfx_video_config c{};
  gfx_get_video_config(&c);
  EXPECT_EQ(c.adapter, GFX_ADAPTER_EGA);
  EXPECT_EQ(c.monitor, GFX_MONITOR_ENHANCED);
  EXPECT_EQ(c.x_pixels, 0);
  EXPECT_EQ(c.text_columns, 80);
  EXPECT_EQ(c.text_rows, 25);
  EXPECT_EQ(gfx_width(), 0);
  // Drawing in the text mode changes nothing and does not crash.
  gfx_rectangle(true, 0, 0, 100, 100);
  gfx_output_text("text");
  gfx_flood_fill(1, 1, 1);
  EXPECT_EQ(gfx_get_pixel(0, 0), -1);
}

TEST_F(Graphics, AdapterRefusesModesItCannotShow) {
  struct row {
    int16_t adapter, monitor, mode;
    bool shown;
  };
  // The monitor counts as well as the adapter: an EGA shows the 350-line mode of 16 colours on the
  // enhanced monitor, but not on the colour or mono one.
  const row table[] = {
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, GFX_MODE_HERCULES, false},
      {GFX_ADAPTER_VGA, GFX_MONITOR_MONO, GFX_MODE_EGA_MONO, true},
      {GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR, GFX_MODE_CGA_2, true},
      {GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR, GFX_MODE_EGA_16_200, false},
      {GFX_ADAPTER_EGA, GFX_MONITOR_MONO, GFX_MODE_EGA_MONO, true},
      {GFX_ADAPTER_EGA, GFX_MONITOR_MONO, GFX_MODE_EGA_16_350, false},
      {GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR, GFX_MODE_EGA_16_200, true},
      {GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR, GFX_MODE_EGA_16_350, false},
      {GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED, GFX_MODE_EGA_16_350, true},
      {GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED, GFX_MODE_VGA_16, false},
      {GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR, GFX_MODE_MCGA_2, true},
      {GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR, GFX_MODE_VGA_16, false},
      {GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO, GFX_MODE_HERCULES, true},
      {GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO, GFX_MODE_CGA_2, false},
      {GFX_ADAPTER_MONO_TEXT, GFX_MONITOR_MONO, GFX_MODE_CGA_2, false},
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, 99, false},
  };
  for (const row& r : table) {
    SCOPED_TRACE(testing::Message() << "adapter " << r.adapter << " monitor " << r.monitor << " mode "
                                    << r.mode);
    // Each row starts again from a VGA mode that is known to work, so that a refusal can be seen
    // to leave it standing, even with another adapter set.
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
    ASSERT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
    gfx_set_adapter(r.adapter, r.monitor);
    const int16_t rows = gfx_set_video_mode(r.mode);
    gfx_video_config c{};
    gfx_get_video_config(&c);
    if (r.shown) {
      EXPECT_GT(rows, 0);
      EXPECT_EQ(c.mode, r.mode);
    } else {
      // No mode has 0 text rows, so 0 can serve as the sign of a refusal.
      EXPECT_EQ(rows, 0);
      EXPECT_EQ(c.mode, GFX_MODE_VGA_16) << "a refused mode leaves the mode as it was";
    }
  }
}

TEST_F(Graphics, ColoursAboveTheLargestAreReduced) {
  // The call returns the colour before it. Values are cut to the largest and not masked: 20
  // becomes 15, where a mask would give 4, and in two colours 12 becomes 1, where a mask would
  // give 0.
  EXPECT_EQ(gfx_set_colour(20), 15) << "a mode starts with its largest colour";
  EXPECT_EQ(gfx_get_colour(), 15);
  gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
  for (int16_t mode : {GFX_MODE_CGA_2, GFX_MODE_EGA_MONO, GFX_MODE_MCGA_2}) {
    SCOPED_TRACE(mode);
    ASSERT_GT(gfx_set_video_mode(mode), 0);
    gfx_set_colour(12);
    EXPECT_EQ(gfx_get_colour(), 1);
    gfx_set_pixel(5, 5);
    EXPECT_EQ(gfx_get_pixel(5, 5), 1);
    gfx_set_text_colour(9);
    gfx_output_text("\xDB\xDB");
    // Two cells are 16 pixels wide, and the lowest cell of these modes is 8 lines high, so this
    // area is text in all three.
    EXPECT_EQ(count(1, 0, 0, 15, 7) + count(0, 0, 0, 15, 7), 16 * 8) << "text in two colours only";
    EXPECT_EQ(gfx_palette()[0], 0);
    // The palette has three bytes for each colour, so byte 3 is the first component of colour 1.
    EXPECT_EQ(gfx_palette()[3], 0xFF);
  }
}

TEST_F(Graphics, RectangleIncludesBothCornersInAnyOrder) {
  gfx_set_colour(4);
  gfx_rectangle(true, 30, 20, 10, 10);  // corners given bottom-right first
  // Columns 10 to 30 are 21 and rows 10 to 20 are 11, as both edges count.
  EXPECT_EQ(count(4), 21 * 11);
  EXPECT_EQ(gfx_get_pixel(10, 10), 4);
  EXPECT_EQ(gfx_get_pixel(30, 20), 4);
  gfx_clear_screen();
  gfx_set_colour(2);
  gfx_rectangle(false, 10, 20, 30, 10);
  // Top and bottom are 21 pixels each; the sides add only the 9 rows between them.
  EXPECT_EQ(count(2), 2 * 21 + 2 * 9) << "the outline's corners are drawn once";
  EXPECT_EQ(count(2, 11, 11, 29, 19), 0) << "an outline leaves the inside";
  gfx_clear_screen();
  // Clearing the screen keeps the current colour, so this is still drawn in 2. A rectangle of one
  // point is one pixel.
  gfx_rectangle(false, 5, 5, 5, 5);
  EXPECT_EQ(count(2), 1);
}

TEST_F(Graphics, LinesIncludeBothEndsAndFollowTheLineStyle) {
  gfx_set_colour(3);
  // A shallow line, the same one backwards, one straight up, a diagonal and a single point.
  const int ends[][4] = {{0, 0, 9, 3}, {9, 3, 0, 0}, {100, 50, 100, 10}, {5, 60, 40, 95}, {7, 7, 7, 7}};
  for (const auto& e : ends) {
    gfx_clear_screen();
    gfx_move_to(e[0], e[1]);
    gfx_line_to(e[2], e[3]);
    EXPECT_EQ(gfx_get_pixel(e[0], e[1]), 3);
    EXPECT_EQ(gfx_get_pixel(e[2], e[3]), 3);
    // A line has one pixel for each step along its longer axis and one for the start: (0,0) to
    // (9,3) gives 10.
    EXPECT_EQ(count(3), std::max(std::abs(e[2] - e[0]), std::abs(e[3] - e[1])) + 1);
  }
  // 0x9249: one pixel in three, starting with the first; the 16-bit mask
  // repeats, so pixels 15 and 16 are both drawn.
  gfx_clear_screen();
  gfx_set_line_style(0x9249);
  gfx_move_to(10, 40);
  // Columns 10 to 57 are 48 pixels, three full turns of the mask. Six of its 16 bits are set,
  // hence 3 * 6 below.
  gfx_line_to(57, 40);
  for (int x = 10; x <= 57; x++) {
    const int i = (x - 10) % 16;
    EXPECT_EQ(gfx_get_pixel(x, 40), i % 3 == 0 || i == 15 ? 3 : 0) << x;
  }
  EXPECT_EQ(count(3), 3 * 6);
  // The current position moves to the end, and the next line goes on from there.
  gfx_line_to(57, 49);
  // Counted from row 40, row 43 is the fourth pixel of the pattern, which is drawn, and row 44 the
  // fifth, which is not.
  EXPECT_EQ(gfx_get_pixel(57, 43), 3);
  EXPECT_EQ(gfx_get_pixel(57, 44), 0);
}

TEST_F(Graphics, ClipRegionConfinesPixelsLinesRectanglesAndFills) {
  gfx_set_clip_region(100, 50, 199, 149);  // 100 x 100, absolute
  gfx_set_colour(5);
  gfx_rectangle(true, 0, 0, 639, 479);
  EXPECT_EQ(count(5), 100 * 100);
  EXPECT_EQ(count(5, 100, 50, 199, 149), 100 * 100);
  gfx_clear_screen();
  gfx_set_pixel(99, 60);
  gfx_set_pixel(100, 60);
  gfx_move_to(0, 100);
  gfx_line_to(639, 100);
  // All four sides of this outline lie outside the region, so only the horizontal line and the one
  // pixel on the region's edge may leave a trace.
  gfx_rectangle(false, 90, 40, 300, 300);
  EXPECT_EQ(gfx_get_pixel(99, 60), 0);
  EXPECT_EQ(gfx_get_pixel(100, 60), 5);
  EXPECT_EQ(count(5, 0, 100, 99, 100) + count(5, 200, 100, 639, 100), 0);
  EXPECT_EQ(count(5, 100, 100, 199, 100), 100);
  EXPECT_EQ(count(5) - count(5, 100, 50, 199, 149), 0);
  gfx_clear_screen();
  // No pixel has colour 15, so the edge of the clip region alone stops the fill.
  gfx_flood_fill(150, 100, 15);
  EXPECT_EQ(count(5), 100 * 100);
  gfx_flood_fill(10, 10, 15);  // outside the region: nothing
  EXPECT_EQ(count(5), 100 * 100);

  // Text and image puts reach the whole screen.
  gfx_clear_screen();
  gfx_set_text_colour(15);
  gfx_set_text_position(1, 1);
  gfx_output_text("\xDB");
  EXPECT_GT(count(15, 0, 0, 7, 15), 0);
  // The put is given no size, so the buffer carries the image's own; gfx_image_size tells how much
  // room that takes.
  std::vector<uint8_t> image(gfx_image_size(0, 0, 7, 15));
  gfx_get_image(0, 0, 7, 15, image.data());
  gfx_put_image(300, 300, image.data(), GFX_PUT_REPLACE);
  // The region is still 100 to 199 by 50 to 149, and both the text cell and the copy lie outside
  // it.
  EXPECT_EQ(count(15, 300, 300, 307, 315), count(15, 0, 0, 7, 15));

  // The clip region lies within the screen, whatever it is given.
  gfx_set_clip_region(-100, -100, 2000, 2000);
  gfx_set_colour(1);
  gfx_rectangle(true, -5, -5, 700, 500);
  EXPECT_EQ(count(1), 640 * 480);
}

TEST_F(Graphics, FloodFillStopsAtTheBoundaryColour) {
  gfx_set_colour(4);
  gfx_rectangle(false, 20, 20, 120, 80);
  gfx_set_colour(2);
  gfx_rectangle(true, 40, 40, 50, 50);  // another colour inside is filled over
  gfx_set_colour(4);
  gfx_move_to(70, 20);  // a wall across the box
  gfx_line_to(70, 80);
  gfx_set_colour(9);
  gfx_flood_fill(30, 30, 4);
  // Columns 21 to 69 are 49 and rows 21 to 79 are 59. The count takes in the block of colour 2,
  // which is no boundary and is filled over.
  EXPECT_EQ(count(9), 49 * 59) << "the left part of the box, inside the outline";
  EXPECT_EQ(count(9, 71, 21, 119, 79), 0);
  // The outline has two sides of 101 and two of 59; the wall adds 59, as its ends lie on the
  // outline.
  EXPECT_EQ(count(4), 2 * 101 + 2 * 59 + 59);
  // A diamond of diagonal lines has only corner contacts: a 4-connected fill stays inside.
  gfx_clear_screen();
  gfx_set_colour(4);
  gfx_move_to(200, 150);
  gfx_line_to(250, 200);
  gfx_line_to(200, 250);
  gfx_line_to(150, 200);
  gfx_line_to(200, 150);
  gfx_set_colour(6);
  gfx_flood_fill(200, 200, 4);
  // A leak through one of the corners would fill the area outside as well and raise this far above
  // 4901.
  EXPECT_EQ(count(6), 2 * 49 * 50 + 1) << "the pixels with |dx| + |dy| < 50";
  EXPECT_EQ(gfx_get_pixel(0, 0), 0);
  // Filling with the boundary colour, or starting on it, works too.
  gfx_clear_screen();
  gfx_set_colour(4);
  gfx_rectangle(false, 0, 0, 10, 10);
  // The fill colour is the boundary colour here, so filled pixels look like walls; the inside must
  // still be filled completely, giving 11 x 11 with the outline.
  gfx_flood_fill(5, 5, 4);
  EXPECT_EQ(count(4), 11 * 11);
  gfx_set_colour(7);
  // The start lies on the outline, in the boundary colour, so nothing is drawn.
  gfx_flood_fill(0, 0, 4);
  EXPECT_EQ(count(7), 0);
  // Without a pixel of the boundary colour the whole screen is filled.
  gfx_flood_fill(300, 300, 12);
  EXPECT_EQ(count(7), 640 * 480);
}

TEST_F(Graphics, XorPutTwiceRestoresTheScreen) {
  gfx_set_colour(3);
  gfx_rectangle(true, 0, 0, 639, 479);
  gfx_set_colour(12);
  // The diagonal makes the background uneven, so a put that restored its pixels in the wrong place
  // could show.
  gfx_move_to(0, 0);
  gfx_line_to(639, 479);
  gfx_set_clip_region(0, 0, 639, 479);
  std::vector<uint8_t> image(gfx_image_size(0, 0, 29, 19));
  gfx_set_colour(9);
  gfx_rectangle(true, 0, 0, 29, 19);
  gfx_set_colour(14);
  gfx_rectangle(true, 5, 5, 10, 10);
  // The corners may come in any order; here the bottom-right one is first.
  gfx_get_image(29, 19, 0, 0, image.data());
  const std::vector<uint8_t> before = framebuffer_copy();
  // In the middle, across every edge and beyond the screen.
  const int places[][2] = {{200, 200}, {-10, -5}, {625, 470}, {-100, 100}, {700, 500}};
  gfx_set_clip_region(300, 300, 310, 310);  // puts ignore the clip region
  for (const auto& p : places) {
    gfx_put_image(p[0], p[1], image.data(), GFX_PUT_XOR);
    // A change is asked for only where the image is fully visible, since the last two places
    // rightly change nothing. This place also lies outside the clip region.
    if (p[0] == 200) {
      EXPECT_NE(framebuffer_copy(), before);
    }
    // XOR with the same value twice gives the old value back, whatever was there.
    gfx_put_image(p[0], p[1], image.data(), GFX_PUT_XOR);
    EXPECT_EQ(framebuffer_copy(), before) << p[0] << "," << p[1];
  }
  // A replace put copies the image, cut at the screen's edge.
  gfx_put_image(630, 470, image.data(), GFX_PUT_REPLACE);
  // With the image at (630, 470) this is its pixel (4, 4), just before the inner block that starts
  // at (5, 5).
  EXPECT_EQ(gfx_get_pixel(634, 474), 9);
  EXPECT_EQ(gfx_get_pixel(635, 475), 14);
  EXPECT_EQ(gfx_get_pixel(629, 475), 3);
}

TEST_F(Graphics, TextCellsArePaintedWhole) {
  gfx_set_colour(4);
  // With the whole screen in colour 4, a pixel of the cell that the text left unpainted would
  // still be 4 and be missing from the sum.
  gfx_rectangle(true, 0, 0, 639, 479);
  gfx_set_text_colour(14);
  gfx_set_text_position(2, 3);
  gfx_output_text("A");
  const int x = 16, y = 16;  // row 2, column 3 of 8 x 16 cells
  EXPECT_GT(count(14, x, y, x + 7, y + 15), 0);
  EXPECT_EQ(count(14, x, y, x + 7, y + 15) + count(0, x, y, x + 7, y + 15), 8 * 16) << "background colour 0";
  EXPECT_EQ(count(4), 640 * 480 - 8 * 16) << "only the cell changes";
  int16_t row = 0, column = 0;
  gfx_get_text_position(&row, &column);
  EXPECT_EQ(row, 2);
  // The position moves on by one column for the one character written.
  EXPECT_EQ(column, 4);
  gfx_set_text_position(2, 3);
  gfx_output_text(" ");
  EXPECT_EQ(count(0, x, y, x + 7, y + 15), 8 * 16) << "a blank erases the letter";
}

TEST_F(Graphics, TextWrapsUntilWrappingIsOff) {
  gfx_set_text_colour(15);
  gfx_set_text_position(1, 79);
  gfx_output_text("\xDB\xDB\xDB");
  EXPECT_GT(count(15, 0, 16, 7, 31), 0) << "wrapped to row 2";
  gfx_clear_screen();
  gfx_wrap_off();
  gfx_set_text_position(1, 79);
  gfx_output_text("\xDB\xDB\xDB\xDB");
  EXPECT_EQ(count(15, 0, 16, 639, 31), 0) << "cut at the last column";
  EXPECT_GT(count(15, 632, 0, 639, 15), 0);
  // A newline goes on at column 1 of the next row; rows below the last are not drawn.
  gfx_clear_screen();
  gfx_set_text_position(30, 1);
  gfx_output_text("\xDB\n\xDB");
  EXPECT_GT(count(15, 0, 464, 7, 479), 0);
  // The second block would belong to row 31. If the screen scrolled to make room for it, pixels
  // would turn up outside the first block's cell.
  EXPECT_EQ(count(15), count(15, 0, 464, 7, 479));
  EXPECT_FALSE(gfx_text_cursor_visible());
  gfx_text_cursor_on();
  EXPECT_TRUE(gfx_text_cursor_visible());
}

TEST_F(Graphics, GenerationCountsChanges) {
  const uint64_t start = gfx_generation();
  gfx_set_pixel(1, 1);
  EXPECT_GT(gfx_generation(), start);
  // Taken anew, so that the text alone has to raise the count. The test asks for growth, not for
  // steps of one.
  const uint64_t after = gfx_generation();
  gfx_output_text("x");
  EXPECT_GT(gfx_generation(), after);
}

TEST(Fonts, GlyphsOfTheEightLineFont) {
  auto bits = [](uint8_t code) {
    int n = 0;
    // A glyph is eight bytes, one for each line, so the set bits are its pixels.
    for (int r = 0; r < 8; r++) n += __builtin_popcount(gfx_font8_glyph(code)[r]);
    return n;
  };
  EXPECT_EQ(bits(' '), 0);
  EXPECT_GT(bits('A'), 10);
  EXPECT_GT(bits(0xF6), 10);  // o with diaeresis
  EXPECT_GT(bits('o'), 5);
  EXPECT_NE(std::memcmp(gfx_font8_glyph(0xF6), gfx_font8_glyph('o'), 8), 0);
  EXPECT_NE(std::memcmp(gfx_font8_glyph('A'), gfx_font8_glyph('B'), 8), 0);
  EXPECT_EQ(bits(0), 0);
  EXPECT_EQ(bits(0x85), 0) << "control codes are blank";
}

TEST_F(Graphics, SnapshotRoundTripsThroughThePngReader) {
  const std::string dir = make_test_dir();
  for (int16_t mode : {GFX_MODE_VGA_16, GFX_MODE_MCGA_2}) {
    SCOPED_TRACE(mode);
    ASSERT_GT(gfx_set_video_mode(mode), 0);
    // In the mode of two colours the bars from 1 to 15 all come out in colour 1.
    for (int i = 0; i < 16; i++) {
      gfx_set_colour(i);
      gfx_rectangle(true, i * 10, 0, i * 10 + 9, 9);
    }
    gfx_set_text_position(3, 3);
    gfx_output_text("Quorvel");
    const std::string path = dir + "/snap.png";
    std::string error;
    ASSERT_TRUE(platform_snapshot_png(path, &error)) << error;
    indexed_png png;
    ASSERT_TRUE(read_indexed_png(path, &png, &error)) << error;
    EXPECT_EQ(png.width, gfx_width());
    EXPECT_EQ(png.height, gfx_height());
    EXPECT_EQ(png.colours(), gfx_palette_size());
    EXPECT_EQ(png.palette, std::vector<unsigned char>(gfx_palette(), gfx_palette() + 3 * gfx_palette_size()));
    // Comparing colour indices is stricter than comparing how the picture looks, as two indices
    // could share a colour.
    EXPECT_EQ(png.pixels, framebuffer_copy());
  }
  std::string error;
  // The directory does not exist, and the message has to name the path that failed.
  EXPECT_FALSE(platform_snapshot_png(dir + "/missing/snap.png", &error));
  EXPECT_NE(error.find("missing/snap.png"), std::string::npos);
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  // The text mode has no pixels to save, so this is an error and not an empty picture.
  EXPECT_FALSE(platform_snapshot_png(dir + "/text.png", &error));
  indexed_png png;
  write_file(dir + "/bad.png", "not a png");
  EXPECT_FALSE(read_indexed_png(dir + "/bad.png", &png, &error));
}

// The chunk types of a PNG file, in order.
std::vector<std::string> png_chunks(const std::string& bytes) {
  std::vector<std::string> chunks;
  // A PNG starts with a signature of 8 bytes. The loop needs the 8 bytes of length and type to be
  // there, so a cut-off end stops it.
  for (size_t at = 8; at + 8 <= bytes.size();) {
    // The length is stored with its highest byte first. Without the casts, bytes from 0x80 up
    // would be negative where char is signed and spoil the result.
    const uint32_t length = static_cast<uint32_t>(
        static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
        static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
    chunks.push_back(bytes.substr(at + 4, 4));
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum. The 13 data bytes of
    // IHDR take the position from 8 to 33.
    at += 12 + length;
  }
  return chunks;
}

// The same picture gives the same bytes, with no chunk but the image's own
// (no time, no text); a file that already holds the picture, in any
// encoding, is left as it is; a changed pixel writes it anew.
TEST_F(Graphics, SnapshotWrittenOnlyWhenPixelsChange) {
  const std::string dir = make_test_dir();
  ASSERT_GT(gfx_set_video_mode(GFX_MODE_VGA_16), 0);
  gfx_set_colour(12);
  gfx_rectangle(true, 10, 10, 200, 100);
  ASSERT_TRUE(platform_snapshot_png(dir + "/a.png"));
  ASSERT_TRUE(platform_snapshot_png(dir + "/b.png"));
  const std::string bytes = read_file(dir + "/a.png");
  EXPECT_EQ(read_file(dir + "/b.png"), bytes);
  std::vector<std::string> chunks = png_chunks(bytes);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks[1], "PLTE");
  EXPECT_EQ(chunks.back(), "IEND");
  // The image data may be split over several chunks, so everything between the palette and the end
  // has to be IDAT.
  for (size_t i = 2; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");

  // The same pixels as an RGB PNG, written by libpng's own defaults.
  const std::vector<uint8_t> indices = framebuffer_copy();
  std::vector<uint8_t> rgb;
  // Each index is replaced by its three palette bytes, which gives the same picture without a
  // palette.
  for (uint8_t i : indices) rgb.insert(rgb.end(), gfx_palette() + 3 * i, gfx_palette() + 3 * i + 3);
  // libpng wants this structure zeroed, with its version set, before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(gfx_width());
  image.height = static_cast<png_uint_32>(gfx_height());
  image.format = PNG_FORMAT_RGB;
  const std::string other = dir + "/other.png";
  // A row stride of 0 tells libpng that the rows follow each other without padding.
  ASSERT_TRUE(png_image_write_to_file(&image, other.c_str(), 0, rgb.data(), 0, nullptr));
  const std::string other_bytes = read_file(other);
  // If the two encodings were the same, the check that the file is left alone would pass even
  // after a rewrite.
  ASSERT_NE(other_bytes, bytes);
  ASSERT_TRUE(platform_snapshot_png(other));
  EXPECT_EQ(read_file(other), other_bytes);

  // The colour is still 12 and the point lies outside the rectangle, so exactly one pixel changes.
  gfx_set_pixel(300, 300);
  ASSERT_TRUE(platform_snapshot_png(other));
  ASSERT_TRUE(platform_snapshot_png(dir + "/changed.png"));
  // Once rewritten, the file has the service's own encoding again and nothing of the RGB one it
  // replaced.
  EXPECT_EQ(read_file(other), read_file(dir + "/changed.png"));
  EXPECT_NE(read_file(other), bytes);
  gfx_set_video_mode(GFX_DEFAULT_MODE);
}

}  // namespace
