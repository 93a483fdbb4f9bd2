// The shared state's globals: messages, parameter file, screen geometry and
// the command that runs.
#include "state/command.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"

// Holds the state shared by the search, node picking and fatal errors, as plain globals rather
// than per thread.
char message_buffer[80];

std::string parameter_file_name;
std::string parameter_lines[11];
int parameter_count = 0;

int32_t time_percentage = 0;
// With these defaults cost equals distance: (250 * 100 + 40 * 0) / 100 = 250.
int32_t distance_percentage = 100;
int32_t distance_factor = 100;
int32_t coordinate_factor = 100;

gfx_video_config video_config;
double aspect_factor = 1.0;
int16_t mono_display = 0;
int16_t cell_width = 8;
int16_t cell_height = 16;
int16_t map_right = 639;
int16_t map_bottom = 479;

void (*fatal_error_sink)(const char* message) = nullptr;
void (*fatal_error_hide_pointer)() = nullptr;
FILE* console_output = stdout;

int16_t menu_choice;
// pick_node and the search set this to 1 but never clear it.
int16_t abort_flag;
