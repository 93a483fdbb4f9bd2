// The map drawing: background, links in the colours of their kind and state,
// border lines, place names and the scale bar.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "map/clip.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/screen.h"

namespace {

void set_map_clip_region() { gfx_set_clip_region(0, cell_height, map_right, map_bottom); }

}  // namespace

void draw_map() {
  int16_t w = video_config.x_pixels, h = video_config.y_pixels;
  // The whole screen below the menu bar is cleared, the strips right of and
  // below the map area included.
  gfx_set_colour(colour_of(colour_background));
  gfx_set_clip_region(0, cell_height, w - 1, h - 1);
  gfx_rectangle(true, 0, cell_height, w - 1, h - 1);
  set_map_clip_region();
  // The isochrone commands redraw on their own scale; Coord never reaches
  // here. A fresh window is fitted to the map area; the one already fitted
  // (a redraw after the help pages) is kept as it is.
  if (menu_choice < menu_coord && !view_is_fitted()) fit_view();
  draw_links();
  draw_border();
  draw_place_names();
  draw_scale_bar();
  set_map_clip_region();
}

namespace {

// The screen position and the region code of every node for the drawing
// under way. A link with both ends inside the enlarged clip window is drawn
// from these, and one with both ends beyond a common edge is dropped,
// exactly as draw_clipped_line would do; only the others go through the
// clipping. Node numbers are 16-bit.
struct screen_point {
  int16_t x, y;
};
screen_point node_screen[65536];
uint8_t node_code[65536];

void place_nodes_on_screen() {
  using namespace clip_detail;
  update_divisors();
  for (uint32_t n = 0; n < node_count; ++n) {
    const int64_t x = pointer_coord[n].x, y = pointer_coord[n].y;
    node_code[n] = static_cast<uint8_t>(region_code(x, y));
    node_screen[n] = screen_point{screen_x_of(x), screen_y_of(y)};
  }
}

// A coarse spatial index of the links, built on the first drawing of a
// network loaded by load_network: the world (16-bit coordinates) cut into
// 64 x 64 cells of 1024 units, each cell listing, in ascending order, the
// links whose bounding box touches it. A view that touches few cells visits
// only their links; every link it could draw is among them, because a link
// whose box misses the enlarged window has both ends beyond one edge of it.
constexpr int index_shift = 10;
constexpr int index_side = 1 << (16 - index_shift);
constexpr uint32_t index_cells = index_side * index_side;
uint32_t cell_first[index_cells + 1];
uint16_t* cell_links;  // every cell's links, cell after cell
uint32_t cell_links_capacity;
// The index belongs to the adjacency build it was made after (which fixes
// the link array and the counts) and to the node coordinates of then.
bool index_built;
const coord_record* index_coords;
uint32_t index_generation;
// A bit per link number, set for the links of the visited cells.
uint64_t link_seen[65536 / 64];

bool index_is_current() {
  return index_built && index_generation == link_adjacency_generation && index_coords == pointer_coord &&
         link_adjacency_is_current();
}

// The cells a link's bounding box touches, by cell column and row.
struct cell_box {
  uint32_t x0, y0, x1, y1;
};
cell_box link_cells(uint32_t i) {
  const coord_record a = pointer_coord[pointer_segment[i].first_node - 1u];
  const coord_record b = pointer_coord[pointer_segment[i].second_node - 1u];
  return cell_box{static_cast<uint32_t>(std::min(a.x, b.x)) >> index_shift,
                  static_cast<uint32_t>(std::min(a.y, b.y)) >> index_shift,
                  static_cast<uint32_t>(std::max(a.x, b.x)) >> index_shift,
                  static_cast<uint32_t>(std::max(a.y, b.y)) >> index_shift};
}

// Builds the index when the network in memory was loaded by load_network
// (whose link indexes and adjacency are current); returns whether there is one.
bool ensure_link_index() {
  if (index_is_current()) return true;
  if (!link_adjacency_is_current()) return false;
  std::memset(cell_first, 0, sizeof cell_first);
  uint64_t total = 0;
  for (uint32_t i = 0; i < link_count; ++i) {
    const cell_box c = link_cells(i);
    for (uint32_t y = c.y0; y <= c.y1; ++y)
      for (uint32_t x = c.x0; x <= c.x1; ++x) cell_first[y * index_side + x + 1]++;
    total += static_cast<uint64_t>(c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
  }
  if (total > cell_links_capacity) {
    delete[] cell_links;
    cell_links = new uint16_t[total];
    cell_links_capacity = static_cast<uint32_t>(total);
  }
  for (uint32_t c = 0; c < index_cells; ++c) cell_first[c + 1] += cell_first[c];
  static uint32_t fill[index_cells];
  std::memcpy(fill, cell_first, sizeof fill);
  for (uint32_t i = 0; i < link_count; ++i) {
    const cell_box c = link_cells(i);
    for (uint32_t y = c.y0; y <= c.y1; ++y)
      for (uint32_t x = c.x0; x <= c.x1; ++x)
        cell_links[fill[y * index_side + x]++] = static_cast<uint16_t>(i);
  }
  index_coords = pointer_coord;
  index_generation = link_adjacency_generation;
  index_built = true;
  return true;
}

// The colour of every road_type byte, fixed once per drawing.
void fill_colour_of_type(int16_t colour_of_type[256]) {
  for (int t = 0; t < 256; ++t) colour_of_type[t] = colour_of(link_colour_entry(static_cast<uint8_t>(t)));
}

// Links whose ends are on the screen go to the graphics library in
// batches, in drawing order; anything else drawn sends the batch first. The
// batch and its count are locals of the drawing loops, so that its stores
// do not make them read the network's arrays from memory again.
constexpr uint32_t batch_capacity = 512;

inline void flush_lines(gfx_line* batch, uint32_t& batched) {
  gfx_draw_lines(batch, batched);
  batched = 0;
}

// A link whose ends are inside the enlarged window, at screen positions p
// and q: a line, or one pixel when both ends fall on the same pixel.
inline void draw_placed_link(gfx_line* batch, uint32_t& batched, int16_t colour, screen_point p,
                             screen_point q) {
  if (p.x == q.x && p.y == q.y) [[unlikely]] {
    flush_lines(batch, batched);
    gfx_set_colour(colour);
    gfx_set_pixel(p.x, p.y);
    return;
  }
  batch[batched++] = gfx_line{p.x, p.y, q.x, q.y, colour};
  if (batched == batch_capacity) [[unlikely]]
    flush_lines(batch, batched);
}

// A link with an end outside the enlarged window, cut to it.
inline void draw_cut_link(gfx_line* batch, uint32_t& batched, int16_t colour, coord_record a,
                          coord_record b) {
  flush_lines(batch, batched);
  gfx_set_colour(colour);
  clip_detail::clip_and_draw_slow(a.x, a.y, b.x, b.y);
}

// After the links the colour of the last one stays set, whether it was
// drawn or not.
void finish_links(gfx_line* batch, uint32_t& batched, const int16_t colour_of_type[256]) {
  flush_lines(batch, batched);
  if (link_count > 0) gfx_set_colour(colour_of_type[pointer_weg_type[link_count - 1]]);
}

// Every link in array order, from the screen positions of all nodes.
void draw_all_links(const int16_t colour_of_type[256]) {
  place_nodes_on_screen();
  gfx_line batch[batch_capacity];
  uint32_t batched = 0;
  const link_record* const links = pointer_segment;
  const uint8_t* const types = pointer_weg_type;
  const coord_record* const coords = pointer_coord;
  const uint32_t count = link_count;
  for (uint32_t i = 0; i < count; ++i) {
    const int16_t colour = colour_of_type[types[i]];
    const uint32_t a = links[i].first_node - 1u, b = links[i].second_node - 1u;
    const uint8_t ca = node_code[a], cb = node_code[b];
    if ((ca | cb) == 0)
      draw_placed_link(batch, batched, colour, node_screen[a], node_screen[b]);
    else if ((ca & cb) == 0)
      draw_cut_link(batch, batched, colour, coords[a], coords[b]);
  }
  finish_links(batch, batched, colour_of_type);
}

// The links of the cells from column x0 to x1 and row y0 to y1, in array
// order, each drawn as draw_all_links draws it; the ends are placed on the
// screen link by link.
void draw_links_of_cells(const int16_t colour_of_type[256], uint32_t x0, uint32_t y0, uint32_t x1,
                         uint32_t y1) {
  using namespace clip_detail;
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t c = y * index_side + x0; c <= y * index_side + x1; ++c)
      for (uint32_t k = cell_first[c]; k < cell_first[c + 1]; ++k)
        link_seen[cell_links[k] >> 6] |= static_cast<uint64_t>(1) << (cell_links[k] & 63);
  update_divisors();
  gfx_line batch[batch_capacity];
  uint32_t batched = 0;
  for (uint32_t w = 0; w < 65536 / 64; ++w) {
    for (uint64_t bits = link_seen[w]; bits; bits &= bits - 1) {
      const uint32_t i = (w << 6) | static_cast<uint32_t>(__builtin_ctzll(bits));
      const int16_t colour = colour_of_type[pointer_weg_type[i]];
      const coord_record a = pointer_coord[pointer_segment[i].first_node - 1u];
      const coord_record b = pointer_coord[pointer_segment[i].second_node - 1u];
      const int16_t ca = region_code(a.x, a.y), cb = region_code(b.x, b.y);
      if ((ca | cb) == 0) {
        draw_placed_link(batch, batched, colour, screen_point{screen_x_of(a.x), screen_y_of(a.y)},
                         screen_point{screen_x_of(b.x), screen_y_of(b.y)});
      } else if ((ca & cb) == 0) {
        draw_cut_link(batch, batched, colour, a, b);
      }
    }
    link_seen[w] = 0;
  }
  finish_links(batch, batched, colour_of_type);
}

}  // namespace

// Every link in array order. A drawing after Clear (and the first one at
// start-up, menu_choice 0) takes the fixed-route marks off the links. A view
// whose cells of the link index list few links draws the links of those
// cells (in the same order); links outside them would draw nothing.
void draw_links() {
  int16_t colour_of_type[256];
  fill_colour_of_type(colour_of_type);
  if (menu_choice == menu_clear) {
    for (uint32_t i = 0; i < link_count; ++i) {
      const uint8_t type = pointer_weg_type[i];
      if (road_class(type) >= route_class_offset)
        pointer_weg_type[i] = static_cast<uint8_t>(type - route_type_offset);
    }
  }
  // The cells the enlarged window touches (none when it lies outside the
  // world). When their lists hold more than a quarter of the links, drawing
  // every link from the placed nodes is quicker.
  using clip_detail::clip_margin;
  const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(view_x_min) - clip_margin);
  const int64_t right = std::min<int64_t>(65535, static_cast<int64_t>(view_x_max) + clip_margin);
  const int64_t below = std::max<int64_t>(0, static_cast<int64_t>(view_y_min) - clip_margin);
  const int64_t above = std::min<int64_t>(65535, static_cast<int64_t>(view_y_max) + clip_margin);
  // A view that shows a quarter of the network's extent or more draws every
  // link without looking at the cells (the start-up's first map builds none).
  const int64_t shown_x = std::min<int64_t>(right, map_x_max) - std::max<int64_t>(left, map_x_min);
  const int64_t shown_y = std::min<int64_t>(above, map_y_max) - std::max<int64_t>(below, map_y_min);
  const bool wide =
      shown_x > 0 && shown_y > 0 &&
      4 * shown_x * shown_y >= static_cast<int64_t>(map_x_max - map_x_min) * (map_y_max - map_y_min);
  if (!wide && link_count > 0 && ensure_link_index()) {
    // An empty range (rows 1 to 0) visits no cell.
    const bool empty = left > right || below > above;
    const uint32_t x0 = empty ? 0 : static_cast<uint32_t>(left >> index_shift);
    const uint32_t x1 = empty ? 0 : static_cast<uint32_t>(right >> index_shift);
    const uint32_t y0 = empty ? 1 : static_cast<uint32_t>(below >> index_shift);
    const uint32_t y1 = empty ? 0 : static_cast<uint32_t>(above >> index_shift);
    uint64_t listed = 0;
    for (uint32_t y = y0; y <= y1; ++y)
      listed += cell_first[y * index_side + x1 + 1] - cell_first[y * index_side + x0];
    if (listed * 4 <= link_count) {
      draw_links_of_cells(colour_of_type, x0, y0, x1, y1);
      return;
    }
  }
  draw_all_links(colour_of_type);
}

void draw_border() {
  gfx_set_colour(colour_of(colour_border));
  for (uint32_t i = 0; i < border_count; ++i) {
    const border_segment& s = border_segments[i];
    draw_clipped_line(s.x1, s.y1, s.x2, s.y2);
  }
}

// Places up to one window width or height beyond each edge are drawn, so
// that labels starting outside can reach into the map. The label is the
// twelve characters from the seventh of the name field, standing on the row
// above the place's position.
void draw_place_names() {
  int64_t x_low = 2 * static_cast<int64_t>(view_x_min) - view_x_max;
  int64_t x_high = 2 * static_cast<int64_t>(view_x_max) - view_x_min;
  int64_t y_low = 2 * static_cast<int64_t>(view_y_min) - view_y_max;
  int64_t y_high = 2 * static_cast<int64_t>(view_y_max) - view_y_min;
  for (int pass = 0; pass < 2; ++pass) {
    int32_t first = pass == 0 ? 1 : place_count + 1;
    int32_t last = pass == 0 ? place_count : place_count + added_place_count;
    int16_t colour = colour_of(pass == 0 ? colour_place_list : colour_annotation);
    for (int32_t e = first; e <= last; ++e) {
      const place_entry& p = pointer_plaats[e];
      if (!(x_low < p.x && p.x < x_high && y_low < p.y && p.y < y_high)) continue;
      int16_t sx, sy;
      world_to_screen(p.x, p.y, &sx, &sy);
      for (int16_t k = 0; k < 12; ++k)
        draw_rom_char(static_cast<int16_t>(sx + 8 * k), static_cast<int16_t>(sy - 8),
                      static_cast<int16_t>(static_cast<signed char>(p.name[6 + k])), colour, 1);
    }
  }
}

// A bar of 80 to 200 pixels at the bottom left of the screen in round units.
// One world unit is taken as 100 m: the bar computes with a distance factor
// of its own, 10 (tens of metres per world unit), whatever the parameter file
// says. The products are formed in 64 bits for very large windows.
void draw_scale_bar() {
  const int64_t f = 10;
  int16_t w = video_config.x_pixels, h = video_config.y_pixels;
  int64_t l = static_cast<int64_t>(scale_x) * 10 / 5;
  int64_t step = 1;
  for (int n = 0; n < 8; ++n) {
    if (step * 100 > l) break;
    step *= 10;
  }
  int64_t m = step * 20 > l ? 1 : step * 50 > l ? 2 : 5;
  int16_t len = static_cast<int16_t>(m * step * 10000 / (static_cast<int64_t>(scale_x) * f));

  gfx_set_clip_region(0, 0, w - 1, h - 1);
  gfx_set_colour(colour_of(colour_annotation));
  int16_t y0 = h - 1;
  gfx_move_to(0, y0);
  gfx_line_to(len, y0);
  gfx_move_to(0, y0 - 2);
  gfx_line_to(len, y0 - 2);
  for (int64_t j = 0; j <= m; ++j) {
    int16_t xj = static_cast<int16_t>(j * len / m);
    gfx_move_to(xj, y0);
    gfx_line_to(xj, static_cast<int16_t>(y0 - (j == 0 || j == m ? 6 : 4)));
  }

  if (step < 100)
    snprintf(message_buffer, sizeof message_buffer, "%6li m*", static_cast<long>(m * step * 10));
  else
    snprintf(message_buffer, sizeof message_buffer, "%6li Km*", static_cast<long>(m * step / 100));
  for (int16_t k = 0; message_buffer[k] != '\0' && message_buffer[k] != '*'; ++k)
    draw_rom_char(static_cast<int16_t>(len - 52 + 8 * k), static_cast<int16_t>(y0 - 12),
                  static_cast<int16_t>(static_cast<signed char>(message_buffer[k])),
                  colour_of(colour_annotation), 1);
}
