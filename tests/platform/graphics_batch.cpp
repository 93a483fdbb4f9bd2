// gfx_draw_lines against the same lines drawn one by one with
// gfx_set_colour, gfx_move_to and gfx_line_to (whose pixels the equivalence
// tests check against a plain walk): the same pixels, colour and position
// after it, for random batches of short and long lines inside, across and
// outside random clip regions, in every line style, with colours beyond the
// mode's range, in modes of several widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"

namespace {

struct mode_case {
  int16_t mode, adapter;
};
const mode_case modes[] = {
    {GFX_MODE_VGA_16, GFX_ADAPTER_VGA},
    {GFX_MODE_CGA_2, GFX_ADAPTER_CGA},
    {GFX_MODE_HERCULES, GFX_ADAPTER_HERCULES},
    {GFX_MODE_EGA_16_350, GFX_ADAPTER_VGA},
};
const uint16_t styles[] = {0xFFFF, 0x9249, 0x0000, 0x7FFF, 0x8000};

class GraphicsBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
  }
  void TearDown() override { gfx_set_video_mode(GFX_DEFAULT_MODE); }
};

// The state a batch starts from, set the same way before both drawings.
struct start_state {
  int16_t clip[4];
  uint16_t style;
  int16_t colour;
};

void begin(const start_state& s) {
  gfx_set_colour(0);
  gfx_set_clip_region(0, 0, gfx_width() - 1, gfx_height() - 1);
  gfx_rectangle(true, 0, 0, gfx_width() - 1, gfx_height() - 1);
  gfx_set_clip_region(s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
  gfx_set_line_style(s.style);
  gfx_set_colour(s.colour);
  gfx_move_to(3, 4);
}

// Mostly short lines near each other, as a map draws them, some reaching
// far off the screen, some of no length.
std::vector<gfx_line> random_lines(std::mt19937& rng, int width, int height, size_t count) {
  auto in = [&](int lo, int hi) {
    return static_cast<int16_t>(lo + static_cast<int>(rng() % (hi - lo + 1)));
  };
  std::vector<gfx_line> lines;
  for (size_t k = 0; k < count; k++) {
    gfx_line l{};
    l.x0 = in(-20, width + 20);
    l.y0 = in(-20, height + 20);
    const int kind = in(0, 9);
    const int reach = kind < 6 ? 4 : kind < 8 ? 9 : 30000;
    l.x1 = static_cast<int16_t>(std::clamp(l.x0 + in(-reach, reach), -32768, 32767));
    l.y1 = static_cast<int16_t>(std::clamp(l.y0 + in(-reach, reach), -32768, 32767));
    if (kind == 9) l.x1 = l.x0, l.y1 = l.y0;
    l.colour = in(-3, 20);
    lines.push_back(l);
  }
  return lines;
}

TEST_F(GraphicsBatch, DrawsWhatSingleLinesDraw) {
  std::mt19937 rng(17);
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.mode);
    gfx_set_adapter(m.adapter, GFX_MONITOR_COLOUR);
    ASSERT_GT(gfx_set_video_mode(m.mode), 0);
    const int w = gfx_width(), h = gfx_height();
    const size_t size = static_cast<size_t>(w) * h;
    for (int round = 0; round < 40; round++) {
      SCOPED_TRACE(round);
      auto in = [&](int lo, int hi) {
        return static_cast<int16_t>(lo + static_cast<int>(rng() % (hi - lo + 1)));
      };
      // Clip regions inside the screen, reaching past it, and one empty (off the screen).
      start_state s{{in(-10, w / 2), in(-10, h / 2), in(w / 2, w + 10), in(h / 2, h + 10)},
                    styles[round % 5],
                    in(0, 15)};
      if (round % 10 == 9) s.clip[0] = s.clip[2] = static_cast<int16_t>(w + 5);
      const std::vector<gfx_line> lines = random_lines(rng, w, h, 1 + rng() % 300);

      begin(s);
      const uint64_t before = gfx_generation();
      gfx_draw_lines(lines.data(), lines.size());
      EXPECT_GT(gfx_generation(), before);
      const int16_t batch_colour = gfx_get_colour();
      gfx_set_colour(15);
      gfx_line_to(w / 2, h / 2);  // from where the batch ended
      const std::vector<uint8_t> batched(gfx_framebuffer(), gfx_framebuffer() + size);

      begin(s);
      for (const gfx_line& l : lines) {
        gfx_set_colour(l.colour);
        gfx_move_to(l.x0, l.y0);
        gfx_line_to(l.x1, l.y1);
      }
      EXPECT_EQ(batch_colour, gfx_get_colour());
      gfx_set_colour(15);
      gfx_line_to(w / 2, h / 2);
      const uint8_t* single = gfx_framebuffer();
      size_t i = 0;
      while (i < size && batched[i] == single[i]) i++;
      ASSERT_EQ(i, size) << "pixel (" << i % w << ", " << i / w << ") is " << int(batched[i])
                         << ", drawn singly " << int(single[i]);
    }
  }
}

// An empty batch changes nothing: not the pixels, the colour or the position.
TEST_F(GraphicsBatch, EmptyBatchChangesNothing) {
  ASSERT_GT(gfx_set_video_mode(GFX_MODE_VGA_16), 0);
  gfx_set_colour(5);
  gfx_move_to(10, 10);
  gfx_draw_lines(nullptr, 0);
  EXPECT_EQ(gfx_get_colour(), 5);
  gfx_line_to(12, 10);
  for (int x = 0; x < 20; x++)
    EXPECT_EQ(gfx_get_pixel(static_cast<int16_t>(x), 10), x >= 10 && x <= 12 ? 5 : 0) << x;
}

// In the text mode a batch draws nothing and breaks nothing.
TEST_F(GraphicsBatch, TextModeDrawsNothing) {
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  const gfx_line lines[] = {{0, 0, 3, 2, 1}, {5, 5, 100, 50, 2}};
  gfx_draw_lines(lines, 2);
  EXPECT_EQ(gfx_width(), 0);
  EXPECT_EQ(gfx_get_pixel(0, 0), -1);
}

}  // namespace
