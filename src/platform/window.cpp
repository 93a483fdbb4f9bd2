// The SDL2 window back end: the framebuffer painted into the window's own
// surface, the window system's events posted to the input queue.
//
// The picture is painted by a nearest-pixel scaler of ours, at the rectangle
// display_fit gives, so that what the window shows follows from the frame
// alone, whatever the renderer or the window system would do with a
// viewport. Only framebuffer rows that changed (and the rows of the cursor,
// old and new) are converted, scaled and put. Keys become BIOS key words by
// the scan-code table of keys.cpp; F11 and Alt+Enter ask the display for full
// screen and never reach the keyboard.
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/events.h"
#include "platform/keys.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

// SDL's scan codes are the USB keyboard usages that the key table names.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_F11 == 0x44 &&
              SDL_SCANCODE_KP_8 == 0x60 && SDL_SCANCODE_NONUSBACKSLASH == 0x64);

namespace {

// The default scale is the largest whose window fits this share of the usable area.
constexpr double default_share = 0.9;

struct window_state {
  bool sdl_video = false;
  SDL_Window* window = nullptr;
  int fb_width = 0, fb_height = 0;  // the mode the window was opened or sized for
  int scale = 0;                    // --scale, 0: fit the screen
  int reported_scale = 0;           // the reduced --scale said on standard error last

  // Full screen, and the window to go back to.
  bool fullscreen = false;
  bool fullscreen_by_hand = false;  // no window manager: the window itself covers the display
  int windowed_x = 0, windowed_y = 0, windowed_width = 0, windowed_height = 0, windowed_fb_width = 0;

  // The picture at framebuffer resolution (0xAARRGGBB), the cursor drawn in,
  // and what it was made from.
  std::vector<uint32_t> argb;
  std::vector<uint8_t> shown_pixels;
  std::vector<uint8_t> shown_palette;
  int shown_width = 0, shown_height = 0;
  uint64_t shown_generation = UINT64_MAX;
  bool shown_cursor = false;
  int16_t shown_x = -1, shown_y = -1;

  // The window surface painted last and where the picture lies on it.
  int surface_width = 0, surface_height = 0;
  bool repaint = true;    // paint the whole surface again (new surface, size or mode)
  bool put_again = true;  // put the surface on the screen again (exposed)
  std::vector<uint32_t> scaled_row;
  std::vector<int> column_of;  // the framebuffer column of each output column of the picture
  int columns_for = 0;         // the framebuffer width column_of was made for
  SDL_Surface* surface = nullptr;

  // A warp makes the window system report a motion to the place warped to;
  // that motion is the driver's own and is not fed back.
  bool warp_pending = false;
  int warp_x = 0, warp_y = 0;
};

window_state screen;

void destroy_window() {
  if (screen.window) SDL_DestroyWindow(screen.window);
  screen.window = nullptr;
  screen.fullscreen = false;
  screen.fullscreen_by_hand = false;
  screen.surface = nullptr;
  screen.surface_width = screen.surface_height = 0;
  screen.repaint = true;
}

// Fails with the reason; false for the caller to return.
bool fail_window(const char* what, std::string* error) {
  *error = std::string("cannot open a window: ") + what + "; use --headless to run without a display";
  destroy_window();
  return false;
}
// The size in pixels of what the picture is painted on.
void output_size(int* width, int* height) {
  SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
  if (surface) {
    *width = surface->w;
    *height = surface->h;
  } else {
    SDL_GetWindowSizeInPixels(screen.window, width, height);
  }
}

// Output pixels per window coordinate (above 1 on a high-DPI screen).
double pixel_density() {
  if (!screen.window) return 1.0;
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(screen.window, &ww, &wh);
  SDL_GetWindowSizeInPixels(screen.window, &pw, &ph);
  return ww > 0 && pw > 0 ? static_cast<double>(pw) / ww : 1.0;
}

int display_index() { return screen.window ? std::max(SDL_GetWindowDisplayIndex(screen.window), 0) : 0; }

// The part of the display that windows may take (without panels and docks).
SDL_Rect usable_area() {
  SDL_Rect bounds{0, 0, 1024, 768};
  const int index = display_index();
  if (SDL_GetDisplayUsableBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    SDL_GetDisplayBounds(index, &bounds);
  return bounds;
}

// The largest whole-number scale whose 4:3 picture fits width x height pixels; 0 when none does.
int fitting_scale(int fb_width, double width, double height) {
  int scale = 0;
  while (fb_width * (scale + 1) <= width && fb_width * (scale + 1) * 3 / 4 <= height) scale++;
  return scale;
}

// The window's size (window coordinates) and place for a mode fb_width pixels
// wide: --scale, or the largest scale that fits nine tenths of the usable
// area; never larger than the usable area (a --scale that does not fit gives
// the largest that does, and standard error says so).
SDL_Rect windowed_geometry(int fb_width) {
  const SDL_Rect area = usable_area();
  const double density = pixel_density();
  const double width = area.w * density, height = area.h * density;  // in pixels
  const int largest = fitting_scale(fb_width, width, height);
  int scale = screen.scale;
  if (scale <= 0) {
    scale = std::max(fitting_scale(fb_width, default_share * width, default_share * height),
                     std::min(largest, 1));
  } else if (scale > largest) {
    if (largest >= 1 && screen.reported_scale != largest) {
      std::fprintf(stderr, "quorvel: --scale %d does not fit the screen (%dx%d usable); using --scale %d\n",
                   scale, area.w, area.h, largest);
      std::fflush(stderr);
      screen.reported_scale = largest;
    }
    scale = largest;
  }
  SDL_Rect r{};
  if (scale >= 1) {
    r.w = static_cast<int>(fb_width * scale / density);
    r.h = static_cast<int>(fb_width * scale * 3 / 4 / density);
  } else {  // not even scale 1 fits: the largest 4:3 window that does
    r.w = std::min(area.w, area.h * 4 / 3);
    r.h = r.w * 3 / 4;
  }
  r.x = area.x + (area.w - r.w) / 2;
  r.y = area.y + (area.h - r.h) / 2;
  return r;
}

void size_window(int fb_width) {
  if (screen.fullscreen) return;
  const SDL_Rect r = windowed_geometry(fb_width);
  SDL_SetWindowSize(screen.window, r.w, r.h);
  SDL_SetWindowPosition(screen.window, r.x, r.y);
  screen.repaint = true;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X library's own handler ends the program on any protocol error. A
// request naming a window that is already gone (SDL's wake-up message to a
// window closed a moment before, at shutdown) is harmless: it is ignored, and
// every other error still goes to the handler that was there before.
//
// It is set before SDL opens its connections: SDL puts its own handler in
// front (it restores the desktop's video mode, then passes the error on) and
// at shutdown puts back the one it found before closing its connections. On a
// busy server the wake-up's error is read only then, so the handler SDL finds
// and puts back must be this one.
XErrorHandler previous_x_error_handler = nullptr;

int ignore_gone_window(Display* x, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previous_x_error_handler ? previous_x_error_handler(x, error) : 0;
}
#endif

// Whether a window manager runs: one that follows the full-screen request of
// the window system's protocol. Without one (a bare X server) the window
// covers the display itself. Other window systems always have one.
bool window_manager_running() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(screen.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* x = info.info.x11.display;
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  const bool found = status == Success && data != nullptr && count == 1;
  if (data) XFree(data);
  return found;
#else
  return true;
#endif
}

void enter_fullscreen() {
  SDL_GetWindowPosition(screen.window, &screen.windowed_x, &screen.windowed_y);
  SDL_GetWindowSize(screen.window, &screen.windowed_width, &screen.windowed_height);
  screen.windowed_fb_width = screen.fb_width;
  screen.fullscreen = true;
  screen.fullscreen_by_hand = !window_manager_running();
  if (screen.fullscreen_by_hand) {
    SDL_Rect bounds{0, 0, 1024, 768};
    SDL_GetDisplayBounds(display_index(), &bounds);
    SDL_SetWindowPosition(screen.window, bounds.x, bounds.y);
    SDL_SetWindowSize(screen.window, bounds.w, bounds.h);
    SDL_RaiseWindow(screen.window);
  } else {
    SDL_SetWindowFullscreen(screen.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  screen.repaint = true;
}

void leave_fullscreen() {
  if (!screen.fullscreen_by_hand) SDL_SetWindowFullscreen(screen.window, 0);
  screen.fullscreen = false;
  screen.fullscreen_by_hand = false;
  if (screen.windowed_fb_width == screen.fb_width && screen.windowed_width > 0) {
    SDL_SetWindowSize(screen.window, screen.windowed_width, screen.windowed_height);
    SDL_SetWindowPosition(screen.window, screen.windowed_x, screen.windowed_y);
  } else {
    size_window(screen.fb_width);  // the mode changed meanwhile
  }
  screen.repaint = true;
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

bool open_window(int fb_width, bool fullscreen, std::string* error) {
  if (!screen.sdl_video) {
    // Ctrl+C and termination signals keep their usual effect on the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!previous_x_error_handler) previous_x_error_handler = XSetErrorHandler(ignore_gone_window);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail_window(SDL_GetError(), error);
    screen.sdl_video = true;
    // Without a display SDL falls back to drivers that show nothing and give
    // no input; a planner waiting there would wait for ever. They are taken
    // only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (asked == nullptr || asked[0] == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
      return fail_window("no display found (DISPLAY and WAYLAND_DISPLAY are not set or reach no server)",
                         error);
  }
  // The window system's own framebuffer (shared memory on X11) rather than a
  // texture of a renderer: the picture is painted by us, and putting changed
  // rows costs no GPU work (or, without a GPU, no software rasteriser).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The window is made at its final size, so that its first picture is
  // painted on a surface of that size.
  const SDL_Rect r = windowed_geometry(fb_width);
  screen.window = SDL_CreateWindow("Quorvel", r.x, r.y, r.w, r.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!screen.window) return fail_window(SDL_GetError(), error);
  pin_loaded_libraries();
  if (pixel_density() != 1.0) size_window(fb_width);  // a high-DPI screen: sized in its own pixels
  SDL_ShowWindow(screen.window);
  SDL_ShowCursor(SDL_DISABLE);  // the driver's own arrow stands for the pointer
  if (!SDL_GetWindowSurface(screen.window)) return fail_window(SDL_GetError(), error);
  screen.fb_width = fb_width;
  if (fullscreen) enter_fullscreen();
  screen.repaint = true;
  return true;
}

void draw_cursor(int16_t x, int16_t y, int width, int height) {
  for (int row = 0; row < display_cursor_rows; row++) {
    for (int column = 0; display_cursor_shape[row][column]; column++) {
      const char c = display_cursor_shape[row][column];
      const int px = x + column, py = y + row;
      if (c == ' ' || px < 0 || py < 0 || px >= width || py >= height) continue;
      screen.argb[static_cast<size_t>(py) * width + px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

void widen(int* first, int* last, int from, int to) {
  *first = std::min(*first, from);
  *last = std::max(*last, to);
}

// Framebuffer rows [first, last] into screen.argb, the cursor drawn over them.
void convert_rows(const display_frame& frame, int first, int last) {
  const int width = frame.width;
  uint32_t colour[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* rgb = frame.palette + 3 * (i < frame.colours ? i : 0);
    colour[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  const size_t begin = static_cast<size_t>(first) * width, end = static_cast<size_t>(last + 1) * width;
  for (size_t i = begin; i < end; i++) screen.argb[i] = colour[frame.pixels[i]];
  std::memcpy(screen.shown_pixels.data() + begin, frame.pixels + begin, end - begin);
  if (frame.cursor) draw_cursor(frame.cursor_x, frame.cursor_y, width, frame.height);
}

// Paints output rows [first_out, last_out] of the surface from screen.argb:
// output pixel (ox, oy) of the picture rectangle shows framebuffer pixel
// ((ox - x) * width / w, (oy - y) * height / h).
void paint_rows(SDL_Surface* surface, const display_geometry& fit, int width, int height, int first_out,
                int last_out) {
  const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0x00FF0000u &&
                      surface->format->Gmask == 0x0000FF00u && surface->format->Bmask == 0x000000FFu;
  screen.scaled_row.resize(static_cast<size_t>(fit.width));
  if (screen.column_of.size() != screen.scaled_row.size() || screen.columns_for != width) {
    screen.column_of.resize(screen.scaled_row.size());
    for (int ox = 0; ox < fit.width; ox++) screen.column_of[ox] = ox * width / fit.width;
    screen.columns_for = width;
  }
  int previous = -1;
  for (int oy = first_out; oy <= last_out; oy++) {
    const int row = (oy - fit.y) * height / fit.height;
    if (row != previous) {
      const uint32_t* source = screen.argb.data() + static_cast<size_t>(row) * width;
      for (int ox = 0; ox < fit.width; ox++) screen.scaled_row[ox] = source[screen.column_of[ox]];
      previous = row;
    }
    uint8_t* target = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(oy) * surface->pitch +
                      static_cast<size_t>(fit.x) * surface->format->BytesPerPixel;
    if (direct) {
      std::memcpy(target, screen.scaled_row.data(), screen.scaled_row.size() * 4);
    } else {
      SDL_ConvertPixels(fit.width, 1, SDL_PIXELFORMAT_ARGB8888, screen.scaled_row.data(), fit.width * 4,
                        surface->format->format, target, surface->pitch);
    }
  }
}
// Whether the pointer drawn last differs from the frame's.
bool pointer_moved(const display_frame& frame) {
  return frame.cursor != screen.shown_cursor ||
         (frame.cursor && (frame.cursor_x != screen.shown_x || frame.cursor_y != screen.shown_y));
}

// Brings the window up to date with the frame and its cursor. Returns
// whether anything was put on the screen.
bool show(const display_frame& frame) {
  if (!screen.window) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
  if (!surface) return false;
  const int width = frame.width, height = frame.height;
  const bool cursor = frame.cursor;
  const int16_t mx = frame.cursor_x, my = frame.cursor_y;
  const uint64_t generation = frame.generation;
  const size_t size = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  const int colours = frame.colours;
  const bool palette_changed =
      screen.shown_palette.size() != static_cast<size_t>(3 * colours) ||
      std::memcmp(screen.shown_palette.data(), frame.palette, screen.shown_palette.size()) != 0;
  bool whole = screen.repaint || surface != screen.surface || surface->w != screen.surface_width ||
               surface->h != screen.surface_height || width != screen.shown_width ||
               height != screen.shown_height || palette_changed;

  int first = height, last = -1;  // framebuffer rows to convert
  if (size > 0) {
    if (whole) {
      screen.argb.assign(size, 0);
      screen.shown_pixels.assign(size, 0);
      first = 0;
      last = height - 1;
    } else {
      if (generation != screen.shown_generation) {
        for (int row = 0; row < height; row++) {
          const size_t at = static_cast<size_t>(row) * width;
          if (std::memcmp(frame.pixels + at, screen.shown_pixels.data() + at, width) != 0)
            widen(&first, &last, row, row);
        }
      }
      if (pointer_moved(frame)) {
        if (screen.shown_cursor)
          widen(&first, &last, screen.shown_y, screen.shown_y + display_cursor_rows - 1);
        if (cursor) widen(&first, &last, my, my + display_cursor_rows - 1);
      }
      first = std::max(first, 0);
      last = std::min(last, height - 1);
    }
    if (first <= last) convert_rows(frame, first, last);
  } else {
    screen.argb.clear();
    screen.shown_pixels.clear();
  }
  screen.shown_generation = generation;
  screen.shown_cursor = cursor;
  screen.shown_x = mx;
  screen.shown_y = my;
  screen.shown_width = width;
  screen.shown_height = height;
  screen.shown_palette.assign(frame.palette, frame.palette + 3 * colours);
  screen.surface = surface;
  screen.surface_width = surface->w;
  screen.surface_height = surface->h;
  screen.repaint = false;
  const display_geometry fit = display_fit(surface->w, surface->h, width, height);
  SDL_Rect changed{0, 0, 0, 0};
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (fit.width > 0 && fit.height > 0 && size > 0)
      paint_rows(surface, fit, width, height, fit.y, fit.y + fit.height - 1);
    changed = {0, 0, surface->w, surface->h};
  } else if (first <= last && fit.width > 0 && fit.height > 0) {
    // The output rows whose framebuffer row lies in [first, last].
    const int first_out = fit.y + (first * fit.height + height - 1) / height;
    const int last_out = fit.y + ((last + 1) * fit.height + height - 1) / height - 1;
    paint_rows(surface, fit, width, height, first_out, last_out);
    changed = {fit.x, first_out, fit.width, last_out - first_out + 1};
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  if (screen.put_again) {
    changed = {0, 0, surface->w, surface->h};
    screen.put_again = false;
  }
  if (changed.w <= 0 || changed.h <= 0) return false;
  SDL_UpdateWindowSurfaceRects(screen.window, &changed, 1);
  return true;
}

// A window position (window coordinates) as a framebuffer pixel, clamped to the picture.
void window_to_framebuffer(int window_x, int window_y, int16_t* x, int16_t* y) {
  const int width = screen.fb_width, height = screen.fb_height;
  if (width <= 0 || height <= 0 || !screen.window) {
    *x = static_cast<int16_t>(window_x);
    *y = static_cast<int16_t>(window_y);
    return;
  }
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(screen.window, &ww, &wh);
  output_size(&ow, &oh);
  const display_geometry fit = display_fit(ow, oh, width, height);
  const double px = ww > 0 ? (window_x + 0.5) * ow / ww : window_x;
  const double py = wh > 0 ? (window_y + 0.5) * oh / wh : window_y;
  const int fx = fit.width > 0 ? static_cast<int>(std::floor((px - fit.x) * width / fit.width)) : 0;
  const int fy = fit.height > 0 ? static_cast<int>(std::floor((py - fit.y) * height / fit.height)) : 0;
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

int handle_key(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if (event.type == SDL_KEYDOWN) {
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
      if (!event.repeat) events_post_fullscreen_toggle();
      return BACKEND_INPUT;
    }
  }
  if (events_script_input()) return 0;
  const uint8_t flags = flags_of(key.mod);
  events_window_shift_flags(flags);
  if (event.type != SDL_KEYDOWN) return BACKEND_INPUT;
  const uint8_t scan = key_scan_code_of_usage(key.scancode);
  if (scan == 0) return BACKEND_INPUT;
  events_window_key(key_word_typed(scan, base_character(key), flags, key.mod & KMOD_CAPS), 0);
  return BACKEND_INPUT;
}

// Handles one event; what it was (BACKEND_*), 0 for nothing that matters.
int handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      events_post_close();
      return BACKEND_INPUT;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          events_post_close();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          events_window_shift_flags(0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          screen.repaint = true;
          break;
        default:
          break;
      }
      // Exposed, moved, shown or focused: the whole picture is put again.
      screen.put_again = true;
      return BACKEND_INPUT | BACKEND_REPAINT;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return handle_key(event.key);
    case SDL_MOUSEMOTION: {
      if (screen.warp_pending && event.motion.x == screen.warp_x && event.motion.y == screen.warp_y) {
        screen.warp_pending = false;
        return 0;
      }
      if (events_script_input()) return 0;
      int16_t x, y;
      window_to_framebuffer(event.motion.x, event.motion.y, &x, &y);
      events_window_move(x, y);
      return BACKEND_INPUT;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (events_script_input()) return 0;
      const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                         : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                   : -1;
      if (button < 0) return 0;
      // A button reports where the system pointer was when it went; until the
      // motion of a warp has come, that is the place before the warp, and the
      // driver stays where the program put it.
      if (!screen.warp_pending) {
        int16_t x, y;
        window_to_framebuffer(event.button.x, event.button.y, &x, &y);
        events_window_move(x, y);
      }
      events_window_button(static_cast<uint8_t>(button), event.type == SDL_MOUSEBUTTONDOWN);
      return BACKEND_INPUT;
    }
    default:
      return 0;
  }
}

// The back end's calls (backend.h).

bool open(int width, int height, bool fullscreen, int scale, std::string* error) {
  screen.scale = scale;
  if (!screen.window) {
    screen.reported_scale = 0;
    if (!open_window(width, fullscreen, error)) return false;
  } else if (width != screen.fb_width || height != screen.fb_height) {
    size_window(width);
  }
  screen.fb_width = width;
  screen.fb_height = height;
  screen.repaint = true;
  return true;
}

int poll() {
  int report = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) report |= handle_event(event);
  return report;
}

int wait(int milliseconds) {
  SDL_Event event;
  if (!SDL_WaitEventTimeout(&event, milliseconds)) return 0;
  const int report = handle_event(event);
  return poll() | report;
}

void warp(int16_t x, int16_t y, int width, int height) {
  if (!screen.window) return;
  // Never take the pointer from another window.
  if (!(SDL_GetWindowFlags(screen.window) & SDL_WINDOW_INPUT_FOCUS) && SDL_GetMouseFocus() != screen.window)
    return;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(screen.window, &ww, &wh);
  output_size(&ow, &oh);
  if (ow <= 0 || oh <= 0) return;
  const display_geometry fit = display_fit(ow, oh, width, height);
  // The middle of the framebuffer pixel, in window coordinates.
  const double px = fit.x + (x + 0.5) * fit.width / width, py = fit.y + (y + 0.5) * fit.height / height;
  screen.warp_x = static_cast<int>(px * ww / ow);
  screen.warp_y = static_cast<int>(py * wh / oh);
  screen.warp_pending = true;
  SDL_WarpMouseInWindow(screen.window, screen.warp_x, screen.warp_y);
}

void fullscreen(bool on) {
  if (!screen.window || on == screen.fullscreen) return;
  if (on)
    enter_fullscreen();
  else
    leave_fullscreen();
}

void close(bool last) {
  destroy_window();
  screen.fb_width = screen.fb_height = 0;
  if (last && screen.sdl_video) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    screen.sdl_video = false;
  }
}

const display_backend backend = {true, open, show, poll, wait, warp, fullscreen, close};

}  // namespace

// The sanitizer build checks our leaks, not those that the window system's
// libraries keep until the process ends.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

const display_backend& window_backend() { return backend; }

bool display_get_geometry(display_geometry* geometry) {
  if (!screen.window || screen.fb_width <= 0) return false;
  int ow = 0, oh = 0;
  output_size(&ow, &oh);
  *geometry = display_fit(ow, oh, screen.fb_width, screen.fb_height);
  return true;
}

const std::vector<uint32_t>& display_presented_picture() { return screen.argb; }
