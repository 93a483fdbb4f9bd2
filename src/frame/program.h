// The program's top: start-up, title screen, logo and shutdown. It stands
// above every other part of the planner and nothing below includes it.
#pragma once
#include <cstdint>
#include <cstdio>

// The title screen; argument is the command-line argument or nullptr.
void title_screen(const char* argument);
// The graphics mode, aspect factor and two-colour flag for an adapter and
// monitor; false for the monochrome text adapter, which has no graphics.
bool choose_display_mode(int16_t adapter, int16_t monitor, int16_t* mode, double* aspect, int16_t* mono);
// Text row and column of the title caption below the picture.
int16_t title_caption_row();
int16_t title_caption_column();
void draw_logo_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void draw_logo();

// The whole start-up sequence, the menu loop and the shutdown.
// Returns only through program_exit.
[[noreturn]] void planner_main(const char* argument);
// Start-up's pause: a button with a mouse, a key without.
void wait_for_start_key();
// The map area below the menu bar, its clip region, and room above the full map.
void set_map_area();
[[noreturn]] void shutdown_program();
// The exit notice, written to `out` as UTF-8.
void print_exit_notice(FILE* out);
