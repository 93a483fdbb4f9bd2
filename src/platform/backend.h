// The display's back ends: the SDL2 window, the headless run and the web
// page each implement this one small interface, in their own file. The
// display (display.cpp) chooses one and is its only caller; a back end knows
// nothing of the emulated services and gives its input to the queue
// (events.h) only.
#pragma once
#include <cstdint>
#include <string>

// What is to be shown: the framebuffer of palette indices, its palette (RGB,
// 3 bytes a colour), a counter that every change of the pixels moves, and the
// mouse driver's arrow cursor, drawn over the picture, never into it.
struct display_frame {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  const uint8_t* palette = nullptr;
  int colours = 0;
  uint64_t generation = 0;
  bool cursor = false;
  int16_t cursor_x = 0, cursor_y = 0;
};

// What poll and wait report.
enum : int {
  BACKEND_INPUT = 1,   // input or a request was posted to the queue
  BACKEND_REPAINT = 2  // the picture must be shown again (exposed, resized)
};

struct display_backend {
  // Whether it shows anything: false headless, where nothing is paced or waited for.
  bool shows;
  // Opens the picture for a mode of width x height pixels, or fits it to a
  // new mode. False with the reason when it cannot.
  bool (*open)(int width, int height, bool fullscreen, int scale, std::string* error);
  // Shows the frame; true when anything was put on the screen.
  bool (*show)(const display_frame& frame);
  // Reads every event waiting now into the queue.
  int (*poll)();
  // Waits up to `milliseconds` (-1: until one comes) for an event, then as poll.
  int (*wait)(int milliseconds);
  // Moves the system pointer over framebuffer pixel (x, y) of a width x height frame.
  void (*warp)(int16_t x, int16_t y, int width, int height);
  // Full screen on or off.
  void (*fullscreen)(bool on);
  // Closes the picture (the text mode); with `last`, everything it holds.
  void (*close)(bool last);
};

const display_backend& headless_backend();
// Only in the builds that have them.
const display_backend& window_backend();
const display_backend& web_backend();

// The picture rectangle (output pixels) for a framebuffer in an output area:
// whole-number width scale, 4:3, centred; scaled down to fit when even
// scale 1 does not fit.
struct display_geometry {
  int output_width = 0, output_height = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
display_geometry display_fit(int output_width, int output_height, int fb_width, int fb_height);

// The mouse driver's arrow cursor, as every back end draws it: 'X' outline
// (black), '*' fill (white), ' ' the picture; the hot spot is the top left.
extern const char* const display_cursor_shape[];
extern const int display_cursor_rows;
