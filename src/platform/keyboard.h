// The BIOS keyboard and the console read.
#pragma once
#include <cstdint>

#include "platform/keys.h"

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

// Used by tests: a key goes into the 16-key
// buffer (dropped when it is full), with the modifiers it was typed with
// (KEY_FLAG_*; they read as held until the key has been read, see above).
void keyboard_input_key(uint16_t key_word, uint8_t flags);
// Shift flags held now, as the window system would hold them.
void keyboard_input_flags(uint8_t flags);
// Whether a key waits in the buffer (not a poll).
bool keyboard_key_waiting();
// Empties the buffer and forgets every held flag and a pending scan code.
void keyboard_clear();
