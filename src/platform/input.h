// Window input, inside the platform: the window system's events become mouse
// and keyboard input (input.cpp); the window and its picture are display.cpp's.
// The program sees neither: it queries the mouse driver and the keyboard.
#pragma once
#include <SDL.h>

#include <cstdint>

// Reads every event waiting in the window system's queue. True when one of
// them was input or changed the window.
bool input_read_events();
// Waits up to `milliseconds` for an event, then reads all that wait. True as above.
bool input_wait_events(int milliseconds);
// When the window was asked to close: runs the close action once, then ends
// the program with status 0 (display_set_close_action).
void input_handle_close();
// Moves the system pointer to window coordinates (x, y) of `window`; the
// motion that this makes is the driver's own and is not fed back.
void input_warp_pointer(SDL_Window* window, int x, int y);

// The PC scan code of a key by its place on the keyboard; 0 for keys the PC keyboard lacks.
uint8_t input_pc_scan_code(SDL_Scancode code);

// Asked of the display by the input side.
// A window position (window coordinates) as a framebuffer pixel, clamped to the picture.
void display_window_to_framebuffer(int window_x, int window_y, int16_t* x, int16_t* y);
// F11 or Alt+Enter.
void display_toggle_fullscreen();
// The window was exposed, moved, shown or focused: the whole picture is put again.
void display_window_changed();
// The window's size changed: the picture is painted anew.
void display_window_resized();
