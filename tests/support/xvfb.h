// Test support: a private X server (Xvfb) for tests of the real SDL window.
//
//   xvfb_server x;                        // starts Xvfb on a free display
//   if (!x.ok()) GTEST_SKIP() << x.error();
//   run_program(QUORVEL_BIN, {...}, dir, {x.display_env()});
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class xvfb_server {
 public:
  // Starts Xvfb with one screen of the given size; the server picks a free
  // display number itself, so parallel tests never meet.
  explicit xvfb_server(int width = 1600, int height = 1200);
  ~xvfb_server();
  xvfb_server(const xvfb_server&) = delete;
  xvfb_server& operator=(const xvfb_server&) = delete;

  bool ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }  // ":N"
  std::string display_env() const { return "DISPLAY=" + display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Runs xdotool with these arguments on the server; returns its standard output.
std::string xdotool(const xvfb_server& server, const std::vector<std::string>& args, int* status = nullptr);

// The id of the first window named `name` (xdotool search), "" when none
// appears within `seconds`.
std::string find_window(const xvfb_server& server, const std::string& name, int seconds = 10);

// A window's pixels as the X server holds them, read with xwd: 0xRRGGBB, rows from the top.
struct x_image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Grabs the window; false with a message when xwd fails or its output cannot be read.
bool grab_window(const xvfb_server& server, const std::string& window, x_image* image, std::string* error);

// The X connection of the process's SDL window (an X Display), or nullptr
// when no SDL window on X11 is open.
void* sdl_x_connection();
// Leaves an X error behind on that connection: a request naming a window
// already destroyed, its error not yet read.
void leave_unread_x_error(void* connection);

// A program running in the background (the planner in its window) while the
// test drives it; stopped (SIGTERM) at the latest when this goes.
class background_program {
 public:
  background_program(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::vector<std::string>& env);
  ~background_program();
  background_program(const background_program&) = delete;
  background_program& operator=(const background_program&) = delete;
  bool running();
  pid_t pid() const { return pid_; }
  // Stops the program (if it still runs) and returns its status and output.
  struct result {
    int status = -1;
    std::string out, err;
  };
  result stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_path_, err_path_;
};
