// The input queue: a 16-key buffer, the held shift flags, a short queue of
// mouse input and the window system's requests.
#include "platform/events.h"

#include <cstddef>
#include <deque>

namespace {

// Holds input in one shared state between the code that posts it and the code that takes it: keys
// in a ring, mouse events in a deque, window requests as a flag and a counter. The events_window_
// functions stand in front of the plain ones and drop their input while a script owns it; close
// and full-screen requests pass regardless. Nothing is locked, so posting and taking must not run
// at the same time on different threads.
struct key_entry {
  uint16_t word;
  uint8_t flags;
};

constexpr int key_buffer_size = 16;
// Mouse input beyond this many waiting events is dropped (the program has
// not asked the driver for a long time).
constexpr size_t mouse_queue_size = 256;

struct event_state {
  key_entry keys[key_buffer_size] = {};
  int key_head = 0;
  int key_count = 0;
  uint8_t shift_flags = 0;
  std::deque<mouse_event> mouse;
  bool script = false;
  bool close = false;
  int fullscreen_toggles = 0;
};

event_state events;

}  // namespace

void events_post_key(uint16_t key_word, uint8_t flags) {
  if (events.key_count >= key_buffer_size) return;
  // The first free slot lies key_count places after the oldest key, wrapping round: with key_head
  // 14 and key_count 3 it is 17 % 16 = 1.
  events.keys[(events.key_head + events.key_count) % key_buffer_size] = {key_word, flags};
  events.key_count++;
}

int events_keys_waiting() { return events.key_count; }

bool events_peek_key(uint16_t* key_word, uint8_t* flags) {
  if (events.key_count == 0) return false;
  *key_word = events.keys[events.key_head].word;
  *flags = events.keys[events.key_head].flags;
  return true;
}

bool events_take_key(uint16_t* key_word, uint8_t* flags) {
  if (!events_peek_key(key_word, flags)) return false;
  events.key_head = (events.key_head + 1) % key_buffer_size;
  events.key_count--;
  return true;
}

void events_clear_keys() {
  events.key_head = events.key_count = 0;
  events.shift_flags = 0;
}

void events_set_shift_flags(uint8_t flags) { events.shift_flags = flags; }
uint8_t events_shift_flags() { return events.shift_flags; }

void events_post_mouse(const mouse_event& event) {
  // Only the newest event is replaced, so a button event between two motions keeps both and their
  // order. Replacing adds nothing, so it works on a full queue too.
  if (event.kind == MOUSE_MOVE && !events.mouse.empty() && events.mouse.back().kind == MOUSE_MOVE) {
    events.mouse.back() = event;
    return;
  }
  if (events.mouse.size() < mouse_queue_size) events.mouse.push_back(event);
}

bool events_take_mouse(mouse_event* event) {
  if (events.mouse.empty()) return false;
  *event = events.mouse.front();
  events.mouse.pop_front();
  return true;
}

void events_clear_mouse() { events.mouse.clear(); }

// Input already queued stays when the owner changes.
void events_set_script_input(bool script) { events.script = script; }
bool events_script_input() { return events.script; }

void events_window_key(uint16_t key_word, uint8_t flags) {
  if (!events.script) events_post_key(key_word, flags);
}

void events_window_shift_flags(uint8_t flags) {
  if (!events.script) events.shift_flags = flags;
}

void events_window_move(int16_t x, int16_t y) {
  if (!events.script) events_post_mouse({MOUSE_MOVE, x, y, 0, false});
}

void events_window_button(uint8_t button, bool down) {
  if (!events.script) events_post_mouse({MOUSE_WINDOW_BUTTON, 0, 0, button, down});
}

// Stays set once posted; no function here resets it.
void events_post_close() { events.close = true; }
bool events_close_requested() { return events.close; }

// Counted rather than flagged, so two requests before the next take yield two toggles.
void events_post_fullscreen_toggle() { events.fullscreen_toggles++; }
bool events_take_fullscreen_toggle() {
  if (events.fullscreen_toggles == 0) return false;
  events.fullscreen_toggles--;
  return true;
}
