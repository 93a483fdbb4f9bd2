// Program frame: start-up, parameter file, fatal errors, title screen, logo, shutdown.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/graphics.h"

// Every message is formatted into this buffer before it is shown.
extern char message_buffer[80];

// The parameter file: the name chosen by the title screen, its tokens
// (no length limit; tokens after the eleventh are ignored) and their count.
extern std::string parameter_file_name;
extern std::string parameter_lines[11];
extern int parameter_count;

// Settings of parameter lines 6, 7 and 8.
extern int32_t time_percentage;
extern int32_t distance_percentage;
extern int32_t distance_factor;
extern int32_t coordinate_factor;

// Display geometry.
extern gfx_video_config video_config;
extern double aspect_factor;
extern int16_t mono_display;
extern int16_t cell_width;
extern int16_t cell_height;
extern int16_t map_right;
extern int16_t map_bottom;

// Menu texts: ten and five 7-character cells back to back.
extern char menu_labels[71];
extern char page_labels[36];

// The PLACES file, open from start-up to shutdown.
extern FILE* places_file;

// Tools that use the loaders without a screen set this: fatal_error then
// hands the whole message to it instead of showing it. The sink ends the run
// (it throws or exits); if it returns, the program ends with status 1.
extern void (*fatal_error_sink)(const char* message);

// Where the lines the planner writes to standard output during a run go
// (the search's "tabel bottom"); tools whose standard output carries their
// answer point it at standard error.
extern FILE* console_output;

// Shows message_buffer, waits for a key and ends the program with status 1.
[[noreturn]] void fatal_error();
// snprintf into message_buffer, then fatal_error.
[[noreturn]] void fatal_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Converts a parameter token as the parameter file's numbers are converted:
// optional blanks, sign and digits, kept to 16 bits (two's complement).
int16_t convert_parameter_number(const std::string& token);
// Opens parameter_file_name and reads its tokens; fewer than eleven is fatal.
void read_parameter_file();
// Lines 6, 7 and 8 into time_percentage, distance_factor and coordinate_factor.
void convert_parameter_lines();
// time_percentage kept within 0..100; distance_percentage = 100 - time_percentage.
void limit_percentages();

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
// The menu bar's and the help bar's cell texts.
void set_menu_labels();
// The map area below the menu bar, its clip region, and room above the full map.
void set_map_area();
[[noreturn]] void shutdown_program();
// The exit notice, written to `out` as UTF-8.
void print_exit_notice(FILE* out);
