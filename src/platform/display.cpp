// The display: what the back end shows and when. The back end (backend.h)
// paints; this file paces: it presents at most every 16 ms and only what
// changed, reads the window system's queue at most every 200 microseconds,
// and lets a polling loop that finds nothing new wait for input.
#include "platform/display.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/events.h"
#include "platform/exit.h"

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
// long at most; any event ends the wait at once. The web page waits for the
// page's next event however long it takes.
#if defined(__EMSCRIPTEN__)
constexpr int idle_wait_ms = -1;
#else
constexpr int idle_wait_ms = 100;
#endif

struct display_state {
  display_options options;
  const display_backend* backend = &headless_backend();
  std::string error;
  bool open = false;  // a graphics mode is shown
  display_source source;
  bool fullscreen = false;

  // The cursor as the mouse driver says it is, and what was presented last.
  bool cursor = false;
  int16_t cursor_x = 0, cursor_y = 0;
  bool shown_cursor = false;
  int16_t shown_x = -1, shown_y = -1;
  uint64_t shown_generation = UINT64_MAX;
  bool repaint = true;  // the back end asked to show the picture again

  clock_type::time_point last_present{};
  clock_type::time_point last_pump_end{};
  clock_type::time_point last_events{};
  clock_type::time_point wake_by = clock_type::time_point::max();
  uint64_t seen_generation = 0;
  int quick_polls = 0;
};

display_state screen;

// The close action and whether it ran; kept for the whole run.
display_close_action close_action = nullptr;
bool close_handled = false;

uint64_t generation() { return screen.source.generation ? *screen.source.generation : 0; }

display_frame current_frame() {
  display_frame frame;
  frame.pixels = screen.source.pixels;
  frame.width = screen.source.width;
  frame.height = screen.source.height;
  frame.palette = screen.source.palette;
  frame.colours = screen.source.colours;
  frame.generation = generation();
  frame.cursor = screen.cursor;
  frame.cursor_x = screen.cursor_x;
  frame.cursor_y = screen.cursor_y;
  return frame;
}

bool cursor_moved() {
  return screen.cursor != screen.shown_cursor ||
         (screen.cursor && (screen.cursor_x != screen.shown_x || screen.cursor_y != screen.shown_y));
}

// Whether the back end shows anything other than the framebuffer and cursor now.
bool out_of_date() { return screen.repaint || screen.shown_generation != generation() || cursor_moved(); }

bool present() {
  screen.last_present = clock_type::now();
  const bool put = screen.backend->show(current_frame());
  screen.shown_generation = generation();
  screen.shown_cursor = screen.cursor;
  screen.shown_x = screen.cursor_x;
  screen.shown_y = screen.cursor_y;
  screen.repaint = false;
  return put;
}

// Presents when something changed and the last present is 16 ms old.
bool present_if_due() {
  if (!screen.open || !out_of_date() || clock_type::now() - screen.last_present < present_interval)
    return false;
  return present();
}

// When the window was asked to close: runs the close action once, then ends
// the program with status 0.
void handle_close() {
  if (!events_close_requested() || close_handled) return;
  close_handled = true;
  if (close_action) close_action();
  program_exit(0);
}

// What the back end reported: full-screen requests are carried out here.
bool take_report(int report) {
  if (report & BACKEND_REPAINT) screen.repaint = true;
  bool news = report != 0;
  while (events_take_fullscreen_toggle()) {
    if (!screen.open) continue;
    screen.fullscreen = !screen.fullscreen;
    screen.backend->fullscreen(screen.fullscreen);
    screen.repaint = true;
    news = true;
  }
  return news;
}

// How long a waiting loop may block: until a present falls due, else until
// the mouse driver's timed state needs a poll, else idle_wait_ms (-1: no
// bound). A present or a poll that is already overdue (a busy machine can
// keep the planner from running for longer than the interval) gives the
// shortest wait, never an unbounded one: the picture must not stay behind.
int wait_budget() {
  const auto now = clock_type::now();
  long long budget = idle_wait_ms;
  if (out_of_date()) {
    const long long due =
        std::chrono::duration_cast<std::chrono::milliseconds>(present_interval - (now - screen.last_present))
            .count() +
        1;
    budget = std::max<long long>(due, 1);
  }
  if (screen.wake_by != clock_type::time_point::max()) {
    const long long left = std::max<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(screen.wake_by - now).count() + 1, 1);
    budget = budget < 0 ? left : std::min(budget, left);
    screen.wake_by = clock_type::time_point::max();
  }
  if (budget < 0) return -1;
  return static_cast<int>(std::clamp<long long>(budget, 1, idle_wait_ms < 0 ? INT32_MAX : idle_wait_ms));
}

void wait_for_input() {
  take_report(screen.backend->wait(wait_budget()));
  screen.last_events = clock_type::now();
  handle_close();
  present_if_due();
}

}  // namespace

void display_configure(const display_options& options) {
  screen.options = options;
  if (options.headless) {
    screen.backend = &headless_backend();
  } else {
#if defined(__EMSCRIPTEN__)
    screen.backend = &web_backend();
#else
    screen.backend = &window_backend();
#endif
  }
}

bool display_headless() { return screen.options.headless; }

bool display_mode_changed(const display_source* source) {
  if (!source) {
    if (screen.open) screen.backend->close(false);
    screen.open = false;
    screen.fullscreen = false;
    screen.source = display_source{};
    return true;
  }
  screen.source = *source;
  const bool fullscreen = !screen.open && screen.options.fullscreen;
  if (!screen.backend->open(source->width, source->height, fullscreen, screen.options.scale, &screen.error)) {
    screen.open = false;
    std::fprintf(stderr, "quorvel: %s\n", screen.error.c_str());
    std::fflush(stderr);
    program_exit(1);
  }
  if (!screen.open) screen.fullscreen = fullscreen;
  screen.open = true;
  screen.repaint = true;
  return true;
}

const std::string& display_error() { return screen.error; }

void display_mode_size(int16_t* width, int16_t* height) {
  *width = static_cast<int16_t>(screen.source.width);
  *height = static_cast<int16_t>(screen.source.height);
}

void display_set_cursor(bool shown, int16_t x, int16_t y) {
  screen.cursor = shown;
  screen.cursor_x = x;
  screen.cursor_y = y;
}

void display_wake_within(int milliseconds) {
  screen.wake_by = std::min(screen.wake_by, clock_type::now() + std::chrono::milliseconds(milliseconds));
}

void display_pump() {
  if (!screen.backend->shows || !screen.open) return;
  const auto start = clock_type::now();
  bool news = false;
  if (start - screen.last_events >= event_interval) {
    news = take_report(screen.backend->poll());
    screen.last_events = start;
  }
  handle_close();
  news |= present_if_due();
  if (generation() != screen.seen_generation) {
    screen.seen_generation = generation();
    news = true;
  }
  if (!news && start - screen.last_pump_end < quick_gap) {
    if (++screen.quick_polls >= quick_polls_before_wait) {
      screen.quick_polls = 0;
      if (events_script_input()) {
        // A script's waits are counted in polls: they pass at the pace of the
        // polls (the web page has no sleep; its back end gives the page turns).
#if !defined(__EMSCRIPTEN__)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
      } else {
        // Nothing changes until the window system says something: wait for it there.
        wait_for_input();
      }
    }
  } else {
    screen.quick_polls = 0;
  }
  screen.last_pump_end = clock_type::now();
}

bool display_wait_input() {
  if (!screen.backend->shows || !screen.open) return false;
  wait_for_input();
  return screen.open;
}

void display_warp_pointer(int16_t x, int16_t y) {
  if (!screen.backend->shows || !screen.open || events_script_input()) return;
  if (screen.source.width <= 0 || screen.source.height <= 0) return;
  screen.backend->warp(x, y, screen.source.width, screen.source.height);
}

void display_present_now() {
  if (screen.open) present();
}

void display_shutdown() {
  if (screen.open) screen.backend->close(false);
  screen.open = false;
  screen.fullscreen = false;
  screen.source = display_source{};
  screen.backend->close(true);
}

bool display_window_open() { return screen.open && screen.backend->shows; }

void display_set_close_action(display_close_action action) { close_action = action; }

bool display_close_requested() { return events_close_requested(); }
