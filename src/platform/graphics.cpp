// Graphics services on a framebuffer of palette indices.
//
// One framebuffer holds the picture of the graphics mode now set, one byte
// (a palette index) per pixel, rows from the top. The default text mode has
// no framebuffer: drawing in it changes nothing.
#include "platform/graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/fonts.h"

namespace {

struct mode_info {
  int16_t mode;
  int16_t width;
  int16_t height;
  int16_t colours;
  int16_t columns;
  int16_t rows;
  int16_t cell_height;  // the font's height; cells are 8 pixels wide
};

const mode_info mode_table[] = {
    {GFX_MODE_CGA_2, 640, 200, 2, 80, 25, 8},        {GFX_MODE_HERCULES, 720, 348, 2, 90, 24, 14},
    {GFX_MODE_EGA_16_200, 640, 200, 16, 80, 25, 8},  {GFX_MODE_EGA_MONO, 640, 350, 2, 80, 25, 14},
    {GFX_MODE_EGA_16_350, 640, 350, 16, 80, 25, 14}, {GFX_MODE_MCGA_2, 640, 480, 2, 80, 30, 16},
    {GFX_MODE_VGA_16, 640, 480, 16, 80, 30, 16},
};
const mode_info text_mode = {GFX_MODE_TEXT, 0, 0, 0, 80, 25, 16};
constexpr int cell_width = 8;

const uint8_t palette_16[16 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,  // black blue green cyan
    0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,  // red magenta brown grey
    0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,  // the light ones
    0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};
const uint8_t palette_2[2 * 3] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};

// Image buffers start with this header; the pixels follow, one byte each, rows from the top.
struct image_header {
  uint32_t width;
  uint32_t height;
};

struct graphics_state {
  int16_t adapter = GFX_ADAPTER_VGA;
  int16_t monitor = GFX_MONITOR_COLOUR;
  mode_info mode = text_mode;
  std::vector<uint8_t> pixels;
  // The clip region, inclusive; empty when x1 > x2 or y1 > y2.
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = -1, clip_y2 = -1;
  uint8_t colour = 0;
  uint8_t text_colour = 0;
  uint16_t line_style = 0xFFFF;
  // Whether lines are solid and the clip region is not empty: the condition
  // of the shortcut of gfx_line_to, kept up to date by the calls that change
  // either. clip_w and clip_h are clip_x2 - clip_x1 and clip_y2 - clip_y1.
  bool solid_lines = false;
  unsigned clip_w = 0, clip_h = 0;
  int x = 0, y = 0;  // the current position of move_to / line_to
  int text_row = 1, text_column = 1;
  bool wrap = true;
  bool cursor_on = false;
  uint64_t generation = 0;
};

graphics_state graphics;

int max_colour() { return graphics.mode.colours > 0 ? graphics.mode.colours - 1 : 0; }

uint8_t reduce_colour(int colour) { return static_cast<uint8_t>(std::clamp(colour, 0, max_colour())); }

bool on_screen(int x, int y) {
  return x >= 0 && y >= 0 && x < graphics.mode.width && y < graphics.mode.height;
}

bool in_clip(int x, int y) {
  return x >= graphics.clip_x1 && x <= graphics.clip_x2 && y >= graphics.clip_y1 && y <= graphics.clip_y2;
}

// The clip region lies within the screen, so a clipped pixel is always on it.
void plot_clipped(int x, int y, uint8_t colour) {
  if (in_clip(x, y)) graphics.pixels[static_cast<size_t>(y) * graphics.mode.width + x] = colour;
}

void changed() { graphics.generation++; }

// Called whenever the line style or the clip region changes.
void line_settings_changed() {
  const bool clip_empty = graphics.clip_x1 > graphics.clip_x2 || graphics.clip_y1 > graphics.clip_y2;
  graphics.solid_lines = graphics.line_style == 0xFFFF && !clip_empty;
  graphics.clip_w = clip_empty ? 0 : static_cast<unsigned>(graphics.clip_x2 - graphics.clip_x1);
  graphics.clip_h = clip_empty ? 0 : static_cast<unsigned>(graphics.clip_y2 - graphics.clip_y1);
}

// Whether a pixel lies in the clip region, when that is not empty.
bool in_nonempty_clip(int x, int y) {
  return (static_cast<unsigned>(x - graphics.clip_x1) <= graphics.clip_w) &
         (static_cast<unsigned>(y - graphics.clip_y1) <= graphics.clip_h);
}

// The pixels of a line from (x0, y0) to (x1, y1), both ends included, in
// order: the Bresenham walk that defines every line. The error starts at
// dx + dy (dy negative); each step moves along x when twice the error before
// it is at least dy and along y when it is at most dx.
template <typename Plot>
void walk_line(int x0, int y0, int x1, int y1, Plot plot) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(x0, y0);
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

uint16_t rotate(uint16_t mask) { return static_cast<uint16_t>((mask << 1) | (mask >> 15)); }

// Lines are drawn in the line style: bit 15 of the mask decides the first
// pixel, the mask rotating by one bit per pixel along the line, pixels
// outside the clip region included. Every line starts at bit 15.
//
// Lines whose ends both lie in the clip region lie in it wholly (the walk
// never leaves the rectangle of its ends) and are drawn without tests. They
// take one of two shortcuts of the walk:
//
// Short solid lines, the most frequent on a map, from a table made by the
// walk for the width of the mode: the offsets in the framebuffer of the
// pixels of every line reaching at most short_reach pixels along either
// axis, from its first pixel. Entries beyond a line's last pixel repeat it,
// so that such a line is drawn by a fixed run of stores without a branch.
// The offsets (at most 7 rows of the widest mode) are 16-bit, four to a
// word, so that a line reads its table entry with two loads.
constexpr int short_reach = 7;
constexpr int short_side = 2 * short_reach + 1;
struct short_line {
  uint64_t offsets[2];  // pixel k in bits 16 (k % 4) of word k / 4
};
short_line short_lines[short_side * short_side];

void make_short_lines(int width) {
  for (int dy = -short_reach; dy <= short_reach; dy++)
    for (int dx = -short_reach; dx <= short_reach; dx++) {
      int32_t offset[short_reach + 1];
      int k = 0;
      walk_line(0, 0, dx, dy, [&](int x, int y) { offset[k++] = y * width + x; });
      for (; k <= short_reach; k++) offset[k] = offset[k - 1];
      short_line& line = short_lines[(dy + short_reach) * short_side + dx + short_reach];
      line.offsets[0] = line.offsets[1] = 0;
      for (k = 0; k <= short_reach; k++)
        line.offsets[k / 4] |= static_cast<uint64_t>(static_cast<uint16_t>(offset[k])) << (16 * (k % 4));
    }
}

// A short solid line inside the clip region from p, dx and dy its
// distances plus short_reach.
inline void draw_short_line(uint8_t* p, unsigned dx, unsigned dy, uint8_t colour) {
  const short_line& line = short_lines[dy * short_side + dx];
  const uint64_t low = line.offsets[0], high = line.offsets[1];
#pragma GCC unroll 4
  for (int k = 0; k < 4; k++) p[static_cast<int16_t>(low >> (16 * k))] = colour;
#pragma GCC unroll 4
  for (int k = 0; k < 4; k++) p[static_cast<int16_t>(high >> (16 * k))] = colour;
}

// Other lines inside the clip region by the walk along the axis of the
// larger distance (the major axis, x when both are equal). With a = |dx|,
// b = |dy| and a >= b the error stays within -b <= 2e <= 3a - 2b, so the walk
// moves along x on every step, has a + 1 pixels and moves along y exactly b
// times; when b >= a the same holds with the axes exchanged and the error
// negated. So: `major` steps along the major axis, each with a step along the
// other axis as well when twice the error before it is at most `major`, the
// error starting at major - minor and changing by -minor, plus major on a
// diagonal step.
template <bool Styled>
void walk_inside(int x0, int y0, int x1, int y1, uint8_t colour, uint16_t mask) {
  const ptrdiff_t width = graphics.mode.width;
  const int a = std::abs(x1 - x0), b = std::abs(y1 - y0);
  const ptrdiff_t step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? width : -width;
  const bool x_major = a >= b;
  const int major = x_major ? a : b, minor = x_major ? b : a;
  const ptrdiff_t major_step = x_major ? step_x : step_y, minor_step = x_major ? step_y : step_x;
  uint8_t* p = graphics.pixels.data() + y0 * width + x0;
  int e = major - minor;
  for (int left = major;; left--) {
    if (!Styled || (mask & 0x8000)) *p = colour;
    if (Styled) mask = rotate(mask);
    if (left == 0) break;
    // All ones on a diagonal step, else zero: arithmetic, not a branch,
    // which would be mispredicted about every other pixel.
    const int diagonal = -static_cast<int>(2 * e <= major);
    p += major_step + (minor_step & diagonal);
    e += (major & diagonal) - minor;
  }
}

// Fills columns x_from to x_to of one row of the screen.
void fill_row(int y, int x_from, int x_to, uint8_t colour) {
  std::memset(graphics.pixels.data() + static_cast<size_t>(y) * graphics.mode.width + x_from, colour,
              static_cast<size_t>(x_to - x_from + 1));
}

// A line partly or wholly outside the clip region (which is not empty).
// Nothing of it is drawn when the rectangle of its ends misses the clip
// region; a solid horizontal or vertical line is cut to the region; any
// other is walked with every pixel tested.
void draw_line_clipped(int x0, int y0, int x1, int y1) {
  const int cx1 = graphics.clip_x1, cy1 = graphics.clip_y1, cx2 = graphics.clip_x2, cy2 = graphics.clip_y2;
  const int left = std::min(x0, x1), right = std::max(x0, x1);
  const int top = std::min(y0, y1), bottom = std::max(y0, y1);
  if (right < cx1 || left > cx2 || bottom < cy1 || top > cy2) return;
  const uint8_t colour = graphics.colour;
  uint16_t mask = graphics.line_style;
  if (mask == 0xFFFF && top == bottom) {
    fill_row(top, std::max(left, cx1), std::min(right, cx2), colour);
  } else if (mask == 0xFFFF && left == right) {
    const int y_to = std::min(bottom, cy2);
    for (int y = std::max(top, cy1); y <= y_to; y++)
      graphics.pixels[static_cast<size_t>(y) * graphics.mode.width + left] = colour;
  } else {
    uint8_t* const pixels = graphics.pixels.data();
    const ptrdiff_t width = graphics.mode.width;
    walk_line(x0, y0, x1, y1, [&](int x, int y) {
      if ((mask & 0x8000) && in_nonempty_clip(x, y)) pixels[y * width + x] = colour;
      mask = rotate(mask);
    });
  }
}

// Any line but the short solid ones inside the clip region.
void draw_line(int x0, int y0, int x1, int y1) {
  changed();
  const uint16_t mask = graphics.line_style;
  if (mask == 0 || graphics.clip_x1 > graphics.clip_x2 || graphics.clip_y1 > graphics.clip_y2) return;
  if (!in_nonempty_clip(x0, y0) || !in_nonempty_clip(x1, y1))
    draw_line_clipped(x0, y0, x1, y1);
  else if (mask == 0xFFFF)
    walk_inside<false>(x0, y0, x1, y1, graphics.colour, mask);
  else
    walk_inside<true>(x0, y0, x1, y1, graphics.colour, mask);
}

const uint8_t* glyph(uint8_t code) {
  switch (graphics.mode.cell_height) {
    case 8:
      return gfx_font_8[code];
    case 14:
      return gfx_font_14[code];
    default:
      return gfx_font_16[code];
  }
}

// Paints one whole text cell: the glyph's pixels in the text colour, the rest in colour 0.
void draw_cell(int row, int column, uint8_t code) {
  const uint8_t* rows = glyph(code);
  const int x0 = (column - 1) * cell_width, y0 = (row - 1) * graphics.mode.cell_height;
  for (int r = 0; r < graphics.mode.cell_height; r++) {
    const int y = y0 + r;
    if (y < 0 || y >= graphics.mode.height) continue;
    for (int c = 0; c < cell_width; c++) {
      const int x = x0 + c;
      if (x < 0 || x >= graphics.mode.width) continue;
      graphics.pixels[static_cast<size_t>(y) * graphics.mode.width + x] =
          (rows[r] & (0x80 >> c)) ? graphics.text_colour : 0;
    }
  }
}

bool adapter_shows(int16_t mode) {
  switch (graphics.adapter) {
    case GFX_ADAPTER_VGA:
      return mode != GFX_MODE_HERCULES;
    case GFX_ADAPTER_MCGA:
      return mode == GFX_MODE_CGA_2 || mode == GFX_MODE_MCGA_2;
    case GFX_ADAPTER_CGA:
      return mode == GFX_MODE_CGA_2;
    case GFX_ADAPTER_HERCULES:
      return mode == GFX_MODE_HERCULES;
    case GFX_ADAPTER_EGA:
      // A monochrome monitor shows the 350-line monochrome mode only; a
      // colour monitor only the 200-line modes; an enhanced monitor all but that.
      if (graphics.monitor == GFX_MONITOR_MONO) return mode == GFX_MODE_EGA_MONO;
      if (graphics.monitor == GFX_MONITOR_COLOUR)
        return mode == GFX_MODE_CGA_2 || mode == GFX_MODE_EGA_16_200;
      return mode == GFX_MODE_CGA_2 || mode == GFX_MODE_EGA_16_200 || mode == GFX_MODE_EGA_16_350;
    default:
      return false;  // a monochrome text adapter has no graphics modes
  }
}

void enter_mode(const mode_info& mode) {
  graphics.mode = mode;
  graphics.pixels.assign(static_cast<size_t>(mode.width) * mode.height, 0);
  graphics.clip_x1 = 0;
  graphics.clip_y1 = 0;
  graphics.clip_x2 = mode.width - 1;
  graphics.clip_y2 = mode.height - 1;
  graphics.colour = reduce_colour(max_colour());
  graphics.text_colour = graphics.colour;
  graphics.line_style = 0xFFFF;
  line_settings_changed();
  make_short_lines(mode.width);
  graphics.x = graphics.y = 0;
  graphics.text_row = graphics.text_column = 1;
  graphics.wrap = true;
  changed();
}

}  // namespace

void gfx_set_adapter(int16_t adapter, int16_t monitor) {
  graphics.adapter = adapter;
  graphics.monitor = monitor;
}

int16_t gfx_set_video_mode(int16_t mode) {
  if (mode == GFX_DEFAULT_MODE || mode == GFX_MODE_TEXT) {
    display_mode_changed(nullptr);
    enter_mode(text_mode);
    return text_mode.rows;
  }
  const mode_info* info = nullptr;
  for (const mode_info& m : mode_table)
    if (m.mode == mode) info = &m;
  if (!info || !adapter_shows(mode)) return 0;
  enter_mode(*info);
  display_source source;
  source.pixels = graphics.pixels.data();
  source.width = info->width;
  source.height = info->height;
  source.palette = gfx_palette();
  source.colours = gfx_palette_size();
  source.generation = &graphics.generation;
  if (!display_mode_changed(&source)) return 0;
  return info->rows;
}

void gfx_get_video_config(gfx_video_config* config) {
  config->x_pixels = graphics.mode.width;
  config->y_pixels = graphics.mode.height;
  config->text_columns = graphics.mode.columns;
  config->text_rows = graphics.mode.rows;
  config->colours = graphics.mode.colours;
  config->bits_per_pixel = graphics.mode.colours == 16 ? 4 : graphics.mode.colours == 2 ? 1 : 0;
  config->mode = graphics.mode.mode;
  config->adapter = graphics.adapter;
  config->monitor = graphics.monitor;
}

void gfx_set_clip_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  graphics.clip_x1 = std::max<int>(0, std::min(x1, x2));
  graphics.clip_y1 = std::max<int>(0, std::min(y1, y2));
  graphics.clip_x2 = std::min<int>(graphics.mode.width - 1, std::max(x1, x2));
  graphics.clip_y2 = std::min<int>(graphics.mode.height - 1, std::max(y1, y2));
  line_settings_changed();
}

void gfx_clear_screen() {
  std::fill(graphics.pixels.begin(), graphics.pixels.end(), 0);
  changed();
}

int16_t gfx_set_colour(int16_t colour) {
  const int16_t previous = graphics.colour;
  graphics.colour = reduce_colour(colour);
  return previous;
}

int16_t gfx_get_colour() { return graphics.colour; }

void gfx_set_line_style(uint16_t mask) {
  graphics.line_style = mask;
  line_settings_changed();
}

void gfx_move_to(int16_t x, int16_t y) {
  graphics.x = x;
  graphics.y = y;
}

// The map draws its links through here and gfx_draw_lines, most of them
// short: those go by the table without a call or a branch per pixel.
void gfx_line_to(int16_t x, int16_t y) {
  const int x0 = graphics.x, y0 = graphics.y;
  graphics.x = x;
  graphics.y = y;
  const unsigned dx = static_cast<unsigned>(x - x0 + short_reach),
                 dy = static_cast<unsigned>(y - y0 + short_reach);
  if (graphics.solid_lines & (dx < short_side) & (dy < short_side) && in_nonempty_clip(x0, y0) &&
      in_nonempty_clip(x, y)) {
    changed();
    draw_short_line(graphics.pixels.data() + static_cast<ptrdiff_t>(y0) * graphics.mode.width + x0, dx, dy,
                    graphics.colour);
    return;
  }
  draw_line(x0, y0, x, y);
}

// The state the short lines need is read once for the whole batch; any
// other line takes draw_line with the colour set.
void gfx_draw_lines(const gfx_line* lines, size_t count) {
  if (count == 0) return;
  changed();
  uint8_t* const pixels = graphics.pixels.data();
  const ptrdiff_t width = graphics.mode.width;
  const int clip_x1 = graphics.clip_x1, clip_y1 = graphics.clip_y1;
  const unsigned clip_w = graphics.clip_w, clip_h = graphics.clip_h;
  const bool solid = graphics.solid_lines;
  const int largest = max_colour();
  for (const gfx_line* l = lines; l != lines + count; l++) {
    const int x0 = l->x0, y0 = l->y0, x1 = l->x1, y1 = l->y1;
    const uint8_t colour = static_cast<uint8_t>(std::clamp(static_cast<int>(l->colour), 0, largest));
    const unsigned dx = static_cast<unsigned>(x1 - x0 + short_reach),
                   dy = static_cast<unsigned>(y1 - y0 + short_reach);
    const bool inside =
        (static_cast<unsigned>(x0 - clip_x1) <= clip_w) & (static_cast<unsigned>(y0 - clip_y1) <= clip_h) &
        (static_cast<unsigned>(x1 - clip_x1) <= clip_w) & (static_cast<unsigned>(y1 - clip_y1) <= clip_h);
    if (solid & (dx < short_side) & (dy < short_side) & inside) {
      draw_short_line(pixels + y0 * width + x0, dx, dy, colour);
    } else {
      graphics.colour = colour;
      draw_line(x0, y0, x1, y1);
    }
  }
  const gfx_line& last = lines[count - 1];
  graphics.colour = reduce_colour(last.colour);
  graphics.x = last.x1;
  graphics.y = last.y1;
}

void gfx_set_pixel(int16_t x, int16_t y) {
  plot_clipped(x, y, graphics.colour);
  changed();
}

int16_t gfx_get_pixel(int16_t x, int16_t y) {
  if (!on_screen(x, y)) return -1;
  return graphics.pixels[static_cast<size_t>(y) * graphics.mode.width + x];
}

void gfx_rectangle(bool fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (!fill) {
    draw_line(left, top, right, top);
    if (bottom != top) draw_line(left, bottom, right, bottom);
    if (bottom - top > 1) {
      draw_line(left, top + 1, left, bottom - 1);
      if (right != left) draw_line(right, top + 1, right, bottom - 1);
    }
    return;
  }
  const int x_from = std::max(left, graphics.clip_x1), x_to = std::min(right, graphics.clip_x2);
  const int y_from = std::max(top, graphics.clip_y1), y_to = std::min(bottom, graphics.clip_y2);
  if (x_from <= x_to)
    for (int y = y_from; y <= y_to; y++) fill_row(y, x_from, x_to, graphics.colour);
  changed();
}

// Fills the 4-connected area around (x, y) that holds no pixel of the
// boundary colour, within the clip region, with the current colour. Works
// span by span with an explicit stack, marking visited pixels, so that a fill
// colour different from the boundary colour cannot loop.
void gfx_flood_fill(int16_t x, int16_t y, int16_t boundary_colour) {
  if (!in_clip(x, y)) return;
  const uint8_t boundary = reduce_colour(boundary_colour);
  const int width = graphics.mode.width;
  auto at = [&](int px, int py) { return static_cast<size_t>(py) * width + px; };
  if (graphics.pixels[at(x, y)] == boundary) return;
  std::vector<bool> visited(graphics.pixels.size(), false);
  auto open = [&](int px, int py) { return !visited[at(px, py)] && graphics.pixels[at(px, py)] != boundary; };
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > graphics.clip_x1 && open(left - 1, sy)) left--;
    while (right < graphics.clip_x2 && open(right + 1, sy)) right++;
    for (int px = left; px <= right; px++) {
      visited[at(px, sy)] = true;
      graphics.pixels[at(px, sy)] = graphics.colour;
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < graphics.clip_y1 || ny > graphics.clip_y2) continue;
      bool in_run = false;
      for (int px = left; px <= right; px++) {
        const bool o = open(px, ny);
        if (o && !in_run) stack.emplace_back(px, ny);
        in_run = o;
      }
    }
  }
  changed();
}

size_t gfx_image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const size_t width = static_cast<size_t>(std::abs(x2 - x1) + 1);
  const size_t height = static_cast<size_t>(std::abs(y2 - y1) + 1);
  return sizeof(image_header) + width * height;
}

// Pixels of the rectangle outside the screen are captured as colour 0.
void gfx_get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  image_header header{static_cast<uint32_t>(std::abs(x2 - x1) + 1),
                      static_cast<uint32_t>(std::abs(y2 - y1) + 1)};
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::memcpy(bytes, &header, sizeof header);
  uint8_t* out = bytes + sizeof header;
  for (int r = 0; r < static_cast<int>(header.height); r++)
    for (int c = 0; c < static_cast<int>(header.width); c++) {
      const int x = left + c, y = top + r;
      *out++ = on_screen(x, y) ? graphics.pixels[static_cast<size_t>(y) * graphics.mode.width + x] : 0;
    }
}

// The image's top-left corner goes to (x, y); what falls outside the screen is cut.
void gfx_put_image(int16_t x, int16_t y, const void* buffer, int16_t action) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  image_header header;
  std::memcpy(&header, bytes, sizeof header);
  const uint8_t* in = bytes + sizeof header;
  const uint8_t mask = static_cast<uint8_t>(max_colour());
  const int64_t r_from = std::max<int64_t>(0, -y),
                r_to = std::min<int64_t>(header.height, graphics.mode.height - y);
  const int64_t c_from = std::max<int64_t>(0, -x),
                c_to = std::min<int64_t>(header.width, graphics.mode.width - x);
  for (int64_t r = r_from; r < r_to; r++) {
    const uint8_t* row = in + static_cast<size_t>(r) * header.width;
    const size_t line = static_cast<size_t>(y + r) * graphics.mode.width;
    for (int64_t c = c_from; c < c_to; c++) {
      const uint8_t value = row[c] & mask;
      uint8_t& target = graphics.pixels[line + static_cast<size_t>(x + c)];
      target = action == GFX_PUT_XOR ? static_cast<uint8_t>(target ^ value) : value;
    }
  }
  changed();
}

void gfx_set_text_position(int16_t row, int16_t column) {
  graphics.text_row = std::clamp<int>(row, 1, graphics.mode.rows);
  graphics.text_column = std::clamp<int>(column, 1, graphics.mode.columns);
}

void gfx_get_text_position(int16_t* row, int16_t* column) {
  *row = static_cast<int16_t>(std::min(graphics.text_row, static_cast<int>(graphics.mode.rows)));
  *column = static_cast<int16_t>(std::min(graphics.text_column, static_cast<int>(graphics.mode.columns)));
}

int16_t gfx_set_text_colour(int16_t colour) {
  const int16_t previous = graphics.text_colour;
  graphics.text_colour = reduce_colour(colour);
  return previous;
}

// Writes the text from the text position. A newline moves to column 1 of the
// next row. With wrapping on (the default of a mode) text that reaches the
// end of a row goes on at the start of the next; with wrapping off it is cut.
// Rows below the last are not drawn. In the text mode nothing is drawn.
void gfx_output_text(const char* text) {
  if (graphics.pixels.empty()) return;
  for (const char* p = text; *p; p++) {
    const uint8_t code = static_cast<uint8_t>(*p);
    if (code == '\n') {
      graphics.text_row++;
      graphics.text_column = 1;
      continue;
    }
    if (graphics.text_column > graphics.mode.columns) {
      if (!graphics.wrap) continue;
      graphics.text_row++;
      graphics.text_column = 1;
    }
    if (graphics.text_row <= graphics.mode.rows) draw_cell(graphics.text_row, graphics.text_column, code);
    graphics.text_column++;
  }
  graphics.text_row = std::min(graphics.text_row, static_cast<int>(graphics.mode.rows) + 1);
  changed();
}

void gfx_wrap_off() { graphics.wrap = false; }

void gfx_text_cursor_on() { graphics.cursor_on = true; }

bool gfx_text_cursor_visible() { return graphics.cursor_on; }

const uint8_t* gfx_framebuffer() { return graphics.pixels.data(); }
int16_t gfx_width() { return graphics.mode.width; }
int16_t gfx_height() { return graphics.mode.height; }
uint64_t gfx_generation() { return graphics.generation; }

const uint8_t* gfx_palette() { return graphics.mode.colours == 2 ? palette_2 : palette_16; }
int16_t gfx_palette_size() { return graphics.mode.colours == 2 ? 2 : 16; }

const uint8_t* gfx_font8_glyph(uint8_t code) { return gfx_font_8[code]; }
