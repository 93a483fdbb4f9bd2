// The display: the framebuffer in an SDL2 window, or headless in memory.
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
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct display_options {
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;  // 0: choose from the screen size
};

// Remembers the options; the window opens when the first graphics mode is set.
void display_configure(const display_options& options);
bool display_headless();
// Called by gfx_set_video_mode: opens, resizes or closes the window. Always
// true headless. When no window can be opened, display_error() says why
// ("cannot open a window: ...; use --headless to run without a display"), the
// message goes to standard error and the program ends with status 1.
bool display_mode_changed(int16_t width, int16_t height, bool text_mode);
const std::string& display_error();
// Pumps window events and presents the framebuffer when it changed and at
// least 16 ms have passed. Called on every mouse and keyboard query. When
// polled many times in a row with less than 20 microseconds between the
// polls and nothing new, it sleeps 1 ms; polls spaced further apart (as
// inside the route search) are never delayed. Headless it does nothing.
void display_pump();
// Used by a blocking key read without a script: waits up to 16 ms for window
// events, pumps them and presents. False when there is no window to wait on.
bool display_wait_input();
// Moves the system pointer over framebuffer pixel (x, y) (mouse_set_position).
void display_warp_pointer(int16_t x, int16_t y);
// Closes the window (if any) and the SDL subsystems.
void display_shutdown();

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

// For tests: whether a window is open, and where the picture lies in the
// renderer's output (pixels): its output size and the picture's rectangle.
struct display_geometry {
  int output_width = 0, output_height = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
bool display_window_open();
bool display_get_geometry(display_geometry* geometry);
// The picture presented last at framebuffer resolution (0xAARRGGBB, rows from
// the top), the mouse cursor drawn in; empty before the first present.
const std::vector<uint32_t>& display_presented_picture();
// Presents now, however short ago the last present was.
void display_present_now();
// The picture rectangle (output pixels) for a framebuffer in an output area:
// whole-number width scale, 4:3, centred; scaled down to fit when even
// scale 1 does not fit.
display_geometry display_fit(int output_width, int output_height, int fb_width, int fb_height);
