// The real SDL window on a private X server: opening and closing with the
// modes, scaling at 4:3, keys and mouse from the X server, full screen keys,
// the driver's cursor over the picture, closing the window, no display.
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "installed.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "support.h"
#include "xvfb.h"

namespace {

int exit_status(void (*body)()) {
  try {
    body();
  } catch (const program_exit_request& request) {
    return request.status;
  }
  return -1;
}

TEST(DisplayFit, WholeNumberScaleAtFourToThreeCentred) {
  struct fit_case {
    int output_width, output_height, fb_width, fb_height;
    int x, y, width, height;
  };
  const fit_case cases[] = {
      {1280, 960, 640, 480, 0, 0, 1280, 960},
      {1280, 960, 640, 350, 0, 0, 1280, 960},  // 350 lines stretched to 4:3
      {1280, 960, 640, 200, 0, 0, 1280, 960},  // 200 lines as well
      {1440, 1080, 720, 348, 0, 0, 1440, 1080},
      {1000, 700, 640, 480, 180, 110, 640, 480},  // scale 1, centred on black
      {2560, 1440, 640, 480, 320, 0, 1920, 1440},
      {2560, 1440, 720, 348, 560, 180, 1440, 1080},
      {600, 400, 640, 480, 33, 0, 533, 399},  // smaller than scale 1: fitted
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output_width << "x" << c.output_height << " " << c.fb_width << "x"
                                    << c.fb_height);
    const display_geometry g = display_fit(c.output_width, c.output_height, c.fb_width, c.fb_height);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
  }
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.ok()) GTEST_SKIP() << server.error();
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    display_options options;
    options.scale = 2;
    display_configure(options);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
    script_unload();
    keyboard_clear();
    mouse_set_installed(true);
    display_set_close_action(nullptr);
  }
  void TearDown() override {
    gfx_set_video_mode(GFX_DEFAULT_MODE);
    display_shutdown();
  }

  // Opens the window in mode 18 and gives it the keyboard.
  std::string open() {
    EXPECT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
    EXPECT_TRUE(display_window_open());
    mouse_reset();
    std::string id = xdotool(server, {"search", "--sync", "--name", "Quorvel"});
    while (!id.empty() && id.back() == '\n') id.pop_back();
    id = id.substr(0, id.find('\n'));
    xdotool(server, {"windowfocus", "--sync", id});
    pump_for(std::chrono::milliseconds(100));
    return id;
  }

  // Pumps until `done` says so or two seconds passed.
  template <class F>
  static bool pump_until(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      display_pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static void pump_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      display_pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static int32_t next_key() {
    int32_t key = -1;
    pump_until([&] { return keyboard_key_waiting(); });
    if (keyboard_key_waiting()) key = bios_key_read();
    return key;
  }

  xvfb_server server;
};

TEST_F(Window, OpensInFirstGraphicsModeClosesWithDefaultMode) {
  EXPECT_FALSE(display_window_open());
  ASSERT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
  EXPECT_TRUE(display_window_open());
  struct mode_case {
    int16_t adapter, monitor, mode;
    int output_width, output_height;
  };
  const mode_case cases[] = {
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, GFX_MODE_VGA_16, 1280, 960},
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, GFX_MODE_EGA_16_350, 1280, 960},
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR, GFX_MODE_CGA_2, 1280, 960},
      {GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO, GFX_MODE_HERCULES, 1440, 1080},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.mode);
    gfx_set_adapter(c.adapter, c.monitor);
    ASSERT_GT(gfx_set_video_mode(c.mode), 0);
    pump_for(std::chrono::milliseconds(50));
    display_geometry g;
    ASSERT_TRUE(display_get_geometry(&g));
    EXPECT_EQ(g.output_width, c.output_width);
    EXPECT_EQ(g.output_height, c.output_height);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, c.output_width);
    EXPECT_EQ(g.height, c.output_height);
  }
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  EXPECT_FALSE(display_window_open());
}

// A --scale that does not fit the usable area (1600 x 1200 here) gives the
// largest that does, said once on standard error.
TEST_F(Window, AScaleTooLargeForTheScreenGivesTheLargestThatFits) {
  display_options options;
  options.scale = 4;
  display_configure(options);
  testing::internal::CaptureStderr();
  ASSERT_EQ(gfx_set_video_mode(GFX_MODE_VGA_16), 30);
  pump_for(std::chrono::milliseconds(50));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "quorvel: --scale 4 does not fit the screen (1600x1200 usable); using --scale 2\n");
  display_geometry g;
  ASSERT_TRUE(display_get_geometry(&g));
  EXPECT_EQ(g.output_width, 1280);
  EXPECT_EQ(g.output_height, 960);
}

TEST_F(Window, KeysBecomeBiosKeyWordsFullScreenKeysNeverArrive) {
  open();
  struct key_case {
    const char* xkey;
    int32_t word;
  };
  const key_case cases[] = {
      {"Escape", 0x011B}, {"Return", 0x1C0D},  {"KP_Enter", 0x1C0D},  {"Up", 0x4800},      {"Left", 0x4B00},
      {"Right", 0x4D00},  {"Down", 0x5000},    {"KP_Up", 0x4800},     {"KP_Left", 0x4B00}, {"Prior", 0x4900},
      {"Next", 0x5100},   {"Home", 0x4700},    {"End", 0x4F00},       {"F1", 0x3B00},      {"F10", 0x4400},
      {"a", 0x1E61},      {"shift+a", 0x1E41}, {"ctrl+c", 0x2E03},    {"alt+x", 0x2D00},   {"7", 0x0837},
      {"space", 0x3920},  {"Tab", 0x0F09},     {"BackSpace", 0x0E08},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.xkey);
    xdotool(server, {"key", c.xkey});
    EXPECT_EQ(next_key(), c.word);
  }
  // F11 and Alt+Enter toggle full screen; the next key read is the one after them.
  xdotool(server, {"key", "F11"});
  xdotool(server, {"key", "alt+Return"});
  xdotool(server, {"key", "b"});
  EXPECT_EQ(next_key(), 0x3062);
  EXPECT_FALSE(keyboard_key_waiting());
}

TEST_F(Window, ShiftFlagsFollowTheModifiersHeld) {
  open();
  struct flag_case {
    const char* xkey;
    uint8_t flags;
  };
  const flag_case cases[] = {
      {"Shift_L", KEY_FLAG_LEFT_SHIFT},
      {"62",
       KEY_FLAG_RIGHT_SHIFT},  // right Shift by its key code: the name makes xdotool hold Shift_L as well
      {"Control_L", KEY_FLAG_CTRL},
      {"Alt_L", KEY_FLAG_ALT},
  };
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.xkey);
    xdotool(server, {"keydown", c.xkey});
    EXPECT_TRUE(pump_until([&] { return bios_shift_flags() == c.flags; })) << int{bios_shift_flags()};
    xdotool(server, {"keyup", c.xkey});
    EXPECT_TRUE(pump_until([&] { return bios_shift_flags() == 0; }));
  }
  EXPECT_FALSE(keyboard_key_waiting());  // modifiers alone type nothing
}

TEST_F(Window, MouseFollowsSystemPointerOneToOneOverPicture) {
  const std::string id = open();
  // Scale 2: window pixel (201, 301) lies over framebuffer pixel (100, 150).
  xdotool(server, {"mousemove", "--window", id, "201", "301"});
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  EXPECT_TRUE(pump_until([&] {
    mouse_get_status(&buttons, &x, &y);
    return x == 100 && y == 150;
  })) << x
      << "," << y;
  xdotool(server, {"mousedown", "1"});
  EXPECT_TRUE(pump_until([&] {
    mouse_get_status(&buttons, &x, &y);
    return buttons == 1;
  }));
  xdotool(server, {"mousedown", "3"});
  EXPECT_TRUE(pump_until([&] {
    mouse_get_status(&buttons, &x, &y);
    return buttons == 3;
  }));
  xdotool(server, {"mouseup", "1"});
  xdotool(server, {"mouseup", "3"});
  EXPECT_TRUE(pump_until([&] {
    mouse_get_status(&buttons, &x, &y);
    return buttons == 0;
  }));
  // The driver's range holds the position whatever the system pointer does.
  mouse_set_x_range(0, 50);
  xdotool(server, {"mousemove", "--window", id, "401", "301"});
  EXPECT_TRUE(pump_until([&] {
    mouse_get_status(&buttons, &x, &y);
    return x == 50 && y == 150;
  })) << x
      << "," << y;
  mouse_set_x_range(0, 639);

  // Setting the position moves the system pointer there too, and the motion
  // that this makes does not move the driver away again.
  mouse_set_position(300, 200);
  pump_for(std::chrono::milliseconds(100));
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  std::string where = xdotool(server, {"getmouselocation", "--shell"});
  std::string geometry = xdotool(server, {"getwindowgeometry", "--shell", id});
  auto value = [](const std::string& text, const std::string& key) {
    const size_t at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
  };
  EXPECT_EQ(value(where, "X") - value(geometry, "X"), 601) << where << geometry;
  EXPECT_EQ(value(where, "Y") - value(geometry, "Y"), 401) << where << geometry;
}

// A quick click (a touchpad tap) brings its press and its release in one
// pump; the driver still reports the button down as long as a click lasts.
TEST_F(Window, AClickFasterThanAPollIsHeldAsLongAsAClick) {
  const std::string id = open();
  xdotool(server, {"mousemove", "--window", id, "201", "301"});
  pump_for(std::chrono::milliseconds(100));
  for (const char* button : {"1", "3"}) {
    SCOPED_TRACE(button);
    const uint16_t bit = button[0] == '1' ? 1 : 2;
    xdotool(server, {"click", button});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both events are waiting now
    uint16_t buttons = 0;
    int16_t x, y;
    EXPECT_TRUE(pump_until([&] {
      mouse_get_status(&buttons, &x, &y);
      return buttons == bit;
    }));
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(buttons, bit);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mouse_get_status(&buttons, &x, &y);  // the last query that may see it
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(buttons, 0);
  }
}

TEST_F(Window, CursorDrawnOverThePictureNeverIntoTheFramebuffer) {
  open();
  gfx_set_colour(1);
  gfx_rectangle(true, 0, 0, 639, 479);
  mouse_input_move(200, 100);
  const uint64_t generation = gfx_generation();
  mouse_show_cursor();
  display_present_now();
  const std::vector<uint32_t>& picture = display_presented_picture();
  ASSERT_EQ(picture.size(), 640u * 480u);
  const uint32_t blue = 0xFF0000AA;
  EXPECT_EQ(picture[100 * 640 + 200], 0xFF000000u);  // the arrow's tip: its outline
  EXPECT_EQ(picture[105 * 640 + 202], 0xFFFFFFFFu);  // inside the arrow
  EXPECT_EQ(picture[100 * 640 + 199], blue);
  EXPECT_EQ(picture[99 * 640 + 200], blue);
  EXPECT_EQ(gfx_generation(), generation);
  EXPECT_EQ(gfx_get_pixel(200, 100), 1);
  EXPECT_EQ(gfx_get_pixel(202, 105), 1);
  mouse_hide_cursor();
  display_present_now();
  EXPECT_EQ(display_presented_picture()[100 * 640 + 200], blue);
}

void end_with_seven() { program_exit(7); }

TEST_F(Window, ClosingTheWindowRunsTheCloseAction) {
  open();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  display_set_close_action(end_with_seven);
  SDL_PushEvent(&event);
  EXPECT_EQ(exit_status([] {
              for (int i = 0; i < 1000; i++) bios_key_peek();
            }),
            7);
  EXPECT_TRUE(display_close_requested());
}

TEST_F(Window, ClosingTheWindowWithoutAnActionEndsWithStatusZero) {
  open();
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  // A blocking read with no key ends as well.
  EXPECT_EQ(exit_status([] { bios_key_read(); }), 0);
}

// At shutdown SDL puts back the X error handler it found when it started, then
// closes its connections; an error read then (its wake-up message reaching a
// window already destroyed, on a busy server) must not end the program. Here a
// request naming a destroyed window is left unread until the shutdown.
TEST_F(Window, ErrorLeftForShutdownNamingGoneWindowIsHarmless) {
  EXPECT_EXIT(
      {
        gfx_set_video_mode(GFX_MODE_VGA_16);
        void* connection = sdl_x_connection();
        if (!connection) std::_Exit(3);
        gfx_set_video_mode(GFX_DEFAULT_MODE);  // the window goes; the connection stays
        leave_unread_x_error(connection);
        display_shutdown();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Window, WindowKeysAndMouseAreIgnoredWhileAScriptPlays) {
  const std::string id = open();
  std::string error;
  ASSERT_TRUE(script_load_text("test", "move 10 20\nwait 100000\n", &error)) << error;
  xdotool(server, {"mousemove", "--window", id, "401", "301"});
  xdotool(server, {"key", "a"});
  pump_for(std::chrono::milliseconds(200));
  uint16_t buttons;
  int16_t x, y;
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_FALSE(keyboard_key_waiting());
  script_unload();
}

TEST(NoDisplay, OpeningAWindowFailsWithAClearMessage) {
  setenv("DISPLAY", ":32000", 1);  // no server there
  setenv("SDL_VIDEODRIVER", "x11", 1);
  display_options options;
  display_configure(options);
  gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] { gfx_set_video_mode(GFX_MODE_VGA_16); }), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("quorvel: cannot open a window: ", 0), 0u) << err;
  EXPECT_NE(err.find("; use --headless to run without a display\n"), std::string::npos) << err;
  EXPECT_EQ(display_error().rfind("cannot open a window: ", 0), 0u);
  EXPECT_FALSE(display_window_open());
  display_shutdown();
}

// On a machine without any display SDL falls back to a driver that draws
// nowhere; the planner must say so rather than wait for input that never comes.
TEST(NoDisplay, ThePlannerWithoutAnyDisplaySaysSoAndEnds) {
  network_description net;
  net.node(100, 100, "West").node(300, 200, "East").link(1, 2, 300);
  const std::string dir = make_test_dir();
  write_network(dir, net);
  write_file(dir + "/quit.txt", "wait 5\nclick left\nwait 20\nmove 530 8\nwait 20\nclick left\nwait 1000\n");
  run_result r = run_program(installed_programs::env,
                             {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                              installed_path(installed_programs::timeout), "20", QUORVEL_BIN, "--script",
                              "quit.txt", net.parameter_name},
                             dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot open a window: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("use --headless"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// The planner itself in a window: a script clicks through the start and
// chooses Quit; the program ends with status 0 and its exit notice.
TEST(PlannerWindow, RunsAScriptInAWindowAndQuits) {
  xvfb_server server;
  if (!server.ok()) GTEST_SKIP() << server.error();
  network_description net;
  net.node(10, 10, "Alpha").node(20, 15, "Beta").node(30, 5, "Gamma");
  net.link(1, 2, 100).link(2, 3, 250);
  const std::string dir = make_test_dir();
  write_network(dir, net);
  write_file(dir + "/quit.txt",
             "wait 5\n"
             "click left        # ends the start-up wait\n"
             "wait 20\n"
             "move 530 8        # the Quit cell of the menu bar\n"
             "wait 20\n"
             "click left\n"
             "wait 1000\n");
  run_result r = run_program(QUORVEL_BIN, {"--script", "quit.txt", "--scale", "1"}, dir,
                             {server.display_env(), "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(r.out.empty());  // the exit notice
  // Without a display the planner says so and suggests --headless.
  run_result none =
      run_program(QUORVEL_BIN, {"--script", "quit.txt"}, dir, {"DISPLAY=:32000", "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("cannot open a window: "), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("use --headless"), std::string::npos) << none.err;
}

}  // namespace
