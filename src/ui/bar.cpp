// The button bar on the top text row, shared by the menu and the help
// pages: cells 7 text columns wide, a highlight that follows the pointer
// over them, and the way back to the map once a button has come down.
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/screen.h"
#include "ui/ui.h"

namespace {

void toggle_highlight(int16_t cell, void* image) {
  gfx_put_image(static_cast<int16_t>(7 * cell * cell_width), 0, image, GFX_PUT_XOR);
}

}  // namespace

void* make_highlight_image() {
  int16_t right = static_cast<int16_t>(7 * cell_width - 1);
  gfx_set_clip_region(0, 0, map_right, cell_height);
  gfx_set_colour(colour_of(colour_bar_highlight));
  gfx_rectangle(true, 0, 0, right, cell_height);
  void* image = platform_alloc(gfx_image_size(0, 0, right, static_cast<int16_t>(cell_height - 1)));
  if (image == nullptr) fatal_errorf("Not enough memory to allocate  RECTANGLE");
  gfx_get_image(0, 0, right, static_cast<int16_t>(cell_height - 1), image);
  gfx_set_colour(colour_of(colour_background));
  gfx_rectangle(true, 0, 0, right, cell_height);
  return image;
}

void bar_enter(int16_t cells) {
  if (mouse_present) {
    pointer_x_range(1, static_cast<int16_t>(7 * cells * cell_width - 2));
    pointer_y_range(1, cell_height);
  } else {
    // Without a mouse the position is the cell number itself.
    pointer_x_range(0, static_cast<int16_t>(cells - 1));
    pointer_y_range(1, 1);
  }
  gfx_set_clip_region(0, 0, map_right, static_cast<int16_t>(cell_height - 1));
  if (mouse_present)
    pointer_move_to(static_cast<int16_t>((7 * menu_choice + 4) * cell_width),
                    static_cast<int16_t>(cell_height / 2));
  else
    pointer_move_to(0, 1);
}

int16_t bar_choose(int16_t cells, void* image) {
  // A press already down at the first poll chooses the cell of the last
  // choice again.
  const int16_t none = cells;
  highlighted_cell = none;
  int16_t right_button = 0;
  while (left_button_down() == 0) {
    if (right_button_down() != 0) {
      right_button = 1;
      break;
    }
    int16_t i;
    if (mouse_present) {
      pointer_show();
      i = static_cast<int16_t>(pointer_x() / cell_width / 7);
    } else {
      i = pointer_x();
    }
    menu_choice = i;
    if (i == highlighted_cell) continue;
    pointer_hide();
    if (highlighted_cell != none) toggle_highlight(highlighted_cell, image);
    highlighted_cell = i;
    toggle_highlight(i, image);
  }

  pointer_hide();
  gfx_set_colour(colour_of(colour_background));
  if (highlighted_cell != none) toggle_highlight(highlighted_cell, image);
  // Columns 1 to 72: the visible characters of the notice stay.
  gfx_set_text_position(1, 1);
  gfx_output_text("                                    ");
  gfx_set_text_position(1, 37);
  gfx_output_text("                                    ");

  map_phase();
  return right_button;
}

void map_phase() {
  gfx_set_clip_region(0, cell_height, map_right, map_bottom);
  pointer_x_range(0, map_right);
  pointer_y_range(cell_height, map_bottom);
  pointer_move_to(static_cast<int16_t>(map_right / 2), static_cast<int16_t>(map_bottom / 2));
}
