// The display: the framebuffer in an SDL2 window, or headless in memory.
#pragma once
#include <cstdint>
#include <string>

struct display_options {
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;  // 0: choose from the screen size
};

// Remembers the options; the window opens when the first graphics mode is set.
void display_configure(const display_options& options);
bool display_headless();
// Called by gfx_set_video_mode: opens, resizes or closes the window. Returns
// false (with a message in display_error()) when no window can be opened.
bool display_mode_changed(int16_t width, int16_t height, bool text_mode);
const std::string& display_error();
// Pumps window events and presents the framebuffer when it changed and at
// least 16 ms have passed. Called on every mouse and keyboard query. Sleeps
// briefly when polled many times within a millisecond with nothing new.
void display_pump();
// Closes the window (if any) and the SDL subsystems.
void display_shutdown();
