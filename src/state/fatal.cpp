// Fatal errors: the message on a cleared screen, a key, the text mode back
// and exit status 1.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "state/messages.h"

namespace {

// Closing the window during the key wait ends the program as the key would.
[[noreturn]] void fatal_close() {
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  program_exit(1);
}

// Shows `screen_text` (the message as it fits message_buffer) and writes
// `full_text` as one line to standard error, in a window as headless, so that
// scripts and a user who started the planner from a terminal see why it stopped.
[[noreturn]] void fatal_report(std::string screen_text, std::string full_text) {
  while (!screen_text.empty() && screen_text.back() == '\n') screen_text.pop_back();
  while (!full_text.empty() && full_text.back() == '\n') full_text.pop_back();
  for (char& c : full_text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // The tools have no screen and no one to press a key.
  if (fatal_error_sink != nullptr) {
    fatal_error_sink(full_text.c_str());
    program_exit(1);
  }
  std::fprintf(stderr, "%s\n", full_text.c_str());
  std::fflush(stderr);

  if (fatal_error_hide_pointer) fatal_error_hide_pointer();
  gfx_clear_screen();
  gfx_set_text_colour(7);
  gfx_set_text_position(2, 2);
  gfx_output_text(screen_text.c_str());
  std::snprintf(message_buffer, sizeof message_buffer, "Hit any key to continue");
  gfx_set_text_position(3, 1);
  gfx_output_text(message_buffer);

  display_set_close_action(fatal_close);
  // One key, from the keyboard only: the mouse buttons do not end the wait.
  // Whatever ends the program during the wait (the window closed, a script
  // used up), a fatal error still ends it with status 1.
  try {
    console_getch();
  } catch (const program_exit_request&) {
  }
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  program_exit(1);
}

}  // namespace

[[noreturn]] void fatal_error() {
  std::string text(message_buffer, strnlen(message_buffer, sizeof message_buffer));
  fatal_report(text, text);
}

[[noreturn]] void fatal_errorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(message_buffer, sizeof message_buffer, format, args);
  va_end(args);
  // The screen shows what fits the buffer; standard error gets the whole text.
  std::string full;
  if (length > 0) {
    full.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(full.data(), full.size(), format, copy);
    full.resize(static_cast<size_t>(length));
  }
  va_end(copy);
  fatal_report(message_buffer, full);
}
