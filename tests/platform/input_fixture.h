// Shared set-up of the input tests: a headless 640 x 480 screen, the mouse
// driver reset, an empty keyboard, and scripts written to real files.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "support.h"

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
    ASSERT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
    mouse_set_installed(true);
    ASSERT_EQ(mouse_reset(), -1);
    keyboard_clear();
    script_unload();
    dir = make_test_dir();
  }
  void TearDown() override {
    script_unload();
    keyboard_clear();
    gfx_set_video_mode(GFX_DEFAULT_MODE);
  }

  // Writes the script to a file and loads it; fails the test on an error.
  void load(const std::string& text) {
    const std::string path = dir + "/script.txt";
    write_file(path, text);
    std::string error;
    ASSERT_TRUE(script_load(path, &error)) << error;
  }

  // Runs `body` until the program ends; returns the status, or -1 if it returned.
  static int exit_status(const std::function<void()>& body) {
    try {
      body();
    } catch (const program_exit_request& request) {
      return request.status;
    }
    return -1;
  }

  std::string dir;
};
