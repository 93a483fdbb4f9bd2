// IsoDis and IsoTim: the map coloured by the distance or the travel time
// from the nearest of one or more origins that the user picks.
#include <cstdint>
#include <iterator>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/parameters.h"
#include "state/screen.h"

namespace {

// A node that none of the searches so far has reached.
constexpr uint32_t NOT_REACHED = 0xFFFFFFFF;

// Per node the smallest value over the origins so far. Held here rather than
// in the command's frame, so that a run that ends while origins are being
// picked leaves no block without an owner.
uint32_t* iso_best;

uint16_t& mode_field(int16_t mode, work_record& r) {
  return mode == isochrones_by_distance ? r.distance : r.time;
}

// Half the size of a square: the pixels per world unit, at least 2, so that
// a square spans about two world units each way. The size belongs to the
// picture, not to the unit of the link lengths: it is computed with the
// distance factor 100 of a network in tens of metres whatever line 7 says
// (with the network's own factor, a factor of 1 would make every square a
// hundred times larger and flood the map).
int16_t half_size(int32_t scale) {
  const int64_t picture_factor = 100;
  int64_t product = static_cast<int64_t>(scale) * picture_factor;
  if (product <= 0) return 2;
  int64_t half = 1000000 / product;
  return half < 2 ? 2 : static_cast<int16_t>(half > 32767 ? 32767 : half);
}

// Runs one search from the picked node, which becomes an origin.
void search_from_picked_node() {
  search_start = picked_node;
  pointer_hide();
  add_picked_place();
  shortest_path_search();
}

}  // namespace

void set_isochrone_cell_size() {
  cell_half_width = half_size(scale_x);
  cell_half_height = half_size(scale_y);
}

int64_t isochrone_value(int16_t mode, uint16_t distance, uint16_t time) {
  return mode == isochrones_by_distance ? static_cast<int64_t>(distance) * distance_factor
                                        : static_cast<int64_t>(time) * distance_factor * 2;
}

// The lower bounds of the bands after the first.
int16_t isochrone_band_entry(int64_t iso_value) {
  constexpr int64_t band_starts[] = {40000, 100000, 160000, 220000, 280000, 400000};
  static_assert(std::size(band_starts) == colour_isochrone_last - colour_isochrone_first);
  int16_t entry = colour_isochrone_first;
  for (int64_t start : band_starts) {
    if (iso_value < start) break;
    ++entry;
  }
  return entry;
}

void paint_isochrone_cell(int16_t mode, uint16_t node) {
  const work_record& r = pointer_kortste[node - 1];
  // Only what the searches found is shown.
  if (r.status != STATUS_SETTLED) return;
  int16_t colour = colour_of(isochrone_band_entry(isochrone_value(mode, r.distance, r.time)));
  gfx_set_colour(colour);
  // The position in 64 bits decides whether the node is on the map; the
  // 16-bit pixel of a node far outside the window could wrap onto it.
  const coord_record& c = pointer_coord[node - 1];
  int64_t px = (static_cast<int64_t>(c.x) - view_x_min) * 10000 / scale_x;
  int64_t py = (static_cast<int64_t>(view_y_max) - c.y) * 10000 / scale_y;
  if (!(1 < px && px < map_right - 2 && cell_height + 1 < py && py < map_bottom - 2) || colour == 0) return;
  int16_t sx, sy;
  world_to_screen(c.x, c.y, &sx, &sy);
  gfx_rectangle(true, static_cast<int16_t>(sx - cell_half_width), static_cast<int16_t>(sy - cell_half_height),
                static_cast<int16_t>(sx + cell_half_width), static_cast<int16_t>(sy + cell_half_height));
}

// Keeps per node the smallest value over all origins, counting in each
// search only the nodes it reached. When the work array cannot be had, the
// first origin's values are shown at once.
void draw_isochrones(int16_t mode) {
  pointer_show();
  pick_node();
  if (abort_flag) return;
  search_from_picked_node();

  platform_free(iso_best);
  iso_best = platform_alloc_array<uint32_t>(node_count);
  if (iso_best != nullptr) {
    for (uint32_t i = 0; i < node_count; ++i) {
      work_record& r = pointer_kortste[i];
      iso_best[i] = r.status == STATUS_SETTLED ? mode_field(mode, r) : NOT_REACHED;
    }
    pointer_show();
    for (;;) {
      if (abort_flag) {
        pointer_hide();
        // The minima go back into the work records; the status tells which
        // nodes any search reached.
        for (uint32_t i = 0; i < node_count; ++i) {
          work_record& r = pointer_kortste[i];
          if (iso_best[i] != NOT_REACHED) {
            mode_field(mode, r) = static_cast<uint16_t>(iso_best[i]);
            r.status = STATUS_SETTLED;
          } else {
            r.status = STATUS_UNREACHED;
          }
        }
        platform_free(iso_best);
        iso_best = nullptr;
        break;
      }
      pick_node();
      if (abort_flag) continue;
      search_from_picked_node();
      pointer_show();
      for (uint32_t i = 0; i < node_count; ++i) {
        work_record& r = pointer_kortste[i];
        if (r.status == STATUS_SETTLED && (iso_best[i] == NOT_REACHED || iso_best[i] > mode_field(mode, r)))
          iso_best[i] = mode_field(mode, r);
      }
    }
  }

  pointer_hide();
  set_isochrone_cell_size();
  for (uint32_t i = 1; i <= node_count; ++i) paint_isochrone_cell(mode, static_cast<uint16_t>(i));
  draw_border();
  draw_place_names();
  draw_scale_bar();

  // The picture stays until the right button has been pressed and released.
  while (!right_button_down()) {
  }
  while (right_button_down()) {
  }
  draw_map();
}
