// Test support: a private X server (Xvfb) for tests of the real SDL window.
//
//   xvfb_server x;                        // starts Xvfb on a free display
//   if (!x.ok()) GTEST_SKIP() << x.error();
//   run_program(QUORVEL_BIN, {...}, dir, {x.display_env()});
#pragma once
#include <sys/types.h>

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
  const std::string& display() const { return display_; }      // ":N"
  std::string display_env() const { return "DISPLAY=" + display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Runs xdotool with these arguments on the server; returns its standard output.
std::string xdotool(const xvfb_server& server, const std::vector<std::string>& args, int* status = nullptr);
