// The leg and trip figures on the menu bar, read back from the framebuffer.
#include <gtest/gtest.h>

#include "in_process.h"
#include "memory_network.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "route/route.h"
#include "screen_text.h"
#include "state/parameters.h"

namespace {

// One case gives a leg's raw distance and time, the factor and the totals of earlier legs, with
// the exact text expected for them. The fixture prepares the screen and colours, the test sets the
// route state and calls show_route_figures, and both fields are then read back from screen row 1.
// Padding blanks count in the comparison.
struct figures_case {
  const char* what;
  uint16_t distance, time;  // of the leg's end node
  int32_t factor;           // distance_factor
  int64_t total_distance, total_time;
  const char* leg;   // 16 columns from column 50
  const char* trip;  // 15 columns from column 66
};

class RouteFigures : public ::testing::TestWithParam<figures_case> {
 protected:
  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    // The longest trip text runs past column 80; with wrapping off it is cut there.
    gfx_wrap_off();
    for (int i = 1; i <= 40; ++i) colour_table[i] = 7;
    // Both entries differ from the 7 filled in above, so a figure drawn with another entry fails
    // the colour checks.
    colour_table[18] = 14;
    colour_table[19] = 13;
  }
  void TearDown() override { gfx_set_video_mode(GFX_DEFAULT_MODE); }
};

TEST_P(RouteFigures, AreWrittenOnTheBar) {
  const figures_case& c = GetParam();
  memory_network net;
  net.install({{0, 0}, {10, 0}});
  net.work[0] = {0, 0, 1, STATUS_SETTLED, 17};
  // Nodes count from 1 and work from 0, so this is the record of node 2, the route_end below.
  net.work[1] = {c.distance, c.time, 1, STATUS_SETTLED, 17};
  route_end = 2;
  search_start = 1;
  distance_factor = c.factor;
  // Totals are raw units like the leg's: 300 + 80 = 380 time units at factor 100 give 456 minutes,
  // 7:36.
  total_distance = c.total_distance;
  total_time = c.total_time;

  show_route_figures();

  // The leg is kept in raw units; the factor affects only the text.
  EXPECT_EQ(leg_distance, c.distance);
  EXPECT_EQ(leg_time, c.time);
  const indexed_png screen = current_screen();
  EXPECT_EQ(screen_text(screen, 1, 50, 16), c.leg) << c.what;
  EXPECT_EQ(screen_text(screen, 1, 66, 15), c.trip) << c.what;
  // Columns 54 and 69 hold a digit in every case, never a padding blank.
  EXPECT_EQ(screen_text_colour(screen, 1, 54), 14) << "leg figures in colour 18";
  EXPECT_EQ(screen_text_colour(screen, 1, 69), 13) << "trip totals in colour 19";
}

// Fractions are cut: at factor 33, 80 x 33 x 60 / 5000 = 31.68 shows as 0:31.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteFigures,
    ::testing::Values(
        // 80 x 100 x 60 / 5000 = 96 minutes.
        figures_case{"57 units, 80 time units at factor 100", 57, 80, 100, 0, 0, "   57.0 Km  1:36",
                     "  57.0 Km  1:36"},
        figures_case{"minutes below 10 are padded with a blank", 57, 55, 100, 0, 0, "   57.0 Km  1: 6",
                     "  57.0 Km  1: 6"},
        figures_case{"tenths of a kilometre", 57, 80, 33, 0, 0, "   18.8 Km  0:31", "  18.8 Km  0:31"},
        figures_case{"trip totals add the legs fixed before", 57, 80, 100, 120, 300, "   57.0 Km  1:36",
                     " 177.0 Km  7:36"},
        figures_case{"a zero leg (the start itself)", 0, 0, 100, 40, 5, "    0.0 Km  0: 0",
                     "  40.0 Km  0: 6"},
        // 3 000 000 x 1000 and its product with 60 are far beyond 32 bits.
        figures_case{"long trips do not wrap", 57, 80, 1000, 2999943, 2999920, "  570.0 Km 16: 0",
                     "30000000.0 Km60"}),
    [](const ::testing::TestParamInfo<figures_case>& info) { return "case" + std::to_string(info.index); });

}  // namespace
