// Shared set-up of the in-process map tests: a 640 x 480 16-colour screen
// and a tiny network held in static arrays.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "state/screen.h"

namespace map_test {

// Colour numbers of the test's colour table.
enum : uint16_t {
  BACKGROUND = 0,  // entry 17
  ROUTE = 12,      // entry 18
  NAMES = 15,      // entry 21
  BLOCKED = 13,    // entry 22
  SCALE = 7,       // entry 32
  BORDER = 14,     // entry 33
};

inline void vga_screen() {
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  gfx_set_clip_region(0, 0, video_config.x_pixels - 1, video_config.y_pixels - 1);
  gfx_clear_screen();
}

// Road kind k is drawn in colour k (1..6); the other entries as above.
inline void test_colours() {
  for (int i = 0; i <= 40; ++i) colour_table[i] = 0;
  for (int k = 1; k <= 16; ++k) colour_table[k] = static_cast<uint16_t>(k <= 6 ? k : 6);
  colour_table[17] = BACKGROUND;
  colour_table[18] = ROUTE;
  colour_table[21] = NAMES;
  colour_table[22] = BLOCKED;
  colour_table[32] = SCALE;
  colour_table[33] = BORDER;
}

// A network held by the test; the globals point into it.
struct tiny_network {
  std::vector<coord_record> coords;
  std::vector<link_record> links;
  std::vector<uint8_t> types;
  std::vector<border_segment> border;
  std::vector<place_entry> places;  // entry 0 included

  uint16_t node(uint16_t x, uint16_t y) {
    coords.push_back({x, y});
    return static_cast<uint16_t>(coords.size());
  }
  int link(uint16_t a, uint16_t b, uint8_t type) {
    links.push_back({a > b ? a : b, a > b ? b : a, 10, 0});
    types.push_back(type);
    return static_cast<int>(links.size()) - 1;
  }
  void place(const std::string& label, uint16_t x, uint16_t y) {
    place_entry p;
    std::memset(p.name, ' ', sizeof p.name);
    // The map shows characters 7 to 18 of the name field.
    std::string field = "######" + label;
    std::memcpy(p.name, field.data(), field.size() < 26 ? field.size() : 26);
    p.x = x;
    p.y = y;
    places.push_back(p);
  }
  // Makes the arrays the network's; `listed` of the places come from the
  // place list, the rest were added by commands.
  void install(int32_t listed = -1) {
    if (places.empty()) place("", 0, 0);  // entry 0 exists always
    links.push_back({0, 0, 0, 0});        // end marker
    pointer_coord = coords.data();
    pointer_segment = links.data();
    pointer_weg_type = types.data();
    link_count = static_cast<uint16_t>(types.size());
    node_count = static_cast<uint16_t>(coords.size());
    border_segments = border.empty() ? nullptr : border.data();
    border_count = static_cast<uint32_t>(border.size());
    pointer_plaats = places.data();
    int32_t all = static_cast<int32_t>(places.size()) - 1;
    place_count = listed < 0 ? all : listed;
    added_place_count = all - place_count;
  }
  tiny_network() { place("", 0, 0); }
};

// One world unit per pixel, world (x_min, y_max) on pixel (0, 0).
inline void unit_view(int32_t x_min, int32_t y_max, int32_t width, int32_t height) {
  view_x_min = x_min;
  view_x_max = x_min + width;
  view_y_max = y_max;
  view_y_min = y_max - height;
  scale_x = 10000;
  scale_y = 10000;
}

inline int16_t pixel_at_world(int32_t x, int32_t y) {
  int16_t sx, sy;
  world_to_screen(x, y, &sx, &sy);
  return gfx_get_pixel(sx, sy);
}

// Every pixel of the screen that is not `colour`.
inline int count_pixels_not(int16_t colour, int16_t x1 = 0, int16_t y1 = 0, int16_t x2 = -1,
                            int16_t y2 = -1) {
  if (x2 < 0) x2 = static_cast<int16_t>(gfx_width() - 1);
  if (y2 < 0) y2 = static_cast<int16_t>(gfx_height() - 1);
  int n = 0;
  for (int16_t y = y1; y <= y2; ++y)
    for (int16_t x = x1; x <= x2; ++x)
      if (gfx_get_pixel(x, y) != colour) ++n;
  return n;
}

// Whether the 8 x 8 glyph of `code` stands at (x, y): set bits in `colour`,
// clear bits in `paper` (in the first `paper_rows` rows of the glyph only,
// where something else may be drawn below it). Pixels outside the screen
// are not compared.
inline bool glyph_at(int16_t x, int16_t y, uint8_t code, int16_t colour, int16_t paper, int paper_rows = 8) {
  const uint8_t* g = gfx_font8_glyph(code);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      int16_t p = gfx_get_pixel(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r));
      if (p < 0) continue;
      if (g[r] & (0x80 >> c)) {
        if (p != colour) return false;
      } else if (r < paper_rows && p != paper) {
        return false;
      }
    }
  return true;
}

inline bool text_at(int16_t x, int16_t y, const std::string& text, int16_t colour, int16_t paper,
                    int paper_rows = 8) {
  for (size_t k = 0; k < text.size(); ++k)
    if (!glyph_at(static_cast<int16_t>(x + 8 * k), y, static_cast<uint8_t>(text[k]), colour, paper,
                  paper_rows))
      return false;
  return true;
}

}  // namespace map_test
