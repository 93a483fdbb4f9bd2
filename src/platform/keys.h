// Keys of the PC keyboard: scan codes, shift flags and the key words they
// make (scan code in the high byte, Latin-1 character in the low byte), as
// the BIOS keyboard, the window and the script player spell them.
#pragma once
#include <cstdint>
#include <string>

// Scan codes the program looks at.
enum : uint8_t {
  KEY_SCAN_ESC = 1,
  KEY_SCAN_BACKSPACE = 14,
  KEY_SCAN_TAB = 15,
  KEY_SCAN_ENTER = 28,
  KEY_SCAN_SPACE = 57,
  KEY_SCAN_F1 = 59,  // F1 to F10 are 59 to 68
  KEY_SCAN_HOME = 71,
  KEY_SCAN_UP = 72,
  KEY_SCAN_PGUP = 73,
  KEY_SCAN_LEFT = 75,
  KEY_SCAN_RIGHT = 77,
  KEY_SCAN_END = 79,
  KEY_SCAN_DOWN = 80,
  KEY_SCAN_PGDN = 81,
  KEY_SCAN_INSERT = 82,
  KEY_SCAN_DELETE = 83,
};
// Shift flag bits.
enum : uint8_t {
  KEY_FLAG_RIGHT_SHIFT = 1,
  KEY_FLAG_LEFT_SHIFT = 2,
  KEY_FLAG_CTRL = 4,
  KEY_FLAG_ALT = 8,
};

// The key word a key gives with the modifiers held: the scan code in the high
// byte; the character as on a PC keyboard with the US layout in the low byte
// (Shift gives capitals and the shifted signs, Ctrl with a letter the control
// character, Alt no character; keys without a character give 0). `base` is the
// key's unshifted character, 0 for keys without one.
uint16_t keyboard_key_word(uint8_t scan, uint8_t base, uint8_t flags);
// A key by its name as scripts write it: Enter, Esc, Up, Down, Left, Right,
// PgUp, PgDn, Home, End, Insert, Delete, Space, Tab, Backspace, F1 to F10
// (names in any case), a letter (its case gives the character) or a digit.
// Returns false for an unknown name.
bool keyboard_key_by_name(const std::string& name, uint8_t flags, uint16_t* key_word);

// The PC scan code of a key by its place on the keyboard: by its USB keyboard
// usage (SDL's scan codes) or by the web page's KeyboardEvent.code; 0 for
// keys the PC keyboard lacks.
uint8_t key_scan_code_of_usage(int usage);
uint8_t key_scan_code_of_code(const char* code);
// The key word of a key typed with the modifiers held, as keyboard_key_word,
// and with Caps Lock on letters become capitals (or, with Shift, small again).
uint16_t key_word_typed(uint8_t scan, uint8_t base, uint8_t flags, bool caps_lock);
// The unshifted character of a key of the US layout by its scan code; 0 for
// keys without one there.
uint8_t key_plain_character(uint8_t scan);
