// The program frame's globals: messages, parameter file, display geometry,
// menu texts and the PLACES file.
#include "frame/frame.h"

char message_buffer[80];

std::string parameter_file_name;
std::string parameter_lines[11];
int parameter_count = 0;

int32_t time_percentage = 0;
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

char menu_labels[71];
char page_labels[36];

FILE* places_file = nullptr;
void (*fatal_error_sink)(const char* message) = nullptr;
FILE* console_output = stdout;
