// Placeholder definitions until the program frame lands; replaced by the frame's own files.
#include <cstdarg>
#include "frame/frame.h"
#include "platform/platform.h"
// Gives the globals starting values that fit a 640 x 480 screen with 8 x 16 cells, and function
// bodies that do nothing, return 0 or end the program at once. The two fatal functions meet in
// message_buffer, which one fills and the other prints.
char message_buffer[80];
std::string parameter_file_name;
std::string parameter_lines[11];
int parameter_count;
int32_t time_percentage, distance_percentage, distance_factor = 100, coordinate_factor = 100;
gfx_video_config video_config;
double aspect_factor = 1.0;
int16_t mono_display, cell_width = 8, cell_height = 16, map_right = 639, map_bottom = 479;
char menu_labels[71];
char page_labels[36];
FILE* places_file;
[[noreturn]] void fatal_error() { std::fprintf(stderr, "%s\n", message_buffer); program_exit(1); }
[[noreturn]] void fatal_errorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // At most 79 characters and the terminating zero fit, so a longer message reaches standard error
  // without its end.
  std::vsnprintf(message_buffer, sizeof message_buffer, format, args);
  va_end(args);
  fatal_error();
}
int16_t convert_parameter_number(const std::string&) { return 0; }
void read_parameter_file() {}
void title_screen(const char*) {}
void draw_logo_line(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void draw_logo() {}
[[noreturn]] void planner_main(const char*) { program_exit(0); }
[[noreturn]] void shutdown_program() { program_exit(0); }
void print_exit_notice(FILE*) {}
