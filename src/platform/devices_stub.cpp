// Placeholder definitions until the display, input devices and options land.
#include <cstdio>
#include <cstdlib>
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "platform/snapshot.h"
// Answers display, mouse, keyboard and script calls with fixed values and keeps no input state, so
// setters and injected input have no effect on later reads.
void display_configure(const display_options&) {}
bool display_headless() { return true; }
bool display_mode_changed(int16_t, int16_t, bool) { return true; }
// The static local outlives the call, which keeps the returned reference valid.
const std::string& display_error() { static std::string s; return s; }
void display_pump() {}
void display_shutdown() {}
void mouse_set_installed(bool) {}
int16_t mouse_reset() { return 0; }
void mouse_show_cursor() {}
void mouse_hide_cursor() {}
bool mouse_cursor_visible() { return false; }
void mouse_get_status(uint16_t* b, int16_t* x, int16_t* y) { *b = 0; *x = 0; *y = 0; }
void mouse_set_position(int16_t, int16_t) {}
void mouse_set_x_range(int16_t, int16_t) {}
void mouse_set_y_range(int16_t, int16_t) {}
void mouse_input_move(int16_t, int16_t) {}
void mouse_input_button(int, bool) {}
void mouse_get_position_raw(int16_t* x, int16_t* y) { *x = 0; *y = 0; }
int32_t bios_key_peek() { return -1; }
// Returns at once instead of waiting for a key; the low byte 0x0D is 13, the same carriage return
// console_getch gives.
uint16_t bios_key_read() { return 0x1C0D; }
uint8_t bios_shift_flags() { return 0; }
int console_getch() { return 13; }
void keyboard_input_key(uint16_t, uint8_t) {}
void keyboard_input_flags(uint8_t) {}
void keyboard_clear() {}
bool script_load(const std::string&, std::string*) { return true; }
bool script_active() { return false; }
void script_poll() {}
void script_until_key() {}
// Throws instead of ending the process, so the stack unwinds and destructors run; the status
// travels in the exception.
[[noreturn]] void program_exit(int status) { throw program_exit_request{status}; }
void platform_init(int argc, char** argv, std::vector<std::string>* positional) {
  // Starts at 1 to skip the program name; options are not parsed, so an argument beginning with a
  // dash is appended too.
  for (int i = 1; i < argc; i++) positional->push_back(argv[i]);
}
void platform_shutdown() {}
