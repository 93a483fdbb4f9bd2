// The menu loop: the bar of ten commands on the top text row, the highlight
// that follows the pointer over its cells, the dispatch of the chosen
// command and the redraw of the map after the commands that change the view.
#include <cstdio>

#include "map/map.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/screen.h"
#include "ui/ui.h"

namespace {

constexpr int16_t cell_count = menu_quit + 1;
// After the help pages the pointer starts on " Place ".
constexpr int16_t after_help_cell = menu_place;

void show_bar() {
  gfx_set_text_colour(colour_of(colour_bar_text));
  for (int16_t i = 0; i < cell_count; ++i) {
    gfx_set_text_position(1, static_cast<int16_t>(7 * i + 1));
    std::snprintf(message_buffer, sizeof message_buffer, "%7.7s", menu_labels + 7 * i);
    gfx_output_text(message_buffer);
  }
  gfx_set_text_colour(colour_of(colour_bar_highlight));
  gfx_set_text_position(1, 71);
  gfx_output_text(maker_notice);
  // A screen wider than 80 columns (Hercules) keeps whatever a command wrote
  // past the notice, such as the end of long trip figures: blank it.
  for (int16_t column = 81; column <= video_config.text_columns; ++column) {
    gfx_set_text_position(1, column);
    gfx_output_text(" ");
  }
}

// Block first picks a node; its label box is taken off the map before the
// links of the node are offered.
void block_action() {
  pick_node();
  if (abort_flag) return;
  restore_label_box();
  block_command();
}

void run_command(int16_t choice) {
  switch (choice) {
    case menu_clear:
      clear_view();
      draw_map();
      break;
    case menu_shrink:
      shrink_view();
      draw_map();
      break;
    case menu_zoom:
      zoom_view();
      if (abort_flag == 0) draw_map();
      break;
    case menu_route:
      route_command();
      break;
    case menu_block:
      block_action();
      break;
    case menu_place:
      place_command();
      break;
    case menu_coord:
      coord_command();
      break;
    case menu_isodis:
      draw_isochrones(isochrones_by_distance);
      break;
    case menu_isotim:
      draw_isochrones(isochrones_by_time);
      break;
    default:
      break;
  }
}

void menu_cycle() {
  show_bar();
  bar_enter(cell_count);
  // Without a mouse the keyboard pointer is shown on the bar at once.
  if (!mouse_present) pointer_show();
  bar_choose(cell_count, rectangle_image);

  if (right_button_down() != 0) {
    while (right_button_down() != 0) {
    }
    gfx_set_colour(colour_of(colour_background));
    gfx_set_clip_region(0, cell_height, static_cast<int16_t>(video_config.x_pixels - 1),
                        static_cast<int16_t>(video_config.y_pixels - 1));
    gfx_rectangle(true, 0, cell_height, static_cast<int16_t>(video_config.x_pixels - 1),
                  static_cast<int16_t>(video_config.y_pixels - 1));
    gfx_set_clip_region(0, cell_height, map_right, map_bottom);
    help_pages();
    menu_choice = after_help_cell;
    draw_map();
    return;
  }

  while (left_button_down() != 0) {
  }
  abort_flag = 0;
  run_command(menu_choice);
}

}  // namespace

void menu_loop() {
  place_image = platform_alloc(gfx_image_size(0, 0, 96, 8));
  if (place_image == nullptr) fatal_errorf("Not enough memory to allocate  PLACE");
  rectangle_image = make_highlight_image();
  menu_choice = menu_clear;

  while (menu_choice != menu_quit) menu_cycle();

  platform_free(rectangle_image);
  rectangle_image = nullptr;
  platform_free(place_image);
  place_image = nullptr;
}

void set_menu_labels() {
  std::snprintf(menu_labels, sizeof menu_labels, "%s%s%s%s%s%s%s%s%s%s", " Clear ", "Shrink ", " Zoom  ",
                " Route ", " Block ", " Place ", " Coord ", "IsoDis ", "IsoTim ", " Quit  ");
  std::snprintf(page_labels, sizeof page_labels, "%s%s%s%s%s", " PgDn  ", " PgUp  ", " First ", " Last  ",
                " Quit  ");
}
