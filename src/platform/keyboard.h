// The BIOS keyboard and the console read.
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

// Every query below counts as one poll of the program (see script.h): the
// script runs its next step and the display pumps its events first. A used-up
// script ends the program at a query only when no key waits, and not at the
// shift-flags query (up to a limit, see script_poll).

// Service 1: is a key waiting? Returns its key word (scan code in the high
// byte, Latin-1 character in the low byte) without removing it, or -1 when
// none waits. (A waiting key word can be 0 only for a key without scan code
// and character, which the keyboard never produces.)
int32_t bios_key_peek();
// Service 0: waits for a key and removes it from the buffer. With a script the
// script runs until it has typed a key; headless, or with a script, a script
// that is used up ends the program with status 3 ("script ended").
uint16_t bios_key_read();
// Service 2: the shift flags held now: those of the window system, and the
// modifiers of a script key: those of the key read last, until a poll finds
// the buffer empty; before any key has been read, those of the key waiting.
// So code that reads a key and then asks for the shift flags sees the key's
// own modifiers.
uint8_t bios_shift_flags();
// Keyboard read without echo: waits; returns the character, or 0 and then on
// the next call the scan code for keys without a character (function keys,
// arrows). That second call returns at once and is not a poll.
int console_getch();

// Used by the display and the script player: a key goes into the 16-key
// buffer (dropped when it is full), with the modifiers it was typed with
// (KEY_FLAG_*; they read as held until the key has been read, see above).
void keyboard_input_key(uint16_t key_word, uint8_t flags);
// Shift flags held now by the window system.
void keyboard_input_flags(uint8_t flags);
// Whether a key waits in the buffer (not a poll).
bool keyboard_key_waiting();
// Empties the buffer and forgets every held flag and a pending scan code.
void keyboard_clear();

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
