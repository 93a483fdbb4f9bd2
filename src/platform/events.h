// The input queue: the one way from the back ends to the emulated services.
//
// A back end (the window, the web page) and the script player post what
// happened here; the mouse driver and the BIOS keyboard take it at their next
// call. Nothing here calls anyone: a back end only posts, a service only takes.
#pragma once
#include <cstdint>

// Keys: the BIOS keyboard's 16-key buffer. A key is dropped when the buffer is
// full, as the BIOS drops it. `flags` are the modifiers it was typed with.
void events_post_key(uint16_t key_word, uint8_t flags);
int events_keys_waiting();
// The oldest key, without or with removing it; false when none waits.
bool events_peek_key(uint16_t* key_word, uint8_t* flags);
bool events_take_key(uint16_t* key_word, uint8_t* flags);
void events_clear_keys();
// The shift flags (KEY_FLAG_*) that the window system holds now.
void events_set_shift_flags(uint8_t flags);
uint8_t events_shift_flags();

// Mouse input, in framebuffer pixels, oldest first. Motions in a row are
// kept as the last of them.
enum mouse_event_kind : uint8_t {
  MOUSE_MOVE,           // to (x, y)
  MOUSE_BUTTON,         // a button goes down or up at once (the script)
  MOUSE_WINDOW_BUTTON,  // a button of the window system (see mouse_input_button_event)
};
struct mouse_event {
  mouse_event_kind kind = MOUSE_MOVE;
  int16_t x = 0, y = 0;
  uint8_t button = 0;  // 0 left, 1 right
  bool down = false;
};
void events_post_mouse(const mouse_event& event);
bool events_take_mouse(mouse_event* event);
void events_clear_mouse();

// While a script plays it owns the input: the window's keys, motion and
// buttons are dropped (so that the same script gives the same run), and the
// display neither waits on the window nor moves the system pointer.
void events_set_script_input(bool script);
bool events_script_input();
// A back end's input: posted as above unless a script owns the input.
void events_window_key(uint16_t key_word, uint8_t flags);
void events_window_shift_flags(uint8_t flags);
void events_window_move(int16_t x, int16_t y);
void events_window_button(uint8_t button, bool down);

// Requests of the window system, seen by the display's next pump.
void events_post_close();  // the window was closed
bool events_close_requested();
void events_post_fullscreen_toggle();  // F11 or Alt+Enter
bool events_take_fullscreen_toggle();
