// Drawing a loaded network: arbitrary valid networks (clusters and networks
// spread over the whole coordinate range, every road type, marks and
// blocks), with a place list, added places and a border, drawn by draw_map
// on any adapter at the whole view, shrunk views, zoomed views down to a few
// world units and views far outside the map, followed by the node label and
// the isochrones' band colours.
#include <cstdint>

#include "fuzz_support.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/memory.h"
#include "route/route.h"
#include "state/command.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  fuzz_directory();
  fuzz_reader in{data, size};
  fuzz_set_display(in.byte());
  fuzz_write_network(in, 300, 900, true);
  menu_choice = 0;
  if (!fuzz_load_network()) std::abort();  // a valid network was refused
  added_place_count = 0;
  coordinate_factor = 1 + in.byte();
  distance_factor = 100;
  set_map_area();
  clear_view();

  // Places added by the commands: copies of node names at node positions.
  for (int n = in.byte() % 6; n > 0; n--) {
    ++added_place_count;
    pointer_plaats = static_cast<place_entry*>(
        platform_realloc(pointer_plaats, sizeof(place_entry) * (place_count + added_place_count + 1)));
    place_entry& e = pointer_plaats[place_count + added_place_count];
    const uint16_t node = static_cast<uint16_t>(in.word() % node_count);
    for (int k = 0; k < 26; k++) e.name[k] = static_cast<char>(in.byte());
    e.x = pointer_coord[node].x;
    e.y = pointer_coord[node].y;
  }
  for (uint32_t i = 0; i < link_count; i++) {
    const uint8_t mark = in.byte();
    if (mark & 1) pointer_weg_type[i] += blocked_type_offset;
    if (mark & 2) pointer_weg_type[i] += route_type_offset;  // on a marked route
  }

  const int views = 1 + in.byte() % 6;
  for (int v = 0; v < views && in.left() > 0; v++) {
    const uint8_t how = in.byte();
    switch (how % 4) {
      case 0:  // the whole network again, marks taken off
        menu_choice = 0;
        clear_view();
        break;
      case 1:  // Shrink
        menu_choice = 1;
        shrink_view();
        break;
      case 2: {  // Zoom on any window, narrow ones included
        menu_choice = 2;
        const int32_t x = map_x_min + static_cast<int32_t>(in.word()) - 0x4000;
        const int32_t y = map_y_min + static_cast<int32_t>(in.word()) - 0x4000;
        const int32_t w = how & 0x80 ? in.word() : in.byte() % 8;
        const int32_t h = how & 0x40 ? in.word() : in.byte() % 8;
        view_x_min = x;
        view_x_max = x + w;
        view_y_min = y;
        view_y_max = y + h;
        break;
      }
      default:  // a view kept as it is (the Route and Place commands' redraw)
        menu_choice = 6;
        break;
    }
    if (!fuzz_guarded([] { draw_map(); })) std::abort();
  }
  // The label of a node and its name from PLACES, on the last view.
  place_image = platform_alloc(gfx_image_size(0, 0, 96, 8));
  info_node = -1;
  info_place = -1;
  label_saved = false;
  picked_node = static_cast<uint16_t>(1 + in.word() % node_count);
  fuzz_guarded([] {
    show_node_info();
    restore_label_box();
  });
  platform_free(place_image);
  place_image = nullptr;

  fuzz_unload_network();
  return 0;
}
