// Nearest-node picking: the node closest to the pointer, and the interactive
// pick loop that shows it while the pointer moves.
#include <cmath>
#include <cstdlib>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"

namespace {

// Distance from the pointer's world point to node i, truncated toward zero.
double node_distance(uint32_t i) {
  const double dx = static_cast<double>(pointer_world_x) - static_cast<double>(pointer_coord[i - 1].x);
  const double dy = static_cast<double>(pointer_world_y) - static_cast<double>(pointer_coord[i - 1].y);
  return std::trunc(std::sqrt(dx * dx + dy * dy));
}

// |pointer - coordinate| in 64 bits, so that no pointer position can overflow.
int64_t x_gap(uint32_t i) {
  return std::llabs(static_cast<int64_t>(pointer_world_x) - pointer_coord[i - 1].x);
}
int64_t y_gap(uint32_t i) {
  return std::llabs(static_cast<int64_t>(pointer_world_y) - pointer_coord[i - 1].y);
}

}  // namespace

// The nodes are numbered in order of increasing x, so a binary search finds
// the first candidate and two sweeps outward can stop as soon as the x gap
// alone exceeds the best distance. Ties on the whole-number distance keep the
// node examined first: the start candidate, then the nodes below it going
// down, then those above it going up.
void find_nearest_node() {
  const uint32_t n = node_count;
  if (n == 0) return;  // the loader never accepts an empty network

  uint32_t low = 1, high = n + 1, m = 1;
  while (high - 1 > low) {
    const uint32_t probe = (low + high) / 2;
    m = probe;
    if (static_cast<int32_t>(pointer_coord[probe - 1].x) >= pointer_world_x) {
      high = probe;
    } else {
      low = probe;
    }
  }

  picked_node = static_cast<uint16_t>(m);
  nearest_distance = node_distance(m);

  for (uint32_t i = m;;) {
    if (static_cast<double>(x_gap(i)) > nearest_distance || i == 1) break;
    --i;
    if (static_cast<double>(y_gap(i)) <= nearest_distance) {
      const double d = node_distance(i);
      if (d < nearest_distance) {
        nearest_distance = d;
        picked_node = static_cast<uint16_t>(i);
      }
    }
  }
  for (uint32_t i = m;;) {
    if (static_cast<double>(x_gap(i)) > nearest_distance || i == n) break;
    ++i;
    if (static_cast<double>(y_gap(i)) <= nearest_distance) {
      const double d = node_distance(i);
      if (d < nearest_distance) {
        nearest_distance = d;
        picked_node = static_cast<uint16_t>(i);
      }
    }
  }
}

void pick_node() {
  pointer_show();
  info_node = -1;
  info_place = -1;

  // A left button already down at the first poll (a key typed ahead without
  // a mouse) still chooses the node under the pointer, not whatever an
  // earlier pick left in picked_node (nothing at all after start-up).
  bool found = false, left = false;
  for (;;) {
    if (left_button_down()) {
      left = true;
      break;
    }
    if (right_button_down()) break;
    screen_to_world(pointer_x(), pointer_y(), &pointer_world_x, &pointer_world_y);
    find_nearest_node();
    show_node_info();
    found = true;
  }
  if (left && !found) {
    screen_to_world(pointer_x(), pointer_y(), &pointer_world_x, &pointer_world_y);
    find_nearest_node();
    show_node_info();
  }

  if (right_button_down()) {
    while (right_button_down()) {
    }
    pointer_hide();
    restore_label_box();
    pointer_show();
    abort_flag = 1;
  } else {
    while (left_button_down()) {
    }
  }
  pointer_hide();
}
