// The display: presents the framebuffer in an SDL2 window (or keeps it
// headless), turns window events into mouse and keyboard input, and keeps
// polling loops from burning a core.
#include "platform/display.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr auto present_interval = std::chrono::milliseconds(16);
// Polls closer together than this, with nothing new, are a waiting loop.
constexpr auto quick_gap = std::chrono::microseconds(20);
constexpr int quick_polls_before_sleep = 16;
// The window system's queue is read at most this often; a poll in between
// answers from what was read last (a delay no one can notice).
constexpr auto event_interval = std::chrono::microseconds(200);

// The driver's arrow cursor: 'X' outline (black), '*' fill (white), hot spot top left.
const char* const cursor_shape[] = {
    "X           ", "XX          ", "X*X         ", "X**X        ", "X***X       ", "X****X      ",
    "X*****X     ", "X******X    ", "X*******X   ", "X********X  ", "X*****XXXXX ", "X**X**X     ",
    "X*X X**X    ", "XX  X**X    ", "X    X**X   ", "     X**X   ", "      XX    ",
};

struct display_state {
  display_options options;
  std::string error;
  bool sdl_video = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0, texture_height = 0;
  int fb_width = 0, fb_height = 0;  // the mode the window was opened or sized for
  bool fullscreen = false;
  std::vector<uint32_t> argb;

  // What was presented last.
  uint64_t presented_generation = UINT64_MAX;
  bool presented_cursor = false;
  int16_t presented_x = -1, presented_y = -1;
  bool dirty = true;
  clock_type::time_point last_present{};

  // Poll pacing.
  clock_type::time_point last_pump_end{};
  clock_type::time_point last_events{};
  uint64_t seen_generation = 0;
  int quick_polls = 0;

  // A warp makes the window system report a motion to the place warped to;
  // that motion is the driver's own and is not fed back.
  bool warp_pending = false;
  int warp_x = 0, warp_y = 0;

  bool close_requested = false;
  bool close_handled = false;
  display_close_action close_action = nullptr;
};

display_state d;

bool script_owns_input() { return script_active(); }

void destroy_window() {
  if (d.texture) SDL_DestroyTexture(d.texture);
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  d.texture = nullptr;
  d.renderer = nullptr;
  d.window = nullptr;
  d.texture_width = d.texture_height = 0;
}

[[noreturn]] void fail_window(const char* what) {
  d.error = std::string("cannot open a window: ") + what + "; use --headless to run without a display";
  destroy_window();
  std::fprintf(stderr, "quorvel: %s\n", d.error.c_str());
  std::fflush(stderr);
  program_exit(1);
}

void output_size(int* width, int* height) {
  if (!d.renderer || SDL_GetRendererOutputSize(d.renderer, width, height) != 0) SDL_GetWindowSize(d.window, width, height);
}

// Output pixels per window coordinate (above 1 on a high-DPI screen).
double pixel_density() {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(d.window, &ww, &wh);
  output_size(&ow, &oh);
  return ww > 0 && ow > 0 ? static_cast<double>(ow) / ww : 1.0;
}

// Sizes the window for a whole-number scale of the mode: --scale, or the
// largest that fits nine tenths of the usable screen.
void size_window(int fb_width) {
  if (d.fullscreen) return;
  const double density = pixel_density();
  int scale = d.options.scale;
  if (scale <= 0) {
    SDL_Rect bounds{0, 0, 1024, 768};
    const int index = SDL_GetWindowDisplayIndex(d.window);
    if (index < 0 || SDL_GetDisplayUsableBounds(index, &bounds) != 0) SDL_GetDisplayBounds(std::max(index, 0), &bounds);
    scale = 1;
    while (fb_width * (scale + 1) / density <= 0.9 * bounds.w &&
           fb_width * (scale + 1) * 3 / 4 / density <= 0.9 * bounds.h)
      scale++;
  }
  const int width = static_cast<int>(std::ceil(fb_width * scale / density));
  const int height = static_cast<int>(std::ceil(fb_width * scale * 3 / 4 / density));
  SDL_SetWindowSize(d.window, width, height);
  SDL_SetWindowPosition(d.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

#if defined(__SANITIZE_ADDRESS__)
// SDL unloads the window system's libraries when it quits; what they keep
// until the process ends would then be reported as leaks of unknown code.
// Marking every library loaded now as never to be unloaded keeps their memory
// reachable for the leak checker.
int pin_library(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
void pin_loaded_libraries() { dl_iterate_phdr(pin_library, nullptr); }
#else
void pin_loaded_libraries() {}
#endif

void open_window(int fb_width) {
  if (!d.sdl_video) {
    // Ctrl+C and termination signals keep their usual effect on the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail_window(SDL_GetError());
    d.sdl_video = true;
    // Without a display SDL falls back to drivers that show nothing and give
    // no input; a planner waiting there would wait for ever. They are taken
    // only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (asked == nullptr || asked[0] == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
      fail_window("no display found (DISPLAY and WAYLAND_DISPLAY are not set or reach no server)");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  d.window = SDL_CreateWindow("Quorvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fb_width, fb_width * 3 / 4,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!d.window) fail_window(SDL_GetError());
  d.renderer = SDL_CreateRenderer(d.window, -1, 0);
  if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (!d.renderer) fail_window(SDL_GetError());
  pin_loaded_libraries();
  d.fullscreen = d.options.fullscreen;
  if (d.fullscreen) SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  size_window(fb_width);
  SDL_ShowWindow(d.window);
  SDL_ShowCursor(SDL_DISABLE);  // the driver's own arrow stands for the pointer
  d.dirty = true;
}

void toggle_fullscreen() {
  d.fullscreen = !d.fullscreen;
  SDL_SetWindowFullscreen(d.window, d.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!d.fullscreen) size_window(d.fb_width);
  d.dirty = true;
}

void draw_cursor(int16_t x, int16_t y, int width, int height) {
  for (int row = 0; row < static_cast<int>(sizeof cursor_shape / sizeof cursor_shape[0]); row++) {
    for (int column = 0; cursor_shape[row][column]; column++) {
      const char c = cursor_shape[row][column];
      const int px = x + column, py = y + row;
      if (c == ' ' || px < 0 || py < 0 || px >= width || py >= height) continue;
      d.argb[static_cast<size_t>(py) * width + px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

void present() {
  const int width = gfx_width(), height = gfx_height();
  int16_t mx = 0, my = 0;
  mouse_get_position_raw(&mx, &my);
  const bool cursor = mouse_installed() && mouse_cursor_visible();
  d.presented_generation = gfx_generation();
  d.presented_cursor = cursor;
  d.presented_x = mx;
  d.presented_y = my;
  d.dirty = false;
  d.last_present = clock_type::now();

  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  SDL_RenderClear(d.renderer);
  if (width > 0 && height > 0) {
    if (!d.texture || d.texture_width != width || d.texture_height != height) {
      if (d.texture) SDL_DestroyTexture(d.texture);
      d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
      d.texture_width = width;
      d.texture_height = height;
    }
    const uint8_t* pixels = gfx_framebuffer();
    const uint8_t* palette = gfx_palette();
    const int colours = gfx_palette_size();
    d.argb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < d.argb.size(); i++) {
      const int index = pixels[i] < colours ? pixels[i] : 0;
      const uint8_t* rgb = palette + 3 * index;
      d.argb[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
    if (cursor) draw_cursor(mx, my, width, height);
    if (d.texture) {
      SDL_UpdateTexture(d.texture, nullptr, d.argb.data(), width * 4);
      int ow = 0, oh = 0;
      output_size(&ow, &oh);
      const display_geometry fit = display_fit(ow, oh, width, height);
      const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
      SDL_RenderCopy(d.renderer, d.texture, nullptr, &target);
    }
  }
  SDL_RenderPresent(d.renderer);
}

// Presents when something changed and the last present is 16 ms old.
bool present_if_due() {
  if (!d.renderer) return false;
  int16_t mx = 0, my = 0;
  mouse_get_position_raw(&mx, &my);
  const bool cursor = mouse_installed() && mouse_cursor_visible();
  const bool changed = d.dirty || d.presented_generation != gfx_generation() || d.presented_cursor != cursor ||
                       (cursor && (d.presented_x != mx || d.presented_y != my));
  if (!changed || clock_type::now() - d.last_present < present_interval) return false;
  present();
  return true;
}

// A window position (window coordinates) as a framebuffer pixel, clamped to the picture.
void window_to_framebuffer(int wx, int wy, int16_t* x, int16_t* y) {
  const int width = gfx_width(), height = gfx_height();
  if (width <= 0 || height <= 0) {
    *x = static_cast<int16_t>(wx);
    *y = static_cast<int16_t>(wy);
    return;
  }
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(d.window, &ww, &wh);
  output_size(&ow, &oh);
  const display_geometry fit = display_fit(ow, oh, width, height);
  const double px = ww > 0 ? (wx + 0.5) * ow / ww : wx, py = wh > 0 ? (wy + 0.5) * oh / wh : wy;
  const int fx = static_cast<int>(std::floor((px - fit.x) * width / fit.width));
  const int fy = static_cast<int>(std::floor((py - fit.y) * height / fit.height));
  *x = static_cast<int16_t>(std::clamp(fx, 0, width - 1));
  *y = static_cast<int16_t>(std::clamp(fy, 0, height - 1));
}

uint8_t flags_of(uint16_t mod) {
  uint8_t flags = 0;
  if (mod & KMOD_RSHIFT) flags |= KEY_FLAG_RIGHT_SHIFT;
  if (mod & KMOD_LSHIFT) flags |= KEY_FLAG_LEFT_SHIFT;
  if (mod & KMOD_CTRL) flags |= KEY_FLAG_CTRL;
  if (mod & KMOD_ALT) flags |= KEY_FLAG_ALT;
  return flags;
}

// The PC scan code of a key by its place on the keyboard; 0 for keys the PC keyboard lacks.
uint8_t pc_scan_code(SDL_Scancode code) {
  static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return letters[code - SDL_SCANCODE_A];
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return static_cast<uint8_t>(2 + code - SDL_SCANCODE_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return static_cast<uint8_t>(59 + code - SDL_SCANCODE_F1);
  switch (code) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return 43;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return 83;
    default: return 0;
  }
}

// The key's unshifted character: Latin-1 from the layout's key code, the
// control characters of Enter, Esc, Backspace and Tab, the keypad's digits
// while NumLock is on; 0 for keys without a character.
uint8_t base_character(const SDL_Keysym& key) {
  const SDL_Scancode code = key.scancode;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0)
    return (key.mod & KMOD_NUM) ? static_cast<uint8_t>(code == SDL_SCANCODE_KP_0 ? '0' : '1' + code - SDL_SCANCODE_KP_1) : 0;
  switch (code) {
    case SDL_SCANCODE_KP_PERIOD: return (key.mod & KMOD_NUM) ? '.' : 0;
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_PLUS: return '+';
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return '\r';
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return '\t';
    default: break;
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
      if (!event.repeat) toggle_fullscreen();
      return true;
    }
  }
  if (script_owns_input()) return false;
  keyboard_input_flags(flags);
  if (event.type != SDL_KEYDOWN) return true;
  const uint8_t scan = pc_scan_code(key.scancode);
  if (scan == 0) return true;
  uint8_t base = base_character(key);
  uint8_t typed = flags;
  // Caps Lock turns letters to capitals, or back with Shift.
  const bool letter = (base >= 'a' && base <= 'z') || (base >= 0xE0 && base <= 0xFE && base != 0xF7);
  if ((key.mod & KMOD_CAPS) && letter) {
    if (typed & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT)) typed &= ~(KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
    else typed |= KEY_FLAG_LEFT_SHIFT;
  }
  const uint16_t word = keyboard_key_word(scan, base, typed);
  keyboard_input_key(word, 0);
  return true;
}

// Handles one event; true when it was input or changed the window.
bool handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: d.close_requested = true; return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: d.close_requested = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: if (!script_owns_input()) keyboard_input_flags(0); break;
        default: break;
      }
      d.dirty = true;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return handle_key(event.key);
    case SDL_MOUSEMOTION: {
      if (d.warp_pending && event.motion.x == d.warp_x && event.motion.y == d.warp_y) {
        d.warp_pending = false;
        return false;
      }
      if (script_owns_input()) return false;
      int16_t x, y;
      window_to_framebuffer(event.motion.x, event.motion.y, &x, &y);
      mouse_input_move(x, y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (script_owns_input()) return false;
      const int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
      if (button < 0) return false;
      int16_t x, y;
      window_to_framebuffer(event.button.x, event.button.y, &x, &y);
      mouse_input_move(x, y);
      mouse_input_button_event(button, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    default: return false;
  }
}

void handle_close() {
  if (!d.close_requested || d.close_handled) return;
  d.close_handled = true;
  if (d.close_action) d.close_action();
  program_exit(0);
}

bool pump_events() {
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news |= handle_event(event);
  return news;
}

}  // namespace

// The sanitizer build checks our leaks, not those that the window system's
// libraries keep until the process ends.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

void display_configure(const display_options& options) { d.options = options; }

bool display_headless() { return d.options.headless; }

bool display_mode_changed(int16_t width, int16_t height, bool text_mode) {
  if (d.options.headless) return true;
  if (text_mode) {
    destroy_window();
    d.fb_width = d.fb_height = 0;
    return true;
  }
  if (!d.window) {
    open_window(width);
  } else if (width != d.fb_width || height != d.fb_height) {
    size_window(width);
  }
  d.fb_width = width;
  d.fb_height = height;
  d.dirty = true;
  return true;
}

const std::string& display_error() { return d.error; }

void display_pump() {
  if (d.options.headless || !d.window) return;
  const auto start = clock_type::now();
  bool news = false;
  if (start - d.last_events >= event_interval) {
    news = pump_events();
    d.last_events = start;
  }
  handle_close();
  if (d.window) news |= present_if_due();
  if (gfx_generation() != d.seen_generation) {
    d.seen_generation = gfx_generation();
    news = true;
  }
  if (!news && start - d.last_pump_end < quick_gap) {
    if (++d.quick_polls >= quick_polls_before_sleep) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      d.quick_polls = 0;
    }
  } else {
    d.quick_polls = 0;
  }
  d.last_pump_end = clock_type::now();
}

bool display_wait_input() {
  if (d.options.headless || !d.window) return false;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(present_interval.count()))) {
    handle_event(event);
    pump_events();
  }
  handle_close();
  if (d.window) present_if_due();
  return d.window != nullptr;
}

void display_warp_pointer(int16_t x, int16_t y) {
  if (d.options.headless || !d.window || script_owns_input()) return;
  const int width = gfx_width(), height = gfx_height();
  if (width <= 0 || height <= 0) return;
  // Never take the pointer from another window.
  if (!(SDL_GetWindowFlags(d.window) & SDL_WINDOW_INPUT_FOCUS) && SDL_GetMouseFocus() != d.window) return;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(d.window, &ww, &wh);
  output_size(&ow, &oh);
  if (ow <= 0 || oh <= 0) return;
  const display_geometry fit = display_fit(ow, oh, width, height);
  // The middle of the framebuffer pixel, in window coordinates.
  const double px = fit.x + (x + 0.5) * fit.width / width, py = fit.y + (y + 0.5) * fit.height / height;
  d.warp_x = static_cast<int>(px * ww / ow);
  d.warp_y = static_cast<int>(py * wh / oh);
  d.warp_pending = true;
  SDL_WarpMouseInWindow(d.window, d.warp_x, d.warp_y);
}

void display_shutdown() {
  destroy_window();
  if (d.sdl_video) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    d.sdl_video = false;
  }
}

void display_set_close_action(display_close_action action) { d.close_action = action; }

bool display_close_requested() { return d.close_requested; }

bool display_window_open() { return d.window != nullptr; }

bool display_get_geometry(display_geometry* geometry) {
  if (!d.window || gfx_width() <= 0) return false;
  int ow = 0, oh = 0;
  output_size(&ow, &oh);
  *geometry = display_fit(ow, oh, gfx_width(), gfx_height());
  return true;
}

const std::vector<uint32_t>& display_presented_picture() { return d.argb; }

void display_present_now() {
  if (d.renderer) present();
}

display_geometry display_fit(int output_width, int output_height, int fb_width, int fb_height) {
  display_geometry g;
  g.output_width = output_width;
  g.output_height = output_height;
  if (fb_width <= 0 || fb_height <= 0 || output_width <= 0 || output_height <= 0) return g;
  const int scale = std::min(output_width / fb_width, 4 * output_height / (3 * fb_width));
  if (scale >= 1) {
    g.width = fb_width * scale;
    g.height = g.width * 3 / 4;
  } else {
    g.width = std::min(output_width, output_height * 4 / 3);
    g.height = g.width * 3 / 4;
  }
  g.x = (output_width - g.width) / 2;
  g.y = (output_height - g.height) / 2;
  return g;
}
