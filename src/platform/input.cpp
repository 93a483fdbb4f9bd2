// Window input: SDL events become the mouse driver's motion and buttons and
// the BIOS keyboard's key words and shift flags. F11 and Alt+Enter toggle
// full screen and never reach the keyboard; while a script plays, the
// window's keys, motion and buttons are ignored.
#include "platform/input.h"

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace {

struct input_state {
  // A warp makes the window system report a motion to the place warped to;
  // that motion is the driver's own and is not fed back.
  bool warp_pending = false;
  int warp_x = 0, warp_y = 0;

  bool close_requested = false;
  bool close_handled = false;
  display_close_action close_action = nullptr;
};

input_state input;

// The PC keyboard's scan codes by the key's place on the keyboard. The keypad
// gives the codes of the keys it doubles (keypad 8 is Up whatever NumLock says).
struct scan_code_entry {
  SDL_Scancode sdl;
  uint8_t pc;
};

const scan_code_entry scan_codes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_DELETE, 83},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
};

bool script_owns_input() { return script_active(); }

uint8_t flags_of(uint16_t mod) {
  uint8_t flags = 0;
  if (mod & KMOD_RSHIFT) flags |= KEY_FLAG_RIGHT_SHIFT;
  if (mod & KMOD_LSHIFT) flags |= KEY_FLAG_LEFT_SHIFT;
  if (mod & KMOD_CTRL) flags |= KEY_FLAG_CTRL;
  if (mod & KMOD_ALT) flags |= KEY_FLAG_ALT;
  return flags;
}

// The key's unshifted character: Latin-1 from the layout's key code, the
// control characters of Enter, Esc, Backspace and Tab, the keypad's digits
// while NumLock is on; 0 for keys without a character.
uint8_t base_character(const SDL_Keysym& key) {
  const SDL_Scancode code = key.scancode;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0)
    return (key.mod & KMOD_NUM)
               ? static_cast<uint8_t>(code == SDL_SCANCODE_KP_0 ? '0' : '1' + code - SDL_SCANCODE_KP_1)
               : 0;
  switch (code) {
    case SDL_SCANCODE_KP_PERIOD:
      return (key.mod & KMOD_NUM) ? '.' : 0;
    case SDL_SCANCODE_KP_DIVIDE:
      return '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return '*';
    case SDL_SCANCODE_KP_MINUS:
      return '-';
    case SDL_SCANCODE_KP_PLUS:
      return '+';
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return '\r';
    case SDL_SCANCODE_ESCAPE:
      return 0x1B;
    case SDL_SCANCODE_BACKSPACE:
      return 0x08;
    case SDL_SCANCODE_TAB:
      return '\t';
    default:
      break;
  }
  const SDL_Keycode sym = key.sym;
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<uint8_t>(sym);
  return 0;
}

bool handle_key(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  const uint8_t flags = flags_of(key.mod);
  if (event.type == SDL_KEYDOWN) {
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
      if (!event.repeat) display_toggle_fullscreen();
      return true;
    }
  }
  if (script_owns_input()) return false;
  keyboard_input_flags(flags);
  if (event.type != SDL_KEYDOWN) return true;
  const uint8_t scan = input_pc_scan_code(key.scancode);
  if (scan == 0) return true;
  uint8_t base = base_character(key);
  uint8_t typed = flags;
  // Caps Lock turns letters to capitals, or back with Shift.
  const bool letter = (base >= 'a' && base <= 'z') || (base >= 0xE0 && base <= 0xFE && base != 0xF7);
  if ((key.mod & KMOD_CAPS) && letter) {
    if (typed & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT))
      typed &= ~(KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
    else
      typed |= KEY_FLAG_LEFT_SHIFT;
  }
  const uint16_t word = keyboard_key_word(scan, base, typed);
  keyboard_input_key(word, 0);
  return true;
}

// Handles one event; true when it was input or changed the window.
bool handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      input.close_requested = true;
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          input.close_requested = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!script_owns_input()) keyboard_input_flags(0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          display_window_resized();
          break;
        default:
          break;
      }
      display_window_changed();
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return handle_key(event.key);
    case SDL_MOUSEMOTION: {
      if (input.warp_pending && event.motion.x == input.warp_x && event.motion.y == input.warp_y) {
        input.warp_pending = false;
        return false;
      }
      if (script_owns_input()) return false;
      int16_t x, y;
      display_window_to_framebuffer(event.motion.x, event.motion.y, &x, &y);
      mouse_input_move(x, y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (script_owns_input()) return false;
      const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                         : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                   : -1;
      if (button < 0) return false;
      // A button reports where the system pointer was when it went; until the
      // motion of a warp has come, that is the place before the warp, and the
      // driver stays where the program put it.
      if (!input.warp_pending) {
        int16_t x, y;
        display_window_to_framebuffer(event.button.x, event.button.y, &x, &y);
        mouse_input_move(x, y);
      }
      mouse_input_button_event(button, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

uint8_t input_pc_scan_code(SDL_Scancode code) {
  for (const scan_code_entry& entry : scan_codes)
    if (entry.sdl == code) return entry.pc;
  return 0;
}

bool input_read_events() {
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news |= handle_event(event);
  return news;
}

bool input_wait_events(int milliseconds) {
  SDL_Event event;
  if (!SDL_WaitEventTimeout(&event, milliseconds)) return false;
  const bool news = handle_event(event);
  return input_read_events() || news;
}

void input_handle_close() {
  if (!input.close_requested || input.close_handled) return;
  input.close_handled = true;
  if (input.close_action) input.close_action();
  program_exit(0);
}

void input_warp_pointer(SDL_Window* window, int x, int y) {
  input.warp_x = x;
  input.warp_y = y;
  input.warp_pending = true;
  SDL_WarpMouseInWindow(window, x, y);
}

void display_set_close_action(display_close_action action) { input.close_action = action; }

bool display_close_requested() { return input.close_requested; }
