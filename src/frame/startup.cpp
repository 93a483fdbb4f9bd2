// The planner's start-up sequence, from the title screen to the menu loop.
#include <cstdio>
#include <cstring>

#include "frame/program.h"
#include "map/map.h"
#include "network/network.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "pointer/pointer.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"
#include "ui/ui.h"

void wait_for_start_key() {
  if (mouse_present) {
    for (;;) {
      if (left_button_down()) return;
      if (right_button_down()) return;
    }
  }
  // A function or arrow key reads as 0 and then its scan code, which ends the wait.
  while (console_getch() == 0) {
  }
}

void set_map_area() {
  map_right = static_cast<int16_t>(video_config.x_pixels - cell_width / 2);
  map_bottom = static_cast<int16_t>(video_config.y_pixels - cell_height / 2);
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  // Room at the top of the full map for the share of the screen the menu bar takes.
  map_y_max += (map_y_max - map_y_min) * cell_height / video_config.y_pixels;
}

[[noreturn]] void planner_main(const char* argument) {
  // Closing the window ends the run as Quit does.
  display_set_close_action(shutdown_program);
  title_screen(argument);
  read_network_parameters(parameter_file_name, true);

  if (pointer_init() == 0) mouse_present = 0;

  gfx_set_text_colour(3);
  gfx_set_text_position(static_cast<int16_t>(video_config.text_rows - 1), 2);
  // Lines 1 to 5 name the network's files; the loaders read them from parameter_lines.
  load_parameter_network();

  std::snprintf(message_buffer, sizeof message_buffer, "Hit any key to continue           ");
  gfx_set_text_position(static_cast<int16_t>(video_config.text_rows - 1), 2);
  gfx_output_text(message_buffer);
  wait_for_start_key();

  set_menu_labels();

  crosshair_show();
  gfx_clear_screen();

  set_map_area();
  clear_view();
  draw_map();
  menu_loop();

  shutdown_program();
}
