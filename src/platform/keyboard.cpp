// The BIOS keyboard: a 16-key buffer fed by the window or the script, the
// shift flags, and the console read without echo.
#include "platform/keyboard.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace {

struct key_entry {
  uint16_t word;
  uint8_t flags;
};

constexpr int buffer_size = 16;

struct keyboard_state {
  key_entry keys[buffer_size] = {};
  int head = 0;
  int count = 0;
  uint8_t window_flags = 0;
  // The modifiers of the key read last, kept until a poll finds the buffer empty.
  bool have_read = false;
  uint8_t read_flags = 0;
  int pending_scan = -1;  // the second byte of a console read, or -1
};

keyboard_state keyboard;

// Blocks until a key is in the buffer (or the program ends).
void wait_for_key() {
  while (keyboard.count == 0) {
    if (script_active()) {
      script_until_key();
    } else if (!display_wait_input()) {
      std::fprintf(stderr, "quorvel: keyboard input was asked for, but there is no window to read it from\n");
      program_exit(3);
    }
  }
}

uint16_t take_key() {
  const key_entry entry = keyboard.keys[keyboard.head];
  keyboard.head = (keyboard.head + 1) % buffer_size;
  keyboard.count--;
  keyboard.have_read = true;
  keyboard.read_flags = entry.flags;
  return entry.word;
}

// US layout: the unshifted and shifted characters of the keys that have them.
struct layout_key {
  uint8_t scan;
  char plain;
  char shifted;
};

const layout_key layout[] = {
    {2, '1', '!'},   {3, '2', '@'},  {4, '3', '#'},  {5, '4', '$'},  {6, '5', '%'},   {7, '6', '^'},
    {8, '7', '&'},   {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'}, {12, '-', '_'},  {13, '=', '+'},
    {16, 'q', 'Q'},  {17, 'w', 'W'}, {18, 'e', 'E'}, {19, 'r', 'R'}, {20, 't', 'T'},  {21, 'y', 'Y'},
    {22, 'u', 'U'},  {23, 'i', 'I'}, {24, 'o', 'O'}, {25, 'p', 'P'}, {26, '[', '{'},  {27, ']', '}'},
    {30, 'a', 'A'},  {31, 's', 'S'}, {32, 'd', 'D'}, {33, 'f', 'F'}, {34, 'g', 'G'},  {35, 'h', 'H'},
    {36, 'j', 'J'},  {37, 'k', 'K'}, {38, 'l', 'L'}, {39, ';', ':'}, {40, '\'', '"'}, {41, '`', '~'},
    {43, '\\', '|'}, {44, 'z', 'Z'}, {45, 'x', 'X'}, {46, 'c', 'C'}, {47, 'v', 'V'},  {48, 'b', 'B'},
    {49, 'n', 'N'},  {50, 'm', 'M'}, {51, ',', '<'}, {52, '.', '>'}, {53, '/', '?'},  {57, ' ', ' '},
};

struct named_key {
  const char* name;
  uint8_t scan;
  uint8_t base;
};

const named_key named_keys[] = {
    {"enter", KEY_SCAN_ENTER, '\r'}, {"esc", KEY_SCAN_ESC, 0x1B},    {"up", KEY_SCAN_UP, 0},
    {"down", KEY_SCAN_DOWN, 0},      {"left", KEY_SCAN_LEFT, 0},     {"right", KEY_SCAN_RIGHT, 0},
    {"pgup", KEY_SCAN_PGUP, 0},      {"pgdn", KEY_SCAN_PGDN, 0},     {"home", KEY_SCAN_HOME, 0},
    {"end", KEY_SCAN_END, 0},        {"insert", KEY_SCAN_INSERT, 0}, {"delete", KEY_SCAN_DELETE, 0},
    {"space", KEY_SCAN_SPACE, ' '},  {"tab", KEY_SCAN_TAB, '\t'},    {"backspace", KEY_SCAN_BACKSPACE, 0x08},
};

}  // namespace

int32_t bios_key_peek() {
  input_poll(POLL_KEYBOARD);
  if (keyboard.count == 0) {
    keyboard.have_read = false;
    keyboard.read_flags = 0;
    return -1;
  }
  return keyboard.keys[keyboard.head].word;
}

uint16_t bios_key_read() {
  input_poll(POLL_KEYBOARD);
  wait_for_key();
  return take_key();
}

uint8_t bios_shift_flags() {
  input_poll(POLL_SHIFT_FLAGS);
  // After a read the modifiers of the key read; before one, those of the key waiting.
  if (keyboard.have_read) return keyboard.window_flags | keyboard.read_flags;
  return keyboard.window_flags | (keyboard.count > 0 ? keyboard.keys[keyboard.head].flags : 0);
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

void keyboard_input_key(uint16_t key_word, uint8_t flags) {
  if (keyboard.count >= buffer_size) return;  // a full buffer drops the key, as the BIOS does
  keyboard.keys[(keyboard.head + keyboard.count) % buffer_size] = {key_word, flags};
  keyboard.count++;
}

void keyboard_input_flags(uint8_t flags) { keyboard.window_flags = flags; }

bool keyboard_key_waiting() { return keyboard.count > 0; }

void keyboard_clear() { keyboard = keyboard_state{}; }

uint16_t keyboard_key_word(uint8_t scan, uint8_t base, uint8_t flags) {
  const bool shift = flags & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
  uint8_t character = base;
  if (flags & KEY_FLAG_ALT) {
    character = 0;
  } else if (flags & KEY_FLAG_CTRL) {
    if (base >= 'a' && base <= 'z')
      character = static_cast<uint8_t>(base - 'a' + 1);
    else if (base >= 'A' && base <= 'Z')
      character = static_cast<uint8_t>(base - 'A' + 1);
    else if (base == '\r')
      character = '\n';
    else if (base == 0x08)
      character = 0x7F;
    else if (base != 0x1B)
      character = 0;
  } else if (shift) {
    if (base == '\t') {
      character = 0;  // Shift+Tab: the back-tab key has no character
    } else {
      for (const layout_key& key : layout)
        if (key.plain == static_cast<char>(base)) character = static_cast<uint8_t>(key.shifted);
      // Latin-1 small letters have their capitals 32 below (but not ÷ and ÿ).
      if (base >= 0xE0 && base != 0xF7 && base != 0xFF) character = static_cast<uint8_t>(base - 0x20);
    }
  }
  return static_cast<uint16_t>(scan << 8 | character);
}

bool keyboard_key_by_name(const std::string& name, uint8_t flags, uint16_t* key_word) {
  if (name.size() == 1) {
    const char c = name[0];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const layout_key& key : layout) {
      if (key.plain != lower || !std::isalnum(static_cast<unsigned char>(c))) continue;
      uint16_t word = keyboard_key_word(key.scan, static_cast<uint8_t>(lower), flags);
      // An upper-case letter gives the capital also without Shift.
      if (std::isupper(static_cast<unsigned char>(c)) && (word & 0xFF) == static_cast<uint8_t>(lower))
        word = static_cast<uint16_t>((word & 0xFF00) | static_cast<uint8_t>(c));
      *key_word = word;
      return true;
    }
    return false;
  }
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const named_key& key : named_keys) {
    if (lower == key.name) {
      *key_word = keyboard_key_word(key.scan, key.base, flags);
      return true;
    }
  }
  if (lower.size() >= 2 && lower[0] == 'f') {
    const std::string digits = lower.substr(1);
    if (digits == "1" || digits == "2" || digits == "3" || digits == "4" || digits == "5" || digits == "6" ||
        digits == "7" || digits == "8" || digits == "9" || digits == "10") {
      *key_word = keyboard_key_word(static_cast<uint8_t>(KEY_SCAN_F1 + std::stoi(digits) - 1), 0, flags);
      return true;
    }
  }
  return false;
}
