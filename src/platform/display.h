// The display: the framebuffer shown by a back end (backend.h): an SDL2
// window, the web page, or nothing (headless).
//
// The window opens when the program sets its first graphics mode and closes
// when it sets the default (text) mode again. The picture is scaled by a whole
// factor and shown at 4:3 (200-, 348- and 350-line modes are stretched
// vertically), centred on black when the window is larger. F11 and Alt+Enter
// toggle full screen and never reach the program. The mouse driver's arrow
// cursor is drawn over the presented picture, never into the framebuffer.
//
// While a script plays (script.h) the window's keys, mouse motion and buttons
// are ignored, so that the same script gives the same run; the window still
// shows the picture, toggles full screen and can be closed.
//
// The graphics services and the mouse driver tell the display what to show
// (display_mode_changed, display_set_cursor); the display never asks them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/backend.h"

struct display_options {
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;  // 0: choose from the screen size
};

// Remembers the options and chooses the back end; the window opens when the
// first graphics mode is set.
void display_configure(const display_options& options);
bool display_headless();

// The graphics services' framebuffer as the display reads it: valid until the
// next mode change. `generation` points at the counter that every change of
// the pixels moves.
struct display_source {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  const uint8_t* palette = nullptr;
  int colours = 0;
  const uint64_t* generation = nullptr;
};
// Called by gfx_set_video_mode: opens, resizes or (nullptr: the text mode)
// closes the window. Always true headless. When no window can be opened,
// display_error() says why ("cannot open a window: ...; use --headless to run
// without a display"), the message goes to standard error and the program
// ends with status 1.
bool display_mode_changed(const display_source* source);
const std::string& display_error();
// The size of the mode shown; 0 x 0 in the text mode.
void display_mode_size(int16_t* width, int16_t* height);
// Called by the mouse driver: whether its cursor shows, and where.
void display_set_cursor(bool shown, int16_t x, int16_t y);
// Called by the mouse driver while something of its own is timed (a short
// click held as down): the display's next wait for input lasts at most this long.
void display_wake_within(int milliseconds);

// Pumps window events and presents the framebuffer when it changed and at
// least 16 ms have passed. Called on every mouse and keyboard query. When
// polled many times in a row with less than 20 microseconds between the
// polls and nothing new, it waits for input (or, while a script plays,
// sleeps 1 ms); polls spaced further apart (as inside the route search) are
// never delayed. Headless it does nothing.
void display_pump();
// Used by a blocking key read without a script: waits for window events
// (until a present falls due), pumps them and presents. False when there is
// no window to wait on.
bool display_wait_input();
// Moves the system pointer over framebuffer pixel (x, y) (mouse_set_position).
void display_warp_pointer(int16_t x, int16_t y);
// Presents now, however short ago the last present was.
void display_present_now();
// Closes the window (if any) and the back end.
void display_shutdown();
bool display_window_open();

// Closing the window (or another quit request of the window system) is seen
// by the next pump, that is on the next mouse or keyboard query. The pump
// then calls the close action once; the action ends the program through
// program_exit and does not return. The program sets the action to its Quit
// path (shutdown with the exit notice, status 0). Without an action (or if it
// returns) a close ends the program with status 0. A fatal error's key wait
// turns any end of the program during the wait into status 1 itself.
using display_close_action = void (*)();
void display_set_close_action(display_close_action action);
bool display_close_requested();
