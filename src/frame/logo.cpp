// The title picture: lines of the figure and the outlined, filled lettering.
// Both are laid out in a frame of 640 x 480 pixels; every y is scaled by
// aspect_factor so that the picture keeps its shape in every mode.
#include <cstdlib>

#include "frame/program.h"
#include "platform/graphics.h"
#include "state/screen.h"

namespace {

int16_t logo_y(int y) { return static_cast<int16_t>(aspect_factor * y); }

// One letter: the outline as closed polygons (outer contour, then the holes),
// in pixels relative to the letter's top-left corner at (x, 165), and the
// point inside the outline where the fill starts.
struct logo_point {
  int8_t x, y;
};
struct logo_letter {
  int16_t x;
  const logo_point* contours[2];
  int8_t sizes[2];
  logo_point fill;
};

// Strokes are 6 pixels wide and 6 frame rows high, so that every stroke keeps
// at least one row between its edges in the 200-line modes and the fills
// cannot run out of the letters.
constexpr logo_point q_outer[] = {{6, 0},   {15, 0}, {21, 6}, {21, 30}, {19, 32},
                                  {26, 39}, {6, 39}, {0, 33}, {0, 6}};
constexpr logo_point o_outer[] = {{6, 0}, {15, 0}, {21, 6}, {21, 33}, {15, 39}, {6, 39}, {0, 33}, {0, 6}};
constexpr logo_point o_inner[] = {{8, 6}, {13, 6}, {15, 8}, {15, 31}, {13, 33}, {8, 33}, {6, 31}, {6, 8}};
constexpr logo_point u_outer[] = {{0, 0},  {6, 0},  {6, 31},  {8, 33},  {13, 33}, {15, 31},
                                  {15, 0}, {21, 0}, {21, 33}, {15, 39}, {6, 39},  {0, 33}};
constexpr logo_point bar_outer[] = {{0, 16}, {9, 16}, {9, 21}, {0, 21}};
constexpr logo_point r_outer[] = {{0, 0},   {15, 0},  {21, 6}, {21, 16}, {17, 20}, {23, 39},
                                  {17, 39}, {11, 22}, {6, 22}, {6, 39},  {0, 39}};
constexpr logo_point r_inner[] = {{6, 6}, {13, 6}, {15, 8}, {15, 14}, {13, 16}, {6, 16}};
constexpr logo_point v_outer[] = {{0, 0}, {6, 0}, {11, 28}, {16, 0}, {22, 0}, {14, 39}, {8, 39}};
constexpr logo_point e_outer[] = {{0, 0},   {21, 0}, {21, 6}, {6, 6},   {6, 17},  {17, 17},
                                  {17, 22}, {6, 22}, {6, 33}, {21, 33}, {21, 39}, {0, 39}};
constexpr logo_point l_outer[] = {{0, 0}, {6, 0}, {6, 33}, {20, 33}, {20, 39}, {0, 39}};

template <size_t N>
constexpr int8_t count(const logo_point (&)[N]) {
  return static_cast<int8_t>(N);
}

const logo_letter logo_letters[] = {
    {270, {q_outer, o_inner}, {count(q_outer), count(o_inner)}, {10, 2}},
    {300, {u_outer, nullptr}, {count(u_outer), 0}, {3, 2}},
    {326, {o_outer, o_inner}, {count(o_outer), count(o_inner)}, {10, 2}},
    {352, {bar_outer, nullptr}, {count(bar_outer), 0}, {5, 18}},
    {366, {r_outer, r_inner}, {count(r_outer), count(r_inner)}, {3, 2}},
    {394, {v_outer, nullptr}, {count(v_outer), 0}, {3, 2}},
    {421, {e_outer, nullptr}, {count(e_outer), 0}, {3, 2}},
    {447, {l_outer, nullptr}, {count(l_outer), 0}, {3, 2}},
};
constexpr int logo_top = 165;

// The pixels of one outline edge, walked in frame coordinates and each put at
// its scaled place; a walk that is connected in the frame stays connected
// after the scaling, since it never moves more than one row per step.
void logo_edge(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    gfx_set_pixel(static_cast<int16_t>(x1), logo_y(y1));
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * error;
    if (e2 >= dy) error += dy, x1 += sx;
    if (e2 <= dx) error += dx, y1 += sy;
  }
}

}  // namespace

void draw_logo_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  gfx_set_colour(colour);
  gfx_move_to(x1, logo_y(y1));
  gfx_line_to(x2, logo_y(y2));
}

void draw_logo() {
  gfx_set_colour(9);
  for (const logo_letter& letter : logo_letters) {
    for (int c = 0; c < 2; c++) {
      const logo_point* contour = letter.contours[c];
      const int size = letter.sizes[c];
      for (int i = 0; i < size; i++) {
        const logo_point& a = contour[i];
        const logo_point& b = contour[(i + 1) % size];
        logo_edge(letter.x + a.x, logo_top + a.y, letter.x + b.x, logo_top + b.y);
      }
    }
    gfx_flood_fill(static_cast<int16_t>(letter.x + letter.fill.x), logo_y(logo_top + letter.fill.y), 9);
  }
}
