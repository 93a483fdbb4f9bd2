// The view commands in-process: Shrink's arithmetic, Clear's place array
// and the rubber band's drawing and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "state/command.h"
#include "state/screen.h"
#include "support.h"
#include "ui/ui.h"

namespace {

class ViewCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_get_video_config(&video_config);
    vga_bar_geometry();
    colour_table[20] = 15;
    colour_table[24] = 14;
  }
};

struct window {
  int32_t x_min, y_min, x_max, y_max;
  bool operator==(const window&) const = default;
};

window current() { return {view_x_min, view_y_min, view_x_max, view_y_max}; }
void set_view(window w) {
  view_x_min = w.x_min;
  view_y_min = w.y_min;
  view_x_max = w.x_max;
  view_y_max = w.y_max;
}

TEST_F(ViewCommands, ShrinkDoublesAboutTheCentre) {
  struct shrink_case {
    const char* name;
    window before, once, twice;
  };
  const std::vector<shrink_case> cases = {
      {"even", {100, 200, 300, 600}, {0, 0, 400, 800}, {-200, -400, 600, 1200}},
      {"odd widths truncate", {0, 0, 5, 7}, {-2, -3, 7, 10}, {-6, -9, 11, 16}},
      {"negative coordinates", {-300, -100, -100, 0}, {-400, -150, 0, 50}, {-600, -250, 200, 150}},
      {"a single point stays", {50, 50, 50, 50}, {50, 50, 50, 50}, {50, 50, 50, 50}},
  };
  for (const auto& c : cases) {
    set_view(c.before);
    shrink_view();
    EXPECT_EQ(current(), c.once) << c.name;
    shrink_view();
    EXPECT_EQ(current(), c.twice) << c.name;
  }
}

// Shrink is not bounded, but the window never leaves the range of its
// signed 32-bit coordinates: it ends at the largest window there is.
TEST_F(ViewCommands, RepeatedShrinkEndsAtTheLargestWindow) {
  set_view({0, 0, 65535, 40000});
  for (int i = 0; i < 40; ++i) shrink_view();
  EXPECT_EQ(current(), (window{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}));
  // The map drawing still fits such a window with positive scales.
  menu_choice = 1;
  fit_view();
  EXPECT_GT(scale_x, 0);
  EXPECT_GT(scale_y, 0);
}

// Clear: the window of the full map, and the added places dropped.
TEST_F(ViewCommands, ClearRestoresTheFullMap) {
  map_x_min = 10;
  map_y_min = 20;
  map_x_max = 900;
  map_y_max = 800;
  place_count = 2;
  added_place_count = 3;
  pointer_plaats = static_cast<place_entry*>(platform_alloc(6 * sizeof(place_entry)));
  ASSERT_NE(pointer_plaats, nullptr);
  for (int i = 0; i < 6; ++i) {
    std::memset(pointer_plaats[i].name, 'A' + i, sizeof pointer_plaats[i].name);
    pointer_plaats[i].x = static_cast<uint16_t>(i);
  }
  uint64_t before = platform_heap_in_use();
  set_view({1, 2, 3, 4});
  clear_view();
  EXPECT_EQ(current(), (window{10, 20, 900, 800}));
  EXPECT_EQ(added_place_count, 0);
  EXPECT_EQ(platform_heap_in_use(), before - 3 * sizeof(place_entry));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pointer_plaats[i].name[0], 'A' + i);
    EXPECT_EQ(pointer_plaats[i].x, i);
  }
  platform_free(pointer_plaats);
  pointer_plaats = nullptr;
}

TEST_F(ViewCommands, ClearFailsWhenThePlaceArrayCannotBeResized) {
  place_count = 4;
  added_place_count = 0;
  pointer_plaats = static_cast<place_entry*>(platform_alloc(sizeof(place_entry)));
  platform_set_heap_limit(platform_heap_in_use());
  std::string message = fatal_message_of([] { clear_view(); });
  platform_set_heap_limit(0);
  EXPECT_EQ(message, "Not enough memory to reallocate  pointer_plaats");
  platform_free(pointer_plaats);
  pointer_plaats = nullptr;
}

// The band is the outline of the rectangle between the anchor and the
// current corner, in colour 20, whichever way it was dragged; removing it
// puts the picture back exactly.
TEST_F(ViewCommands, BandInEveryDirection) {
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  gfx_set_colour(0);
  gfx_rectangle(true, 0, 0, 639, 479);
  for (int16_t x = 100; x < 400; x += 3) {  // a picture under the band
    gfx_set_colour(static_cast<int16_t>(x % 16));
    gfx_move_to(x, 100);
    gfx_line_to(static_cast<int16_t>(x + 50), 350);
  }
  const std::vector<uint8_t> picture = framebuffer_copy();

  struct drag {
    int16_t ax, ay, cx, cy;
  };
  const std::vector<drag> drags = {
      {200, 150, 400, 300}, {400, 300, 200, 150}, {200, 300, 400, 150}, {400, 150, 200, 300}};
  std::vector<uint8_t> first_band;
  for (const auto& d : drags) {
    anchor_x = d.ax;
    anchor_y = d.ay;
    last_pointer_x = d.cx;
    last_pointer_y = d.cy;
    band_draw();
    EXPECT_EQ(band_x1, 200);
    EXPECT_EQ(band_y1, 150);
    EXPECT_EQ(band_x2, 400);
    EXPECT_EQ(band_y2, 300);
    EXPECT_EQ(gfx_get_pixel(200, 150), 15);
    EXPECT_EQ(gfx_get_pixel(400, 300), 15);
    EXPECT_EQ(gfx_get_pixel(300, 150), 15);
    EXPECT_EQ(gfx_get_pixel(200, 220), 15);
    EXPECT_EQ(gfx_get_colour(), 14);
    if (first_band.empty())
      first_band = framebuffer_copy();
    else
      EXPECT_EQ(framebuffer_copy(), first_band);
    band_erase();
    EXPECT_EQ(framebuffer_copy(), picture);
  }

  // A single point, and a band moved over itself many times.
  uint64_t heap = platform_heap_in_use();
  anchor_x = last_pointer_x = 250;
  anchor_y = last_pointer_y = 200;
  band_draw();
  EXPECT_EQ(gfx_get_pixel(250, 200), 15);
  for (int16_t i = 0; i < 30; ++i) {
    band_erase();
    last_pointer_x = static_cast<int16_t>(250 + 7 * i - 100);
    last_pointer_y = static_cast<int16_t>(200 + 5 * i - 60);
    band_draw();
  }
  band_erase();
  EXPECT_EQ(framebuffer_copy(), picture);
  EXPECT_EQ(platform_heap_in_use(), heap);
}

TEST_F(ViewCommands, BandAllocationFailure) {
  anchor_x = 100;
  anchor_y = 100;
  last_pointer_x = 300;
  last_pointer_y = 200;
  platform_set_heap_limit(platform_heap_in_use() + 300);  // the top edge fits, the right one not
  std::string message = fatal_message_of([] { band_draw(); });
  platform_set_heap_limit(0);
  EXPECT_EQ(message, "Not enough memory for rubber band");
}

}  // namespace
