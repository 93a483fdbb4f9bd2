// The PLACES record reader and the node information: arbitrary PLACES bytes
// (short files, records cut in the middle, any characters) and node name
// references anywhere in the 16-bit range, on valid networks; a sequence of
// picked nodes is shown (bar texts, label box saved and restored), some are
// added as places, and the added places' names are drawn.
#include <cstdint>

#include "fuzz_support.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/memory.h"
#include "route/route.h"
#include "state/command.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz_directory();
  fuzz_reader in{data, size};
  fuzz_set_display(in.byte());
  fuzz_write_network(in, 60, 120, false);
  menu_choice = 5;
  if (!fuzz_load_network()) std::abort();  // a valid network was refused
  place_count = 0;
  added_place_count = 0;
  coordinate_factor = static_cast<int32_t>(in.word()) - 32768;
  set_map_area();
  clear_view();
  fit_view();
  place_image = platform_alloc(gfx_image_size(0, 0, 96, 8));
  info_node = -1;
  info_place = -1;
  label_saved = false;

  for (int steps = 0; steps < 48 && in.left() > 0; steps++) {
    const uint8_t step = in.byte();
    picked_node = step & 0x80 ? in.word() : static_cast<uint16_t>(1 + step % node_count);
    if (!fuzz_guarded([] { show_node_info(); })) break;  // a PLACES record that cannot be read
    if (step & 0x40) {
      if (!fuzz_guarded([] { add_picked_place(); })) std::abort();
    }
  }
  fuzz_guarded([] {
    restore_label_box();
    draw_place_names();
  });
  platform_free(place_image);
  place_image = nullptr;
  fuzz_unload_network();
  return 0;
}
