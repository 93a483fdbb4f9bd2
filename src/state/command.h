// The command that runs: the menu bar's cells, which are also the values of
// menu_choice while their commands run, and the flag that breaks one off.
#pragma once
#include <cstdint>

enum menu_command : int16_t {
  menu_clear = 0,
  menu_shrink = 1,
  menu_zoom = 2,
  menu_route = 3,
  menu_block = 4,
  menu_place = 5,
  menu_coord = 6,
  menu_isodis = 7,
  menu_isotim = 8,
  menu_quit = 9,
};
extern int16_t menu_choice;
extern int16_t abort_flag;
