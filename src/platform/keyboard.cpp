// The BIOS keyboard: the 16-key buffer of the input queue (events.h), fed by
// the window or the script, the shift flags, and the console read without echo.
#include "platform/keyboard.h"

#include "platform/events.h"
#include "platform/input.h"

namespace {

struct keyboard_state {
  // The modifiers of the key read last, kept until a poll finds the buffer empty.
  bool have_read = false;
  uint8_t read_flags = 0;
  int pending_scan = -1;  // the second byte of a console read, or -1
};

keyboard_state keyboard;

uint16_t take_key() {
  uint16_t word = 0;
  uint8_t flags = 0;
  events_take_key(&word, &flags);
  keyboard.have_read = true;
  keyboard.read_flags = flags;
  return word;
}

}  // namespace

int32_t bios_key_peek() {
  input_poll(POLL_KEYBOARD);
  uint16_t word = 0;
  uint8_t flags = 0;
  if (!events_peek_key(&word, &flags)) {
    keyboard.have_read = false;
    keyboard.read_flags = 0;
    return -1;
  }
  return word;
}

uint16_t bios_key_read() {
  input_poll(POLL_KEYBOARD);
  input_wait_key();
  return take_key();
}

uint8_t bios_shift_flags() {
  input_poll(POLL_SHIFT_FLAGS);
  // After a read the modifiers of the key read; before one, those of the key waiting.
  if (keyboard.have_read) return events_shift_flags() | keyboard.read_flags;
  uint16_t word = 0;
  uint8_t flags = 0;
  return events_shift_flags() | (events_peek_key(&word, &flags) ? flags : 0);
}

int console_getch() {
  if (keyboard.pending_scan >= 0) {
    const int scan = keyboard.pending_scan;
    keyboard.pending_scan = -1;
    return scan;
  }
  const uint16_t word = bios_key_read();
  const int character = word & 0xFF;
  if (character == 0) {
    keyboard.pending_scan = word >> 8;
    return 0;
  }
  return character;
}

void keyboard_input_key(uint16_t key_word, uint8_t flags) { events_post_key(key_word, flags); }

void keyboard_input_flags(uint8_t flags) { events_set_shift_flags(flags); }

bool keyboard_key_waiting() { return events_keys_waiting() > 0; }

void keyboard_clear() {
  events_clear_keys();
  keyboard = keyboard_state{};
}
