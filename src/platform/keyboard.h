// The BIOS keyboard and the console read.
#pragma once
#include <cstdint>

// Scan codes the program looks at.
enum : uint8_t {
  KEY_SCAN_ESC = 1,
  KEY_SCAN_ENTER = 28,
  KEY_SCAN_UP = 72,
  KEY_SCAN_LEFT = 75,
  KEY_SCAN_RIGHT = 77,
  KEY_SCAN_DOWN = 80,
  KEY_SCAN_PGUP = 73,
  KEY_SCAN_PGDN = 81,
};
// Shift flag bits.
enum : uint8_t {
  KEY_FLAG_RIGHT_SHIFT = 1,
  KEY_FLAG_LEFT_SHIFT = 2,
  KEY_FLAG_CTRL = 4,
  KEY_FLAG_ALT = 8,
};

// Service 1: is a key waiting? Returns its key word (scan code in the high
// byte, Latin-1 character in the low byte) without removing it, or -1 when
// none waits. (A waiting key word can be 0 only for a key without scan code
// and character, which the keyboard never produces.)
int32_t bios_key_peek();
// Service 0: waits for a key and removes it from the buffer.
uint16_t bios_key_read();
// Service 2: the shift flags.
uint8_t bios_shift_flags();
// Keyboard read without echo: waits; returns the character, or 0 and then on
// the next call the scan code for function and arrow keys.
int console_getch();

// Used by the display and the script player: a key goes into the 16-key
// buffer (dropped when it is full), with the shift flags it was typed with.
void keyboard_input_key(uint16_t key_word, uint8_t flags);
// Shift flags held now (by the window system, or by a script's prefix).
void keyboard_input_flags(uint8_t flags);
void keyboard_clear();
