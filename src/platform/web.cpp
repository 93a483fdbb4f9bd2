// The web page back end (the Emscripten build): the framebuffer on the
// page's 2D canvas (id "canvas"), the driver's arrow on a canvas over it (id
// "cursor"), and the page's DOM mouse and key events posted to the input
// queue.
//
// The canvas holds exactly the framebuffer, one canvas pixel per framebuffer
// pixel; the page scales it without smoothing to the rectangle display_fit
// gives for the area of its box (whole-number scale, 4:3, black bars). The
// program's blocking loop runs under Asyncify: a wait for input is a promise
// that the page's next event resolves (or the timeout of a timed wait), so an
// idle page costs nothing; a busy loop gives the page a turn every 16 ms, so
// that it paints and delivers its events.
//
// The browser does not let a page move the system pointer: a warp moves the
// driver's position only (the arrow is the driver's), and the next motion of
// the pointer takes it back to where the pointer is.
#include <emscripten.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/events.h"
#include "platform/keys.h"

// The page's side. Module.quorvel holds the events not yet taken, the
// promise of a wait and the elements; every listener posts to it.
// clang-format off
EM_JS(void, web_attach, (const char* cursor_shape), {
  if (Module.quorvel) return;
  const canvas = Module.canvas || document.getElementById('canvas');
  const q = Module.quorvel = {
    canvas: canvas, cursor: document.getElementById('cursor'), box: canvas.parentElement,
    events: [], wake: null, width: 640, height: 480, held: new Set(),
    shape: UTF8ToString(cursor_shape).split('\n'), drawn: null, image: null, listeners: []
  };
  q.context = canvas.getContext('2d');
  q.cursorContext = q.cursor ? q.cursor.getContext('2d') : null;
  const post = (event) => {
    q.events.push(event);
    if (q.wake) { const wake = q.wake; q.wake = null; wake(); }
  };
  const listen = (target, type, handler, options) => {
    target.addEventListener(type, handler, options);
    q.listeners.push([target, type, handler, options]);
  };
  const pixel = (event) => {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * q.width / r.width);
    const y = Math.floor((event.clientY - r.top) * q.height / r.height);
    return [Math.min(Math.max(x, 0), q.width - 1), Math.min(Math.max(y, 0), q.height - 1)];
  };
  const flags = () => (q.held.has('ShiftRight') ? 1 : 0) | (q.held.has('ShiftLeft') ? 2 : 0) |
                      (q.held.has('ControlLeft') || q.held.has('ControlRight') ? 4 : 0) |
                      (q.held.has('AltLeft') || q.held.has('AltRight') ? 8 : 0);
  const character = (key) => {
    if (key.length === 1) { const c = key.charCodeAt(0); return c <= 255 ? c : 0; }
    return {Enter: 13, Escape: 27, Backspace: 8, Tab: 9}[key] || 0;
  };
  const button = (event) => event.button === 0 ? 0 : event.button === 2 ? 1 : -1;
  const surface = q.cursor || canvas;
  listen(surface, 'mousemove', (e) => { const p = pixel(e); post([1, p[0], p[1], 0, ""]); });
  listen(surface, 'mousedown', (e) => {
    const b = button(e);
    if (b < 0) return;
    e.preventDefault();
    const p = pixel(e);
    post([1, p[0], p[1], 0, ""]);
    post([2, b, 1, 0, ""]);
  });
  listen(window, 'mouseup', (e) => { const b = button(e); if (b >= 0) post([2, b, 0, 0, ""]); });
  listen(surface, 'contextmenu', (e) => e.preventDefault());
  const typing = (e) => e.target && (e.target.tagName === 'INPUT' || e.target.tagName === 'BUTTON' ||
                                     e.target.tagName === 'TEXTAREA');
  listen(window, 'keydown', (e) => {
    if (typing(e)) return;
    q.held.add(e.code);
    if (e.code === 'F11' || (e.code.endsWith('Enter') && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) post([5, 0, 0, 0, ""]);
      return;
    }
    // The browser's own shortcuts (Ctrl or Cmd with a key, F5) stay the browser's.
    if (e.metaKey || (e.ctrlKey && !e.code.startsWith('Arrow')) || e.code === 'F5') return;
    e.preventDefault();
    post([3, flags(), character(e.key), e.getModifierState('CapsLock') ? 1 : 0, e.code]);
  });
  listen(window, 'keyup', (e) => {
    if (typing(e)) return;
    q.held.delete(e.code);
    post([4, flags(), 0, 0, ""]);
  });
  listen(window, 'blur', () => { q.held.clear(); post([4, 0, 0, 0, ""]); });
  listen(window, 'resize', () => post([6, 0, 0, 0, ""]));
  listen(document, 'fullscreenchange', () => post([6, 0, 0, 0, ""]));
  // A planner that is stopped (the page starts another) takes no more turns:
  // its waits never end, and it draws nothing more.
  q.detach = () => {
    for (const l of q.listeners) l[0].removeEventListener(l[1], l[2], l[3]);
    q.listeners = [];
    q.stopped = true;
    q.wake = null;
  };
  Module.quorvelStop = q.detach;
});

// The size of the page's box for the picture, in device pixels, and the
// pixels per CSS pixel.
EM_JS(void, web_area, (int* width, int* height, double* density), {
  const q = Module.quorvel;
  const dpr = window.devicePixelRatio || 1;
  HEAP32[width >> 2] = Math.floor(q.box.clientWidth * dpr);
  HEAP32[height >> 2] = Math.floor(q.box.clientHeight * dpr);
  HEAPF64[density >> 3] = dpr;
});

// Sizes the canvases for a width x height framebuffer and places them at
// (x, y, w, h) CSS pixels of the box.
EM_JS(void, web_place, (int fb_width, int fb_height, double x, double y, double w, double h), {
  const q = Module.quorvel;
  if (q.stopped) return;
  for (const c of [q.canvas, q.cursor]) {
    if (!c) continue;
    if (c.width !== fb_width || c.height !== fb_height) { c.width = fb_width; c.height = fb_height; }
    c.style.left = x + 'px'; c.style.top = y + 'px'; c.style.width = w + 'px'; c.style.height = h + 'px';
  }
  if (!q.image || q.image.width !== fb_width || q.image.height !== fb_height) {
    q.image = q.context.createImageData(fb_width, fb_height);
    q.drawn = null;
  }
  q.context.imageSmoothingEnabled = false;
  q.width = fb_width;
  q.height = fb_height;
});

// Puts framebuffer rows [first, first + rows) of the RGBA picture at `pixels`.
EM_JS(void, web_put, (const uint8_t* pixels, int width, int first, int rows), {
  const q = Module.quorvel;
  if (q.stopped) return;
  const begin = first * width * 4, end = (first + rows) * width * 4;
  q.image.data.set(HEAPU8.subarray(pixels + begin, pixels + end), begin);
  q.context.putImageData(q.image, 0, 0, 0, first, width, rows);
  q.lastPut = performance.now();
});

// Draws the driver's arrow at (x, y), or none.
EM_JS(void, web_cursor, (bool shown, int x, int y), {
  const q = Module.quorvel;
  const c = q.cursorContext;
  if (!c || q.stopped) return;
  if (q.drawn) c.clearRect(q.drawn[0], q.drawn[1], 12, q.shape.length);
  q.drawn = null;
  q.lastPut = performance.now();
  if (!shown) return;
  for (let row = 0; row < q.shape.length; row++) {
    for (let column = 0; column < q.shape[row].length; column++) {
      const s = q.shape[row][column];
      if (s === ' ') continue;
      c.fillStyle = s === 'X' ? '#000' : '#fff';
      c.fillRect(x + column, y + row, 1, 1);
    }
  }
  q.drawn = [x, y];
});

// The oldest event not yet taken: its kind (0: none), three numbers and the key's code.
EM_JS(int, web_take_event, (int32_t* numbers, char* code, int code_size), {
  const e = Module.quorvel.events.shift();
  if (!e) return 0;
  HEAP32[numbers >> 2] = e[1];
  HEAP32[(numbers >> 2) + 1] = e[2];
  HEAP32[(numbers >> 2) + 2] = e[3];
  stringToUTF8(e[4], code, code_size);
  return e[0];
});

// Waits until the page's next event, or `milliseconds` (-1: no limit).
EM_ASYNC_JS(void, web_wait, (int milliseconds), {
  const q = Module.quorvel;
  if (q.stopped) await new Promise(() => {});
  if (q.events.length > 0) return;
  // Waiting for ever is the planner at rest (the browser test waits for it).
  q.idle = milliseconds < 0;
  await new Promise((resolve) => {
    let timer = 0;
    q.wake = () => { if (timer) clearTimeout(timer); resolve(); };
    if (milliseconds >= 0) timer = setTimeout(() => { q.wake = null; resolve(); }, milliseconds);
  });
  q.idle = false;
  if (q.stopped) await new Promise(() => {});
});

// Gives the page a turn (painting, events) and comes back at once.
EM_ASYNC_JS(void, web_yield, (), {
  const q = Module.quorvel;
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
    channel.port2.postMessage(0);
  });
  if (q.stopped) await new Promise(() => {});
});

EM_JS(void, web_fullscreen, (bool on), {
  const q = Module.quorvel;
  if (on && document.fullscreenElement !== q.box && q.box.requestFullscreen) {
    q.box.requestFullscreen().catch(() => {});
  } else if (!on && document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
});

EM_JS(void, web_detach, (), {
  if (Module.quorvel) Module.quorvel.detach();
});
// clang-format on

namespace {

using clock_type = std::chrono::steady_clock;

// A busy program gives the page a turn this often.
constexpr auto turn_interval = std::chrono::milliseconds(16);

struct web_state {
  bool attached = false;
  int fb_width = 0, fb_height = 0;
  std::vector<uint8_t> rgba;          // the picture, 4 bytes a pixel
  std::vector<uint8_t> shown_pixels;  // the framebuffer it was made from
  std::vector<uint8_t> shown_palette;
  bool whole = true;  // put the whole picture again
  bool cursor_drawn = false;
  int16_t cursor_x = -1, cursor_y = -1;
  clock_type::time_point last_turn{};
};

web_state page;

std::string cursor_shape_text() {
  std::string text;
  for (int row = 0; row < display_cursor_rows; row++) text += std::string(display_cursor_shape[row]) + "\n";
  text.pop_back();
  return text;
}

// Places the canvases in the page's box as the window would place the picture.
void place() {
  int width = 0, height = 0;
  double density = 1;
  web_area(&width, &height, &density);
  const display_geometry fit = display_fit(width, height, page.fb_width, page.fb_height);
  web_place(page.fb_width, page.fb_height, fit.x / density, fit.y / density, fit.width / density,
            fit.height / density);
  page.whole = true;
  page.cursor_drawn = false;
}

// Takes the page's events into the input queue; what they were (BACKEND_*).
int take_events() {
  int report = 0;
  int32_t n[3];
  char code[32];
  for (int kind; (kind = web_take_event(n, code, sizeof code)) != 0;) {
    report |= BACKEND_INPUT;
    switch (kind) {
      case 1:
        events_window_move(static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]));
        break;
      case 2:
        events_window_button(static_cast<uint8_t>(n[0]), n[1] != 0);
        break;
      case 3: {
        const uint8_t flags = static_cast<uint8_t>(n[0]);
        events_window_shift_flags(flags);
        const uint8_t scan = key_scan_code_of_code(code);
        if (scan == 0) break;
        // The key's unshifted character: the page's own while no Shift or
        // Caps Lock changes it, else the US layout's by the key's place.
        uint8_t base = static_cast<uint8_t>(n[1]);
        const bool shift = flags & (KEY_FLAG_LEFT_SHIFT | KEY_FLAG_RIGHT_SHIFT);
        if ((shift || n[2]) && key_plain_character(scan)) base = key_plain_character(scan);
        events_window_key(key_word_typed(scan, base, flags, n[2] != 0), 0);
        break;
      }
      case 4:
        events_window_shift_flags(static_cast<uint8_t>(n[0]));
        break;
      case 5:
        events_post_fullscreen_toggle();
        break;
      case 6:
        if (page.fb_width > 0) place();
        report |= BACKEND_REPAINT;
        break;
      default:
        break;
    }
  }
  return report;
}

bool open(int width, int height, bool fullscreen, int, std::string*) {
  if (!page.attached) {
    web_attach(cursor_shape_text().c_str());
    page.attached = true;
  }
  page.fb_width = width;
  page.fb_height = height;
  place();
  if (fullscreen) web_fullscreen(true);
  return true;
}

bool show(const display_frame& frame) {
  if (frame.width != page.fb_width || frame.height != page.fb_height || frame.width <= 0) return false;
  const size_t size = static_cast<size_t>(frame.width) * frame.height;
  const bool palette_changed =
      page.shown_palette.size() != static_cast<size_t>(3 * frame.colours) ||
      std::memcmp(page.shown_palette.data(), frame.palette, page.shown_palette.size());
  bool put = false;
  if (page.whole || palette_changed || page.shown_pixels.size() != size) {
    page.shown_pixels.assign(size, 0);
    page.rgba.assign(size * 4, 0);
    page.shown_palette.assign(frame.palette, frame.palette + 3 * frame.colours);
  }
  // Rows that changed since the last put, converted and put as one band.
  int first = frame.height, last = -1;
  for (int row = 0; row < frame.height; row++) {
    const size_t at = static_cast<size_t>(row) * frame.width;
    if (!page.whole && !palette_changed &&
        std::memcmp(frame.pixels + at, page.shown_pixels.data() + at, frame.width) == 0)
      continue;
    if (first > row) first = row;
    last = row;
  }
  if (first <= last) {
    const size_t begin = static_cast<size_t>(first) * frame.width,
                 end = static_cast<size_t>(last + 1) * frame.width;
    for (size_t i = begin; i < end; i++) {
      const uint8_t index = frame.pixels[i] < frame.colours ? frame.pixels[i] : 0;
      const uint8_t* rgb = frame.palette + 3 * index;
      uint8_t* out = &page.rgba[4 * i];
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
      out[3] = 255;
    }
    std::memcpy(page.shown_pixels.data() + begin, frame.pixels + begin, end - begin);
    web_put(page.rgba.data(), frame.width, first, last - first + 1);
    put = true;
  }
  page.whole = false;
  if (!page.cursor_drawn || frame.cursor != (page.cursor_x >= 0) ||
      (frame.cursor && (frame.cursor_x != page.cursor_x || frame.cursor_y != page.cursor_y))) {
    web_cursor(frame.cursor, frame.cursor_x, frame.cursor_y);
    page.cursor_drawn = true;
    page.cursor_x = frame.cursor ? frame.cursor_x : -1;
    page.cursor_y = frame.cursor ? frame.cursor_y : -1;
    put = true;
  }
  return put;
}

int poll() {
  const auto now = clock_type::now();
  if (now - page.last_turn >= turn_interval) {
    web_yield();
    page.last_turn = clock_type::now();
  }
  return take_events();
}

int wait(int milliseconds) {
  web_wait(milliseconds);
  page.last_turn = clock_type::now();
  return take_events();
}

void warp(int16_t, int16_t, int, int) {}

void fullscreen(bool on) { web_fullscreen(on); }

void close(bool last) {
  page.fb_width = page.fb_height = 0;
  page.whole = true;
  page.cursor_drawn = false;
  if (page.attached) web_cursor(false, 0, 0);
  if (last && page.attached) {
    web_detach();
    page.attached = false;
  }
}

const display_backend backend = {true, open, show, poll, wait, warp, fullscreen, close};

}  // namespace

const display_backend& web_backend() { return backend; }
