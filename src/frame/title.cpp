// Display set-up and the title screen: the parameter file's name, the
// graphics mode by adapter and monitor, the screen geometry, the title texts
// and the picture.
#include <cstdio>
#include <string>

#include "frame/program.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"

bool choose_display_mode(int16_t adapter, int16_t monitor, int16_t* mode, double* aspect, int16_t* mono) {
  switch (adapter) {
    case GFX_ADAPTER_MONO_TEXT:
      return false;
    case GFX_ADAPTER_CGA:
      *mode = GFX_MODE_CGA_2, *aspect = 0.46, *mono = 1;
      return true;
    case GFX_ADAPTER_EGA:
      if (monitor == GFX_MONITOR_MONO) {
        *mode = GFX_MODE_EGA_MONO, *aspect = 0.8, *mono = 1;
      } else if (monitor == GFX_MONITOR_ENHANCED) {
        *mode = GFX_MODE_EGA_16_350, *aspect = 0.8, *mono = 0;
      } else {
        // A colour monitor, or one the adapter does not name: the 200-line
        // colour mode is the one every colour monitor on an EGA shows.
        *mode = GFX_MODE_EGA_16_200, *aspect = 0.46, *mono = 0;
      }
      return true;
    case GFX_ADAPTER_MCGA:
      *mode = GFX_MODE_MCGA_2, *aspect = 1.0, *mono = 1;
      return true;
    case GFX_ADAPTER_HERCULES:
      *mode = GFX_MODE_HERCULES, *aspect = 0.8, *mono = 1;
      return true;
    case GFX_ADAPTER_VGA:
    default:
      // Adapters newer than those named above all offer the VGA's mode.
      *mode = GFX_MODE_VGA_16, *aspect = 1.0, *mono = 0;
      return true;
  }
}

int16_t title_caption_row() { return static_cast<int16_t>(aspect_factor * 230 / cell_height); }
int16_t title_caption_column() { return static_cast<int16_t>(280 / cell_width); }

namespace {

// The parameter file of a two-colour screen: the name part of the chosen
// file with "BW.QVL" appended, in the current directory.
std::string two_colour_parameter_file(const std::string& name) {
  std::string drive, directory, base, extension;
  dos_split_path(name, &drive, &directory, &base, &extension);
  return base + "BW.QVL";
}

void write_text(int16_t row, int16_t column, const char* text) {
  std::snprintf(message_buffer, sizeof message_buffer, "%s", text);
  gfx_set_text_position(row, column);
  gfx_output_text(message_buffer);
}

// The line figure beside the lettering: a square map with a ring road and
// its four approaches in light blue, and in light red a route from a start
// mark on the western approach round the ring to a flag on its northern node.
void draw_logo_figure() {
  draw_logo_line(100, 100, 260, 100, 9);
  draw_logo_line(260, 100, 260, 260, 9);
  draw_logo_line(260, 260, 100, 260, 9);
  draw_logo_line(100, 260, 100, 100, 9);
  draw_logo_line(100, 180, 140, 180, 9);
  draw_logo_line(220, 180, 260, 180, 9);
  draw_logo_line(180, 100, 180, 140, 9);
  draw_logo_line(180, 220, 180, 260, 9);
  draw_logo_line(140, 180, 180, 140, 9);
  draw_logo_line(180, 140, 220, 180, 9);
  draw_logo_line(220, 180, 180, 220, 9);
  draw_logo_line(180, 220, 140, 180, 9);

  draw_logo_line(108, 179, 140, 179, 12);
  draw_logo_line(108, 180, 140, 180, 12);
  draw_logo_line(108, 181, 140, 181, 12);
  draw_logo_line(139, 180, 179, 140, 12);
  draw_logo_line(140, 180, 180, 140, 12);
  draw_logo_line(141, 180, 181, 140, 12);
  draw_logo_line(108, 180, 115, 194, 12);
  draw_logo_line(115, 194, 101, 194, 12);
  draw_logo_line(101, 194, 108, 180, 12);
  draw_logo_line(180, 140, 180, 112, 12);
  draw_logo_line(180, 112, 200, 119, 12);
  draw_logo_line(200, 119, 180, 126, 12);
}

}  // namespace

void title_screen(const char* argument) {
  parameter_file_name = std::string(13, ' ');
  if (argument != nullptr) {
    parameter_file_name = argument;
  } else {
    std::string found;
    if (dos_find_first("*.qvl", &found)) parameter_file_name = found;
  }

  gfx_set_video_mode(GFX_DEFAULT_MODE);
  gfx_get_video_config(&video_config);

  int16_t mode = GFX_MODE_VGA_16;
  if (!choose_display_mode(video_config.adapter, video_config.monitor, &mode, &aspect_factor,
                           &mono_display)) {
    std::printf("You need a graphics-adapter to run this program.\n");
    std::printf("If you have a Hercules adapter, run MSPHERC first !\n");
    std::fflush(stdout);
    program_exit(1);
  }

  if (gfx_set_video_mode(mode) == 0) {
    const std::string& reason = display_error();
    if (reason.empty()) {
      std::fprintf(stderr, "quorvel: the display adapter cannot set graphics mode %d\n", mode);
    } else {
      std::fprintf(stderr, "quorvel: %s\n", reason.c_str());
      if (reason.find("--headless") == std::string::npos) {
        std::fprintf(stderr, "quorvel: without a display, run with --headless and --script FILE\n");
      }
    }
    std::fflush(stderr);
    program_exit(1);
  }

  if (mono_display == 1) parameter_file_name = two_colour_parameter_file(parameter_file_name);

  gfx_get_video_config(&video_config);
  map_right = static_cast<int16_t>(video_config.x_pixels - 1);
  map_bottom = static_cast<int16_t>(video_config.y_pixels - 1);
  cell_width = static_cast<int16_t>(video_config.x_pixels / video_config.text_columns);
  cell_height = static_cast<int16_t>(video_config.y_pixels / video_config.text_rows);

  gfx_wrap_off();
  gfx_set_clip_region(0, 0, map_right, map_bottom);

  gfx_set_text_colour(3);
  write_text(2, 2, "Q U O R V E L");
  write_text(2, 50, "Routes over road networks");
  write_text(3, 50, "Version " QUORVEL_VERSION);
  write_text(4, 50, "(c) The Quorvel developers");

  draw_logo_figure();
  draw_logo();

  gfx_set_text_position(title_caption_row(), title_caption_column());
  gfx_set_text_colour(12);
  std::snprintf(message_buffer, sizeof message_buffer, "The fastest or the shortest way");
  gfx_output_text(message_buffer);
}
