// The display: the framebuffer in an SDL2 window (or headless in memory).
//
// The picture is painted into the window's own surface by a nearest-pixel
// scaler of ours, at the rectangle display_fit gives, so that what the window
// shows follows from the framebuffer alone, whatever the renderer or the
// window system would do with a viewport. Only framebuffer rows that changed
// (and the rows of the cursor, old and new) are converted, scaled and put.
// Window events, keys and the mouse are input.cpp's.
#include "platform/display.h"

#include <SDL.h>
#include <SDL_syswm.h>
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
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

using clock_type = std::chrono::steady_clock;

constexpr auto present_interval = std::chrono::milliseconds(16);
// Polls closer together than this, with nothing new, are a waiting loop.
constexpr auto quick_gap = std::chrono::microseconds(20);
constexpr int quick_polls_before_wait = 16;
// The window system's queue is read at most this often; a poll in between
// answers from what was read last (a delay no one can notice).
constexpr auto event_interval = std::chrono::microseconds(200);
// A waiting loop with nothing due blocks in the window system's queue this
// long at most; any event ends the wait at once.
constexpr int idle_wait_ms = 100;
// The default scale is the largest whose window fits this share of the usable area.
constexpr double default_share = 0.9;

// The driver's arrow cursor: 'X' outline (black), '*' fill (white), hot spot top left.
const char* const cursor_shape[] = {
    "X           ", "XX          ", "X*X         ", "X**X        ", "X***X       ", "X****X      ",
    "X*****X     ", "X******X    ", "X*******X   ", "X********X  ", "X*****XXXXX ", "X**X**X     ",
    "X*X X**X    ", "XX  X**X    ", "X    X**X   ", "     X**X   ", "      XX    ",
};
constexpr int cursor_rows = static_cast<int>(sizeof cursor_shape / sizeof cursor_shape[0]);

struct display_state {
  display_options options;
  std::string error;
  bool sdl_video = false;
  SDL_Window* window = nullptr;
  int fb_width = 0, fb_height = 0;  // the mode the window was opened or sized for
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
  clock_type::time_point last_present{};
  std::vector<uint32_t> scaled_row;
  std::vector<int> column_of;  // the framebuffer column of each output column of the picture
  int columns_for = 0;         // the framebuffer width column_of was made for
  SDL_Surface* surface = nullptr;

  // Poll pacing.
  clock_type::time_point last_pump_end{};
  clock_type::time_point last_events{};
  uint64_t seen_generation = 0;
  int quick_polls = 0;
};

display_state screen;

void destroy_window() {
  if (screen.window) SDL_DestroyWindow(screen.window);
  screen.window = nullptr;
  screen.fullscreen = false;
  screen.fullscreen_by_hand = false;
  screen.surface = nullptr;
  screen.surface_width = screen.surface_height = 0;
  screen.repaint = true;
}

[[noreturn]] void fail_window(const char* what) {
  screen.error = std::string("cannot open a window: ") + what + "; use --headless to run without a display";
  destroy_window();
  std::fprintf(stderr, "quorvel: %s\n", screen.error.c_str());
  std::fflush(stderr);
  program_exit(1);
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
  int scale = screen.options.scale;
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

void open_window(int fb_width) {
  if (!screen.sdl_video) {
    // Ctrl+C and termination signals keep their usual effect on the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!previous_x_error_handler) previous_x_error_handler = XSetErrorHandler(ignore_gone_window);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail_window(SDL_GetError());
    screen.sdl_video = true;
    // Without a display SDL falls back to drivers that show nothing and give
    // no input; a planner waiting there would wait for ever. They are taken
    // only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (asked == nullptr || asked[0] == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
      fail_window("no display found (DISPLAY and WAYLAND_DISPLAY are not set or reach no server)");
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
  if (!screen.window) fail_window(SDL_GetError());
  pin_loaded_libraries();
  if (pixel_density() != 1.0) size_window(fb_width);  // a high-DPI screen: sized in its own pixels
  SDL_ShowWindow(screen.window);
  SDL_ShowCursor(SDL_DISABLE);  // the driver's own arrow stands for the pointer
  if (!SDL_GetWindowSurface(screen.window)) fail_window(SDL_GetError());
  screen.fb_width = fb_width;
  if (screen.options.fullscreen) enter_fullscreen();
  screen.repaint = true;
}

void draw_cursor(int16_t x, int16_t y, int width, int height) {
  for (int row = 0; row < cursor_rows; row++) {
    for (int column = 0; cursor_shape[row][column]; column++) {
      const char c = cursor_shape[row][column];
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
void convert_rows(int first, int last, int width, int height, bool cursor, int16_t mx, int16_t my) {
  const uint8_t* pixels = gfx_framebuffer();
  const uint8_t* palette = gfx_palette();
  const int colours = gfx_palette_size();
  uint32_t colour[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* rgb = palette + 3 * (i < colours ? i : 0);
    colour[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  const size_t begin = static_cast<size_t>(first) * width, end = static_cast<size_t>(last + 1) * width;
  for (size_t i = begin; i < end; i++) screen.argb[i] = colour[pixels[i]];
  std::memcpy(screen.shown_pixels.data() + begin, pixels + begin, end - begin);
  if (cursor) draw_cursor(mx, my, width, height);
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

// The driver's pointer as the window would draw it now.
struct pointer_state {
  bool shown;
  int16_t x, y;
};
pointer_state pointer_now() {
  pointer_state p{mouse_installed() && mouse_cursor_visible(), 0, 0};
  mouse_get_position_raw(&p.x, &p.y);
  return p;
}
// Whether the pointer drawn last differs from `p`.
bool pointer_moved(const pointer_state& p) {
  return p.shown != screen.shown_cursor || (p.shown && (p.x != screen.shown_x || p.y != screen.shown_y));
}

// Brings the window up to date with the framebuffer and the cursor. Returns
// whether anything was put on the screen.
bool present() {
  SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
  if (!surface) return false;
  const int width = gfx_width(), height = gfx_height();
  const pointer_state pointer = pointer_now();
  const bool cursor = pointer.shown;
  const int16_t mx = pointer.x, my = pointer.y;
  const uint64_t generation = gfx_generation();
  const size_t size = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  const int colours = gfx_palette_size();
  const bool palette_changed =
      screen.shown_palette.size() != static_cast<size_t>(3 * colours) ||
      std::memcmp(screen.shown_palette.data(), gfx_palette(), screen.shown_palette.size()) != 0;
  bool whole = screen.repaint || surface != screen.surface || surface->w != screen.surface_width ||
               surface->h != screen.surface_height || width != screen.shown_width ||
               height != screen.shown_height || palette_changed;
  screen.last_present = clock_type::now();

  int first = height, last = -1;  // framebuffer rows to convert
  if (size > 0) {
    if (whole) {
      screen.argb.assign(size, 0);
      screen.shown_pixels.assign(size, 0);
      first = 0;
      last = height - 1;
    } else {
      if (generation != screen.shown_generation) {
        const uint8_t* pixels = gfx_framebuffer();
        for (int row = 0; row < height; row++) {
          const size_t at = static_cast<size_t>(row) * width;
          if (std::memcmp(pixels + at, screen.shown_pixels.data() + at, width) != 0)
            widen(&first, &last, row, row);
        }
      }
      if (pointer_moved(pointer)) {
        if (screen.shown_cursor) widen(&first, &last, screen.shown_y, screen.shown_y + cursor_rows - 1);
        if (cursor) widen(&first, &last, my, my + cursor_rows - 1);
      }
      first = std::max(first, 0);
      last = std::min(last, height - 1);
    }
    if (first <= last) convert_rows(first, last, width, height, cursor, mx, my);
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
  screen.shown_palette.assign(gfx_palette(), gfx_palette() + 3 * colours);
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

// Whether the window shows anything other than the framebuffer and cursor now.
bool out_of_date() {
  if (screen.repaint || screen.put_again || screen.shown_generation != gfx_generation()) return true;
  return pointer_moved(pointer_now());
}

// Presents when something changed and the last present is 16 ms old.
bool present_if_due() {
  if (!screen.window || !out_of_date() || clock_type::now() - screen.last_present < present_interval)
    return false;
  return present();
}

// How long a waiting loop may block: until a present falls due, else idle_wait_ms.
int wait_budget() {
  if (!out_of_date()) return idle_wait_ms;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      present_interval - (clock_type::now() - screen.last_present));
  return static_cast<int>(std::clamp<long long>(left.count() + 1, 1, idle_wait_ms));
}

}  // namespace

// The sanitizer build checks our leaks, not those that the window system's
// libraries keep until the process ends.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

void display_configure(const display_options& options) {
  screen.options = options;
  screen.reported_scale = 0;
}

bool display_headless() { return screen.options.headless; }

bool display_mode_changed(int16_t width, int16_t height, bool text_mode) {
  if (screen.options.headless) return true;
  if (text_mode) {
    destroy_window();
    screen.fb_width = screen.fb_height = 0;
    return true;
  }
  if (!screen.window) {
    open_window(width);
  } else if (width != screen.fb_width || height != screen.fb_height) {
    size_window(width);
  }
  screen.fb_width = width;
  screen.fb_height = height;
  screen.repaint = true;
  return true;
}

const std::string& display_error() { return screen.error; }

void display_pump() {
  if (screen.options.headless || !screen.window) return;
  const auto start = clock_type::now();
  bool news = false;
  if (start - screen.last_events >= event_interval) {
    news = input_read_events();
    screen.last_events = start;
  }
  input_handle_close();
  if (screen.window) news |= present_if_due();
  if (gfx_generation() != screen.seen_generation) {
    screen.seen_generation = gfx_generation();
    news = true;
  }
  if (!news && start - screen.last_pump_end < quick_gap) {
    if (++screen.quick_polls >= quick_polls_before_wait) {
      screen.quick_polls = 0;
      if (script_active()) {
        // A script's waits are counted in polls: they pass at the pace of the polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        // Nothing changes until the window system says something: wait for it there.
        input_wait_events(wait_budget());
        screen.last_events = clock_type::now();
        input_handle_close();
        if (screen.window) present_if_due();
      }
    }
  } else {
    screen.quick_polls = 0;
  }
  screen.last_pump_end = clock_type::now();
}

bool display_wait_input() {
  if (screen.options.headless || !screen.window) return false;
  input_wait_events(wait_budget());
  input_handle_close();
  if (screen.window) present_if_due();
  return screen.window != nullptr;
}

void display_warp_pointer(int16_t x, int16_t y) {
  if (screen.options.headless || !screen.window || script_active()) return;
  const int width = gfx_width(), height = gfx_height();
  if (width <= 0 || height <= 0) return;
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
  input_warp_pointer(screen.window, static_cast<int>(px * ww / ow), static_cast<int>(py * wh / oh));
}

void display_shutdown() {
  destroy_window();
  if (screen.sdl_video) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    screen.sdl_video = false;
  }
}

bool display_window_open() { return screen.window != nullptr; }

bool display_get_geometry(display_geometry* geometry) {
  if (!screen.window || gfx_width() <= 0) return false;
  int ow = 0, oh = 0;
  output_size(&ow, &oh);
  *geometry = display_fit(ow, oh, gfx_width(), gfx_height());
  return true;
}

const std::vector<uint32_t>& display_presented_picture() { return screen.argb; }

void display_present_now() {
  if (screen.window) present();
}

display_geometry display_fit(int output_width, int output_height, int fb_width, int fb_height) {
  display_geometry fit;
  fit.output_width = output_width;
  fit.output_height = output_height;
  if (fb_width <= 0 || fb_height <= 0 || output_width <= 0 || output_height <= 0) return fit;
  const int scale = std::min(output_width / fb_width, 4 * output_height / (3 * fb_width));
  if (scale >= 1) {
    fit.width = fb_width * scale;
    fit.height = fit.width * 3 / 4;
  } else {
    fit.width = std::min(output_width, output_height * 4 / 3);
    fit.height = fit.width * 3 / 4;
  }
  fit.x = (output_width - fit.width) / 2;
  fit.y = (output_height - fit.height) / 2;
  return fit;
}

// Between the display and the window's input (input.h).

void display_window_to_framebuffer(int window_x, int window_y, int16_t* x, int16_t* y) {
  const int width = gfx_width(), height = gfx_height();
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

void display_toggle_fullscreen() {
  if (!screen.window) return;
  if (screen.fullscreen)
    leave_fullscreen();
  else
    enter_fullscreen();
}

void display_window_changed() { screen.put_again = true; }

void display_window_resized() { screen.repaint = true; }
