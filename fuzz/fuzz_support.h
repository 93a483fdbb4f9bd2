// Shared by the fuzz targets: files in a private temporary directory, and a
// guard that runs a loader as the planner would and lets a fatal error end
// the run like a normal return (a fatal error is the correct answer to bad
// input; crashes and sanitizer reports are what the fuzzer looks for).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/frame.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

inline const std::string& fuzz_directory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/quorvel-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    display_options headless;
    headless.headless = true;
    display_configure(headless);
    return std::string(made);
  }();
  return dir;
}

inline std::string fuzz_file(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = fuzz_directory() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

// Runs `body`; a fatal error (program_exit_request) ends it. The messages of
// fatal errors and the search's standard output are dropped unless
// QUORVEL_FUZZ_VERBOSE is set.
template <class F>
bool fuzz_guarded(F body) {
  static const bool verbose = std::getenv("QUORVEL_FUZZ_VERBOSE") != nullptr;
  int saved_err = -1, saved_out = -1;
  if (!verbose) {
    std::fflush(stderr);
    std::fflush(stdout);
    static FILE* null_file = std::fopen("/dev/null", "w");
    saved_err = dup(2);
    saved_out = dup(1);
    dup2(fileno(null_file), 2);
    dup2(fileno(null_file), 1);
  }
  keyboard_clear();
  keyboard_input_key(0x1C0D, 0);  // for the key wait of a fatal error
  bool completed = true;
  try {
    body();
  } catch (const program_exit_request&) {
    completed = false;
  }
  if (!verbose) {
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(saved_err, 2);
    dup2(saved_out, 1);
    close(saved_err);
    close(saved_out);
  }
  return completed;
}
