// Key words of the PC keyboard with the US layout, and keys by their names.
#include "platform/keys.h"

#include <cctype>
#include <cstring>

namespace {

// US layout: the unshifted and shifted characters of the keys that have them.
struct layout_key {
  // The scan code goes into the high byte of a key word. No scan code appears twice in the table,
  // so key_plain_character finds at most one match.
  uint8_t scan;
  char plain;
  char shifted;
};

// Keys such as Enter, Tab and Backspace are left out, so a lookup by their scan codes finds
// nothing here. The letters' plain characters are small ones, which is why keyboard_key_by_name
// lowers a name before it searches.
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

// The base is the character before modifiers are applied, 0 for keys that have none. The names
// must be in lower case, because they are compared with a lowered name.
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

// The PC keyboard's scan codes by the key's place on the keyboard, named as
// the USB keyboard usage (what SDL's scan codes are) and as the web page's
// KeyboardEvent.code. The keypad gives the codes of the keys it doubles
// (keypad 8 is Up whatever NumLock says).
struct key_place {
  // More than one place can share a PC code (Enter and NumpadEnter both give 28), so the table can
  // be searched by usage or by code, but a PC code does not lead back to a single place.
  uint16_t usage;
  const char* code;
  uint8_t pc;
};

const key_place key_places[] = {
    {0x29, "Escape", 1},
    {0x1E, "Digit1", 2},
    {0x1F, "Digit2", 3},
    {0x20, "Digit3", 4},
    {0x21, "Digit4", 5},
    {0x22, "Digit5", 6},
    {0x23, "Digit6", 7},
    {0x24, "Digit7", 8},
    {0x25, "Digit8", 9},
    {0x26, "Digit9", 10},
    {0x27, "Digit0", 11},
    {0x2D, "Minus", 12},
    {0x2E, "Equal", 13},
    {0x2A, "Backspace", 14},
    {0x2B, "Tab", 15},
    {0x14, "KeyQ", 16},
    {0x1A, "KeyW", 17},
    {0x08, "KeyE", 18},
    {0x15, "KeyR", 19},
    {0x17, "KeyT", 20},
    {0x1C, "KeyY", 21},
    {0x18, "KeyU", 22},
    {0x0C, "KeyI", 23},
    {0x12, "KeyO", 24},
    {0x13, "KeyP", 25},
    {0x2F, "BracketLeft", 26},
    {0x30, "BracketRight", 27},
    {0x28, "Enter", 28},
    {0x58, "NumpadEnter", 28},
    {0x04, "KeyA", 30},
    {0x16, "KeyS", 31},
    {0x07, "KeyD", 32},
    {0x09, "KeyF", 33},
    {0x0A, "KeyG", 34},
    {0x0B, "KeyH", 35},
    {0x0D, "KeyJ", 36},
    {0x0E, "KeyK", 37},
    {0x0F, "KeyL", 38},
    {0x33, "Semicolon", 39},
    {0x34, "Quote", 40},
    {0x35, "Backquote", 41},
    {0x31, "Backslash", 43},
    {0x32, "IntlHash", 43},
    {0x1D, "KeyZ", 44},
    {0x1B, "KeyX", 45},
    {0x06, "KeyC", 46},
    {0x19, "KeyV", 47},
    {0x05, "KeyB", 48},
    {0x11, "KeyN", 49},
    {0x10, "KeyM", 50},
    {0x36, "Comma", 51},
    {0x37, "Period", 52},
    {0x38, "Slash", 53},
    {0x54, "NumpadDivide", 53},
    {0x55, "NumpadMultiply", 55},
    {0x2C, "Space", 57},
    {0x3A, "F1", 59},
    {0x3B, "F2", 60},
    {0x3C, "F3", 61},
    {0x3D, "F4", 62},
    {0x3E, "F5", 63},
    {0x3F, "F6", 64},
    {0x40, "F7", 65},
    {0x41, "F8", 66},
    {0x42, "F9", 67},
    {0x43, "F10", 68},
    {0x4A, "Home", 71},
    {0x5F, "Numpad7", 71},
    {0x52, "ArrowUp", 72},
    {0x60, "Numpad8", 72},
    {0x4B, "PageUp", 73},
    {0x61, "Numpad9", 73},
    {0x56, "NumpadSubtract", 74},
    {0x50, "ArrowLeft", 75},
    {0x5C, "Numpad4", 75},
    {0x5D, "Numpad5", 76},
    {0x4F, "ArrowRight", 77},
    {0x5E, "Numpad6", 77},
    {0x57, "NumpadAdd", 78},
    {0x4D, "End", 79},
    {0x59, "Numpad1", 79},
    {0x51, "ArrowDown", 80},
    {0x5A, "Numpad2", 80},
    {0x4E, "PageDown", 81},
    {0x5B, "Numpad3", 81},
    {0x49, "Insert", 82},
    {0x62, "Numpad0", 82},
    {0x4C, "Delete", 83},
    {0x63, "NumpadDecimal", 83},
    {0x64, "IntlBackslash", 86},
    {0x44, "F11", 87},
    {0x45, "F12", 88},
};

}  // namespace

// Builds the key word from the scan code, the unmodified character and the held modifiers. Only
// one modifier shapes the character: Alt goes before Ctrl, and Ctrl before Shift. Without any of
// them the base passes through, so scan 30 with 'a' gives 0x1E61.
uint16_t keyboard_key_word(uint8_t scan, uint8_t base, uint8_t flags) {
  const bool shift = flags & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
  uint8_t character = base;
  if (flags & KEY_FLAG_ALT) {
    // With Alt only the scan code tells the keys apart; console_getch then returns 0 first and the
    // scan code on the next call.
    character = 0;
  } else if (flags & KEY_FLAG_CTRL) {
    // Letters become control codes 1 to 26 whatever their case: Ctrl+C, scan 46, gives 0x2E03. Esc
    // keeps its character, and whatever no branch names, digits for instance, gets 0.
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
      // The search compares with base, not with the character being built, so a character already
      // shifted cannot be shifted again. A base that is not in the table, such as '\r' or a
      // capital, stays as it is.
      for (const layout_key& key : layout)
        if (key.plain == static_cast<char>(base)) character = static_cast<uint8_t>(key.shifted);
      // Latin-1 small letters have their capitals 32 below (but not ÷ and ÿ).
      if (base >= 0xE0 && base != 0xF7 && base != 0xFF) character = static_cast<uint8_t>(base - 0x20);
    }
  }
  return static_cast<uint16_t>(scan << 8 | character);
}

// Turns a key name into its key word, ignoring case except for single letters. On an unknown name
// it returns false and leaves *key_word untouched.
bool keyboard_key_by_name(const std::string& name, uint8_t flags, uint16_t* key_word) {
  if (name.size() == 1) {
    const char c = name[0];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const layout_key& key : layout) {
      // Only letters and digits are accepted as one-character names, so "-" fails although the
      // table has it, and the space bar must be called "space".
      if (key.plain != lower || !std::isalnum(static_cast<unsigned char>(c))) continue;
      // Flags still apply to a one-character name: "1" with Shift gives the word for '!', 0x0221.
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
  // A lone "f" never gets here, since one-character names have already returned above as the
  // letter.
  if (lower.size() >= 2 && lower[0] == 'f') {
    const std::string digits = lower.substr(1);
    // Comparing the digits as text keeps out "f0", "f01" and "f11", and means std::stoi only sees
    // valid numbers. The addition relies on F1 to F10 having consecutive scan codes, as they do in
    // key_places.
    if (digits == "1" || digits == "2" || digits == "3" || digits == "4" || digits == "5" || digits == "6" ||
        digits == "7" || digits == "8" || digits == "9" || digits == "10") {
      *key_word = keyboard_key_word(static_cast<uint8_t>(KEY_SCAN_F1 + std::stoi(digits) - 1), 0, flags);
      return true;
    }
  }
  return false;
}

// Returns 0 for a usage without an entry; no entry has 0 as its PC code. The int parameter is
// compared unnarrowed, so a negative or oversized usage cannot match by accident.
uint8_t key_scan_code_of_usage(int usage) {
  for (const key_place& place : key_places)
    if (place.usage == usage) return place.pc;
  return 0;
}

// The match is exact, including case, and code must be a terminated string, not null.
uint8_t key_scan_code_of_code(const char* code) {
  for (const key_place& place : key_places)
    if (std::strcmp(place.code, code) == 0) return place.pc;
  return 0;
}

uint16_t key_word_typed(uint8_t scan, uint8_t base, uint8_t flags, bool caps_lock) {
  // Caps Lock turns letters to capitals, or back with Shift.
  const bool letter = (base >= 'a' && base <= 'z') || (base >= 0xE0 && base <= 0xFE && base != 0xF7);
  // Caps Lock is expressed by changing the local copy of the Shift flags: scan 30 with 'a' gives
  // 0x1E41 alone and 0x1E61 with Shift held. Digits and punctuation are not affected, and under
  // Ctrl or Alt the change has no effect because those are tested before Shift.
  if (caps_lock && letter) {
    if (flags & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT))
      flags &= ~(KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
    else
      flags |= KEY_FLAG_LEFT_SHIFT;
  }
  return keyboard_key_word(scan, base, flags);
}

// Gives the unshifted US character of a scan code, or 0 for keys outside the layout table, such as
// Enter and the arrows.
uint8_t key_plain_character(uint8_t scan) {
  for (const layout_key& key : layout)
    if (key.scan == scan) return static_cast<uint8_t>(key.plain);
  return 0;
}
