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

// Shows message_buffer, waits for a key and ends the program with status 1.
[[noreturn]] void fatal_error();
// snprintf into message_buffer, then fatal_error.
[[noreturn]] void fatal_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Converts a parameter token as the parameter file's numbers are converted:
// optional blanks, sign and digits, kept to 16 bits (two's complement).
int16_t convert_parameter_number(const std::string& token);
void read_parameter_file();

// The title screen; argument is the command-line argument or nullptr.
void title_screen(const char* argument);
void draw_logo_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void draw_logo();

// The whole start-up sequence, the menu loop and the shutdown.
// Returns only through program_exit.
[[noreturn]] void planner_main(const char* argument);
[[noreturn]] void shutdown_program();
// The exit notice, written to `out` as UTF-8.
void print_exit_notice(FILE* out);
