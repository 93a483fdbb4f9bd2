// The title screen: the mode by adapter, the screen geometry, the parameter
// file's name, the texts and the picture in every mode.
#include <gtest/gtest.h>

#include <string>

#include "frame/program.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/snapshot.h"
#include "screen_text.h"
#include "state/parameters.h"
#include "state/screen.h"
#include "support.h"

namespace {

struct adapter_case {
  const char* name;
  int16_t adapter, monitor;
  int16_t mode;
  double aspect;
  int16_t mono;
  int16_t x_pixels, y_pixels, cell_width, cell_height;
  int16_t caption_row, caption_column;
};

const adapter_case adapter_cases[] = {
    {"vga", GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, 18, 1.0, 0, 640, 480, 8, 16, 14, 35},
    {"mcga", GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR, 17, 1.0, 1, 640, 480, 8, 16, 14, 35},
    {"ega", GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED, 16, 0.8, 0, 640, 350, 8, 14, 13, 35},
    {"ega-color", GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR, 14, 0.46, 0, 640, 200, 8, 8, 13, 35},
    {"ega-mono", GFX_ADAPTER_EGA, GFX_MONITOR_MONO, 15, 0.8, 1, 640, 350, 8, 14, 13, 35},
    {"cga", GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR, 6, 0.46, 1, 640, 200, 8, 8, 13, 35},
    {"hercules", GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO, 8, 0.8, 1, 720, 348, 8, 14, 13, 35},
};

class TitleScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
  }
  void TearDown() override {
    gfx_set_video_mode(GFX_DEFAULT_MODE);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
  }
  static void show(const adapter_case& c, const char* argument = "MAP.QVL") {
    gfx_set_adapter(c.adapter, c.monitor);
    title_screen(argument);
  }
};

TEST_F(TitleScreen, ModeAndGeometryByAdapter) {
  for (const adapter_case& c : adapter_cases) {
    SCOPED_TRACE(c.name);
    show(c);
    EXPECT_EQ(video_config.mode, c.mode);
    EXPECT_EQ(aspect_factor, c.aspect);
    EXPECT_EQ(mono_display, c.mono);
    EXPECT_EQ(video_config.x_pixels, c.x_pixels);
    EXPECT_EQ(video_config.y_pixels, c.y_pixels);
    EXPECT_EQ(cell_width, c.cell_width);
    EXPECT_EQ(cell_height, c.cell_height);
    EXPECT_EQ(map_right, c.x_pixels - 1);
    EXPECT_EQ(map_bottom, c.y_pixels - 1);
    EXPECT_EQ(title_caption_row(), c.caption_row);
    EXPECT_EQ(title_caption_column(), c.caption_column);
    // Two-colour screens read the parameter file whose name ends in BW.
    EXPECT_EQ(parameter_file_name, c.mono ? "MAPBW.QVL" : "MAP.QVL");
  }
}

TEST_F(TitleScreen, AdaptersOutsideTheTableFallBack) {
  int16_t mode = 0, mono = -1;
  double aspect = 0;
  EXPECT_TRUE(choose_display_mode(GFX_ADAPTER_EGA, 0, &mode, &aspect, &mono));
  EXPECT_EQ(mode, GFX_MODE_EGA_16_200);
  EXPECT_EQ(aspect, 0.46);
  EXPECT_EQ(mono, 0);
  EXPECT_TRUE(choose_display_mode(0x4000, GFX_MONITOR_COLOUR, &mode, &aspect, &mono));
  EXPECT_EQ(mode, GFX_MODE_VGA_16);
  EXPECT_EQ(aspect, 1.0);
  EXPECT_FALSE(choose_display_mode(GFX_ADAPTER_MONO_TEXT, GFX_MONITOR_MONO, &mode, &aspect, &mono));
}

TEST_F(TitleScreen, TwoColourNameDropsDriveDirectoryAndExtension) {
  show(adapter_cases[0], "C:\\maps\\europe\\MAP.QVL");
  EXPECT_EQ(parameter_file_name, "C:\\maps\\europe\\MAP.QVL");
  show(adapter_cases[5], "C:\\maps\\europe\\MAP.QVL");
  EXPECT_EQ(parameter_file_name, "MAPBW.QVL");
  show(adapter_cases[5], "data/holland.txt");
  EXPECT_EQ(parameter_file_name, "hollandBW.QVL");
}

TEST_F(TitleScreen, TextsInTheirRowsAndColours) {
  for (const adapter_case& c : adapter_cases) {
    SCOPED_TRACE(c.name);
    show(c);
    const indexed_png screen = current_screen();
    EXPECT_EQ(screen_text(screen, 2, 2, 13), "Q U O R V E L");
    EXPECT_EQ(screen_text_colour(screen, 2, 2), c.mono ? 1 : 3);
    for (int row = 2; row <= 4; row++)
      EXPECT_NE(screen_text(screen, row, 50, 1), " ") << "notice row " << row;
    EXPECT_EQ(screen_text(screen, 1, 1, 80), std::string(80, ' '));
    EXPECT_NE(screen_text(screen, c.caption_row, c.caption_column, 1), " ");
    EXPECT_EQ(screen_text(screen, c.caption_row, c.caption_column - 1, 1), " ");
    EXPECT_EQ(screen_text_colour(screen, c.caption_row, c.caption_column), c.mono ? 1 : 12);
  }
}

// Points of the lettering in frame coordinates: inside a stroke (lit after
// the fills) or in a hole or gap (left dark). A leaking fill or an outline
// that is not closed after the scaling shows here.
struct logo_probe {
  int16_t x, y;
  bool lit;
};
const logo_probe logo_probes[] = {
    // Q: top stroke, left side, hole, tail, the notch above the tail.
    {280, 167, true},
    {273, 185, true},
    {280, 185, false},
    {292, 202, true},
    {293, 196, false},
    // gaps between the letters
    {297, 185, false},
    {323, 185, false},
    {349, 175, false},
    {363, 185, false},
    {391, 185, false},
    {418, 185, false},
    {444, 185, false},
    // U: both stems and the bottom; the open top stays dark.
    {303, 167, true},
    {318, 180, true},
    {310, 201, true},
    {310, 175, false},
    // O: the ring and its hole.
    {336, 167, true},
    {336, 201, true},
    {329, 185, true},
    {343, 185, true},
    {336, 185, false},
    // the bar, and above and below it
    {357, 183, true},
    {357, 175, false},
    {357, 193, false},
    // R: stem, bowl, its hole, leg, the notch below the bowl
    {369, 195, true},
    {385, 175, true},
    {376, 176, false},
    {386, 201, true},
    {376, 200, false},
    // V: both arms, the notch, the point
    {397, 168, true},
    {413, 168, true},
    {405, 172, false},
    {405, 201, true},
    // E: stem, three arms, the notches
    {424, 185, true},
    {435, 167, true},
    {433, 184, true},
    {435, 201, true},
    {433, 177, false},
    {433, 193, false},
    // L: stem, foot, the open corner
    {450, 180, true},
    {461, 201, true},
    {459, 185, false},
    // beside the word
    {268, 185, false},
    {469, 185, false},
    {370, 163, false},
    {370, 206, false},
};

TEST_F(TitleScreen, LogoLettersFilledInsideOutlinesInEveryMode) {
  for (const adapter_case& c : adapter_cases) {
    SCOPED_TRACE(c.name);
    show(c);
    // The lettering alone, on a clear screen.
    gfx_clear_screen();
    draw_logo();
    for (const logo_probe& p : logo_probes) {
      const int16_t y = static_cast<int16_t>(aspect_factor * p.y);
      const int16_t colour = gfx_get_pixel(p.x, y);
      EXPECT_EQ(colour != 0, p.lit) << "at frame (" << p.x << ", " << p.y << "), screen y " << y;
    }
    // Nothing outside the lettering's frame.
    const int top = static_cast<int>(aspect_factor * 165), bottom = static_cast<int>(aspect_factor * 204);
    int outside = 0, inside = 0;
    for (int y = 0; y < gfx_height(); y++) {
      for (int x = 0; x < gfx_width(); x++) {
        const bool in_frame = x >= 270 && x <= 467 && y >= top && y <= bottom;
        const int colour = gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        if (colour == 0) continue;
        EXPECT_EQ(colour, c.mono ? 1 : 9);
        (in_frame ? inside : outside)++;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
  }
}

TEST_F(TitleScreen, LogoFigureWithinItsFrame) {
  for (const adapter_case& c : adapter_cases) {
    SCOPED_TRACE(c.name);
    show(c);
    // Everything of the picture left of the lettering lies in x and y 100..260 of the frame.
    const int top = static_cast<int>(aspect_factor * 100), bottom = static_cast<int>(aspect_factor * 260);
    int lit = 0;
    for (int y = 4 * cell_height; y < gfx_height(); y++) {
      for (int x = 0; x < 270; x++) {
        if (gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == 0) continue;
        lit++;
        EXPECT_TRUE(x >= 100 && x <= 260 && y >= top && y <= bottom) << x << "," << y;
      }
    }
    EXPECT_GT(lit, 0);
    std::string error;
    EXPECT_TRUE(platform_snapshot_png(std::string(QUORVEL_TEST_TMP) + "/title-" + c.name + ".png", &error))
        << error;
  }
}

}  // namespace
