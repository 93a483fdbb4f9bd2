// The line, pixel and rectangle drawing of the graphics services compared,
// pixel for pixel, with a plain reference drawn here: a Bresenham walk that
// tests every pixel against the clip region, the line style starting at bit
// 15 on every line and rotating on every pixel, clipped ones included. The
// services take shortcuts (lines wholly inside the clip region are drawn
// without tests, rows are filled whole); these tests show that the shortcuts
// draw exactly what the plain walk draws: random lines in every direction,
// inside, across and outside the clip region and the screen, of zero length
// and of the full 16-bit range, solid and styled, rectangles outlined and
// filled, under random clip regions, in modes of several sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"

namespace {

// The drawing state and framebuffer of the reference.
struct reference {
  int width = 0, height = 0, colours = 0;
  std::vector<uint8_t> pixels;
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = -1, clip_y2 = -1;
  uint8_t colour = 0;
  uint16_t style = 0xFFFF;
  int x = 0, y = 0;

  // A mode just set: cleared, the whole screen the clip region, the largest
  // colour, solid lines, the position at the origin.
  void reset(int w, int h, int c) {
    width = w;
    height = h;
    colours = c;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    clip_x1 = clip_y1 = 0;
    clip_x2 = w - 1;
    clip_y2 = h - 1;
    colour = static_cast<uint8_t>(c - 1);
    style = 0xFFFF;
    x = y = 0;
  }
  void set_clip(int x1, int y1, int x2, int y2) {
    clip_x1 = std::max(0, std::min(x1, x2));
    clip_y1 = std::max(0, std::min(y1, y2));
    clip_x2 = std::min(width - 1, std::max(x1, x2));
    clip_y2 = std::min(height - 1, std::max(y1, y2));
  }
  void set_colour(int c) { colour = static_cast<uint8_t>(std::clamp(c, 0, colours - 1)); }
  void plot(int px, int py) {
    if (px >= clip_x1 && px <= clip_x2 && py >= clip_y1 && py <= clip_y2)
      pixels[static_cast<size_t>(py) * width + px] = colour;
  }
  void line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    uint16_t mask = style;
    for (;;) {
      if (mask & 0x8000) plot(x0, y0);
      mask = static_cast<uint16_t>((mask << 1) | (mask >> 15));
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * error;
      if (e2 >= dy) {
        error += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
  void line_to(int tx, int ty) {
    line(x, y, tx, ty);
    x = tx;
    y = ty;
  }
  // Outlines: top, bottom, left and right side, each a line of its own in
  // the style, the corners drawn by the top and bottom lines only.
  void rectangle(bool fill, int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (!fill) {
      line(left, top, right, top);
      if (bottom != top) line(left, bottom, right, bottom);
      if (bottom - top > 1) {
        line(left, top + 1, left, bottom - 1);
        if (right != left) line(right, top + 1, right, bottom - 1);
      }
      return;
    }
    // Every pixel of the rectangle on the screen, each tested against the clip region.
    for (int py = std::max(top, 0); py <= std::min(bottom, height - 1); py++)
      for (int px = std::max(left, 0); px <= std::min(right, width - 1); px++) plot(px, py);
  }
};

struct mode_case {
  int16_t mode, adapter, width, height, colours;
};
const mode_case modes[] = {
    {GFX_MODE_VGA_16, GFX_ADAPTER_VGA, 640, 480, 16},
    {GFX_MODE_CGA_2, GFX_ADAPTER_CGA, 640, 200, 2},
    {GFX_MODE_HERCULES, GFX_ADAPTER_HERCULES, 720, 348, 2},
    {GFX_MODE_EGA_16_350, GFX_ADAPTER_VGA, 640, 350, 16},
};

// Styles: solid, none, the dotted and dashed ones, single bits at both ends,
// and one with bit 15 clear but every other bit set.
const uint16_t styles[] = {0xFFFF, 0x9249, 0xAAAA, 0x5555, 0xF0F0, 0xFF00,
                           0x0000, 0x8000, 0x0001, 0x7FFF, 0xFFFE};

class GraphicsEquivalence : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
  }
  void TearDown() override { gfx_set_video_mode(GFX_DEFAULT_MODE); }

  void enter(const mode_case& m) {
    gfx_set_adapter(m.adapter, GFX_MONITOR_COLOUR);
    ASSERT_GT(gfx_set_video_mode(m.mode), 0);
    ASSERT_EQ(gfx_width(), m.width);
    ASSERT_EQ(gfx_height(), m.height);
    ref.reset(m.width, m.height, m.colours);
    log.str("");
  }

  // Both sides take every call; the log says what was drawn since the last check.
  void clip(int x1, int y1, int x2, int y2) {
    gfx_set_clip_region(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                        static_cast<int16_t>(y2));
    ref.set_clip(x1, y1, x2, y2);
    log << "clip " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
  }
  void colour(int c) {
    gfx_set_colour(static_cast<int16_t>(c));
    ref.set_colour(c);
    log << "colour " << c << '\n';
  }
  void style(uint16_t s) {
    gfx_set_line_style(s);
    ref.style = s;
    log << "style 0x" << std::hex << s << std::dec << '\n';
  }
  void move_to(int x, int y) {
    gfx_move_to(static_cast<int16_t>(x), static_cast<int16_t>(y));
    ref.x = x;
    ref.y = y;
    log << "move " << x << ' ' << y << '\n';
  }
  void line_to(int x, int y) {
    const uint64_t before = gfx_generation();
    gfx_line_to(static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_GT(gfx_generation(), before);
    ref.line_to(x, y);
    log << "line to " << x << ' ' << y << '\n';
  }
  void line(int x0, int y0, int x1, int y1) {
    move_to(x0, y0);
    line_to(x1, y1);
  }
  void pixel(int x, int y) {
    const uint64_t before = gfx_generation();
    gfx_set_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_GT(gfx_generation(), before);
    ref.plot(x, y);
    log << "pixel " << x << ' ' << y << '\n';
  }
  void rectangle(bool fill, int x1, int y1, int x2, int y2) {
    const uint64_t before = gfx_generation();
    gfx_rectangle(fill, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2));
    EXPECT_GT(gfx_generation(), before);
    ref.rectangle(fill, x1, y1, x2, y2);
    log << (fill ? "fill " : "outline ") << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
  }

  // Compares the framebuffers; on a difference names the first pixel and
  // the calls since the last check. Returns whether they were equal.
  bool check() {
    const uint8_t* fb = gfx_framebuffer();
    const size_t n = ref.pixels.size();
    if (std::equal(ref.pixels.begin(), ref.pixels.end(), fb)) {
      log.str("");
      return true;
    }
    size_t i = 0;
    while (i < n && fb[i] == ref.pixels[i]) i++;
    ADD_FAILURE() << "pixel (" << i % ref.width << ", " << i / ref.width << ") is " << int(fb[i])
                  << ", expected " << int(ref.pixels[i]) << " after\n"
                  << log.str();
    return false;
  }

  reference ref;
  std::ostringstream log;
};

// Lines from and to the corners of the clip region and of the screen, along
// its edges and one pixel beyond them, every octant and the diagonals from
// the centre, the extremes of the 16-bit range: each under a solid and a
// styled mask, against the whole screen and against an inner clip region.
TEST_F(GraphicsEquivalence, EdgeCaseLines) {
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.mode);
    enter(m);
    const int w = m.width, h = m.height;
    const int regions[][4] = {{0, 0, w - 1, h - 1}, {10, 16, w - 5, h - 8}, {100, 50, 100, 50}, {5, 5, 4, 4}};
    for (const auto& r : regions)
      for (uint16_t s : {uint16_t(0xFFFF), uint16_t(0x9249), uint16_t(0x7FFF)}) {
        clip(r[0], r[1], r[2], r[3]);
        style(s);
        colour(static_cast<int>(s % 7) + 1);
        const int xs[] = {r[0] - 1, r[0], r[0] + 1, r[2] - 1, r[2], r[2] + 1, 0, w - 1, w, -1};
        const int ys[] = {r[1] - 1, r[1], r[1] + 1, r[3] - 1, r[3], r[3] + 1, 0, h - 1, h, -1};
        for (int x : xs)
          for (int y : ys) {
            line(x, y, r[0], r[1]);
            line(x, y, r[2], r[3]);
            line(r[2], r[1], x, y);
            line(x, y, x, r[3]);
            line(x, y, r[0], y);
            line(x, y, x, y);
          }
        ASSERT_TRUE(check());
        const int cx = w / 2, cy = h / 2;
        for (int d = -40; d <= 40; d++) {
          line(cx, cy, cx + 40, cy + d);
          line(cx, cy, cx - 40, cy + d);
          line(cx, cy, cx + d, cy + 40);
          line(cx, cy, cx + d, cy - 40);
          line(cx + d, cy - 3 * d, cx - d, cy + 3 * d);
        }
        ASSERT_TRUE(check());
        line(-32768, -32768, 32767, 32767);
        line(32767, -32768, -32768, 32767);
        line(-32768, cy, 32767, cy + 1);
        line(cx, -32768, cx - 1, 32767);
        line(-32768, 0, 32767, 0);
        line(0, 32767, 0, -32768);
        line(w - 1, -32768, w - 1, 32767);
        line(-32768, h - 1, 32767, h - 1);
        line(-32768, -32768, -32768, -32768);
        line(32767, 32767, 32767, 32767);
        ASSERT_TRUE(check());
      }
  }
}

// Random drawings. Coordinates fall mostly around the screen, some near the
// edges of the clip region, some anywhere in the 16-bit range; lines are of
// any direction, axis-parallel, diagonal or of zero length; clip regions are
// random (corners in any order, partly off the screen, single pixels, empty);
// colours include values beyond the largest of the mode and negative ones.
TEST_F(GraphicsEquivalence, RandomDrawings) {
  for (const mode_case& m : modes)
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "mode " << m.mode << " seed " << seed);
      enter(m);
      std::mt19937 rng(seed);
      auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      const int w = m.width, h = m.height;
      auto some_x = [&]() {
        switch (uniform(0, 9)) {
          case 0:
            return uniform(-32768, 32767);
          case 1:
          case 2:
            return std::clamp(uniform(-1, 1) + (uniform(0, 1) ? ref.clip_x1 : ref.clip_x2), -32768, 32767);
          default:
            return uniform(-60, w + 60);
        }
      };
      auto some_y = [&]() {
        switch (uniform(0, 9)) {
          case 0:
            return uniform(-32768, 32767);
          case 1:
          case 2:
            return std::clamp(uniform(-1, 1) + (uniform(0, 1) ? ref.clip_y1 : ref.clip_y2), -32768, 32767);
          default:
            return uniform(-60, h + 60);
        }
      };
      auto clamp16 = [](int v) { return std::clamp(v, -32768, 32767); };
      for (int round = 0; round < 400; round++) {
        for (int k = 0; k < 25; k++) {
          const int what = uniform(0, 99);
          if (what < 4) {
            switch (uniform(0, 4)) {
              case 0:
                clip(0, 0, w - 1, h - 1);
                break;
              case 1: {
                const int x = uniform(0, w - 1), y = uniform(0, h - 1);
                clip(x, y, x, y);
                break;
              }
              case 2:
                clip(uniform(-200, -1), uniform(-50, h + 50), uniform(-200, -1), uniform(-50, h + 50));
                break;
              default:
                clip(uniform(-30, w + 30), uniform(-30, h + 30), uniform(-30, w + 30), uniform(-30, h + 30));
            }
          } else if (what < 8) {
            colour(uniform(-3, 40));
          } else if (what < 14) {
            style(uniform(0, 2) ? styles[uniform(0, std::size(styles) - 1)]
                                : static_cast<uint16_t>(uniform(0, 0xFFFF)));
          } else if (what < 60) {
            const int x0 = some_x(), y0 = some_y();
            int x1 = some_x(), y1 = some_y();
            switch (uniform(0, 9)) {
              case 0:
                x1 = x0;
                y1 = y0;
                break;
              case 1:
                x1 = x0;
                break;
              case 2:
                y1 = y0;
                break;
              case 3: {
                const int d = uniform(-300, 300);
                x1 = clamp16(x0 + d);
                y1 = clamp16(y0 + (uniform(0, 1) ? d : -d));
                break;
              }
              case 4:
                x1 = clamp16(x0 + uniform(-3, 3));
                y1 = clamp16(y0 + uniform(-3, 3));
                break;
              default:
                break;
            }
            line(x0, y0, x1, y1);
          } else if (what < 70) {
            line_to(some_x(), some_y());  // goes on from the end of the last line
          } else if (what < 78) {
            pixel(some_x(), some_y());
          } else if (what < 89) {
            rectangle(false, some_x(), some_y(), some_x(), some_y());
          } else {
            rectangle(true, some_x(), some_y(), some_x(), some_y());
          }
        }
        ASSERT_TRUE(check());
      }
    }
}

// Every line of up to 10 pixels along either axis, in every mode (short
// lines depend on the width of the screen), from start points well inside
// the clip region, next to its edges and outside it, solid and styled, each
// line in a colour of its own against a background of the other colour so
// that a missing or extra pixel shows.
TEST_F(GraphicsEquivalence, ShortLines) {
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.mode);
    enter(m);
    const int w = m.width, h = m.height;
    const int x1 = 30, y1 = 20, x2 = w - 31, y2 = h - 21;
    const int starts[][2] = {{w / 2, h / 2},   {x1, y1},        {x1 + 3, y1 + 2}, {x2, y2},
                             {x2 - 2, y2 - 4}, {x1 - 2, h / 2}, {w / 2, y2 + 3},  {x1 + 5, y2 - 5}};
    for (uint16_t s : {uint16_t(0xFFFF), uint16_t(0x9249), uint16_t(0x5555)})
      for (const auto& start : starts) {
        style(s);
        clip(x1, y1, x2, y2);
        for (int dy = -10; dy <= 10; dy++) {
          for (int dx = -10; dx <= 10; dx++) {
            colour(0);
            rectangle(true, start[0] - 11, start[1] - 11, start[0] + 11, start[1] + 11);
            colour(m.colours - 1);
            line(start[0], start[1], start[0] + dx, start[1] + dy);
          }
          ASSERT_TRUE(check());
        }
        // And joined lines: each goes on from the end of the last.
        move_to(start[0], start[1]);
        for (int k = 0; k < 60; k++) line_to(start[0] + (k * 7) % 19 - 9, start[1] + (k * 5) % 17 - 8);
        ASSERT_TRUE(check());
      }
  }
}

// Small rectangles, outlined and filled, of every size up to 4 x 4 in every
// corner order, at the edges of the clip region, solid and styled.
TEST_F(GraphicsEquivalence, SmallRectangles) {
  enter(modes[0]);
  clip(20, 20, 40, 30);
  int c = 1;
  for (uint16_t s : {uint16_t(0xFFFF), uint16_t(0x9249), uint16_t(0xAAAA)}) {
    style(s);
    for (int x : {18, 19, 20, 30, 38, 39, 40})
      for (int y : {18, 19, 20, 28, 29, 30})
        for (int dw = 0; dw < 4; dw++)
          for (int dh = 0; dh < 4; dh++) {
            colour(c++ % 15 + 1);
            rectangle(false, x, y, x + dw, y + dh);
            rectangle(false, x + dw, y + dh, x, y);
            rectangle(true, x + dw, y, x, y + dh);
          }
    ASSERT_TRUE(check());
  }
}

// In the text mode there is no framebuffer: nothing is drawn and nothing breaks.
TEST_F(GraphicsEquivalence, TextModeDrawsNothing) {
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  gfx_set_clip_region(0, 0, 639, 479);
  for (uint16_t s : {uint16_t(0xFFFF), uint16_t(0x9249)}) {
    gfx_set_line_style(s);
    gfx_move_to(0, 0);
    gfx_line_to(100, 50);
    gfx_line_to(-5, 7);
    gfx_set_pixel(0, 0);
    gfx_rectangle(false, 0, 0, 10, 10);
    gfx_rectangle(true, -5, -5, 10, 10);
  }
  EXPECT_EQ(gfx_width(), 0);
  EXPECT_EQ(gfx_get_pixel(0, 0), -1);
}

}  // namespace
