// A real window under Xvfb, driven by the window system's own input
// (xdotool): the pointer moves to " Quit  " and clicks; the planner ends
// with status 0 and the exit notice. And what the window shows, read back
// from the X server with xwd, pixel by pixel against the framebuffer's
// snapshot of the same moment.
#include <chrono>
#include <thread>

#include "installed.h"
#include "platform/display.h"
#include "session.h"
#include "xvfb.h"

namespace {

TEST(WindowSession, QuitWithTheWindowSystemsMouse) {
  namespace programs = installed_programs;
  if (!installed_all({programs::sh, programs::xvfb, programs::xdotool, programs::timeout})) return;
  std::string dir = make_test_dir();
  write_network(dir, session_network());
  // Xvfb picks a free display number and writes it to descriptor 3. It
  // must not reset when its last client leaves: the probe below is such a
  // client, and a planner connecting during the reset finds no server.
  std::string script =
      "set -u\n"
      "Xvfb=$1 xdotool=$2 timeout=$3\n"
      "\"$Xvfb\" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>xvfb.display >xvfb.log 2>&1 &\n"
      "xvfb=$!\n"
      "trap 'kill $xvfb 2>/dev/null' EXIT\n"
      "for i in $(seq 300); do [ -s xvfb.display ] && break; sleep 0.1; done\n"
      "export DISPLAY=:$(head -n 1 xvfb.display)\n"
      "for i in $(seq 150); do \"$xdotool\" getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done\n"
      // The system's display libraries keep a few blocks to the end; a
      // sanitizer build must not count them as the planner's leaks.
      "ASAN_OPTIONS=detect_leaks=0 \"$timeout\" 120 '" QUORVEL_BIN
      "' --scale 1 net.qvl >planner.out 2>planner.err &\n"
      "planner=$!\n"
      "window=''\n"
      "for i in $(seq 300); do\n"
      "  window=$(\"$xdotool\" search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1)\n"
      "  [ -n \"$window\" ] && break\n"
      "  kill -0 $planner 2>/dev/null || break\n"
      "  sleep 0.1\n"
      "done\n"
      "[ -n \"$window\" ] || { echo 'no window' >&2; kill $planner 2>/dev/null; exit 90; }\n"
      "sleep 1\n"
      // A button ends the wait after loading (held a while, as a person's
      // click is); then the pointer goes to the middle of \" Quit  \"
      // (framebuffer pixel 532, 8) and clicks. On a busy machine the
      // planner may not have reached its wait or its menu yet: the click on
      // \" Quit  \" is repeated until the planner has ended (a click that
      // lands on the start pause only ends that pause).
      "\"$xdotool\" mousemove --window $window 300 300 mousedown 1 sleep 0.2 mouseup 1\n"
      "for i in $(seq 20); do\n"
      "  sleep 1\n"
      "  kill -0 $planner 2>/dev/null || break\n"
      "  \"$xdotool\" mousemove --window $window 532 8 sleep 0.5 mousemove --window $window 533 8 \\\n"
      "    mousedown 1 sleep 0.2 mouseup 1 2>/dev/null\n"
      "done\n"
      "wait $planner\n"
      "status=$?\n"
      "cat planner.out\n"
      "exit $status\n";
  write_file(dir + "/window.sh", script);
  run_result r = run_program(
      programs::sh, {"window.sh", programs::xvfb.path, programs::xdotool.path, programs::timeout.path}, dir);
  EXPECT_EQ(r.status, 0) << r.err << read_file(dir + "/planner.err") << read_file(dir + "/xvfb.log");
  EXPECT_EQ(r.out, exit_notice());
}

// What the window must show for a framebuffer snapshot on an output of
// width x height pixels: the picture at the rectangle display_fit gives,
// output pixel (ox, oy) showing framebuffer pixel ((ox - x) * fb_width / w,
// (oy - y) * fb_height / h), black around it.
std::vector<uint32_t> expected_window(const indexed_png& fb, int width, int height) {
  const display_geometry fit = display_fit(width, height, fb.width, fb.height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0);
  for (int oy = fit.y; oy < fit.y + fit.height; oy++) {
    for (int ox = fit.x; ox < fit.x + fit.width; ox++) {
      const int index = fb.at((ox - fit.x) * fb.width / fit.width, (oy - fit.y) * fb.height / fit.height);
      const unsigned char* rgb = &fb.palette[3 * static_cast<size_t>(index)];
      out[static_cast<size_t>(oy) * width + ox] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
  }
  return out;
}

// Compares a grab with the snapshot. The driver's arrow is drawn over the
// picture, not into the framebuffer: with `cursor`, differences are allowed
// where they all lie in one arrow-sized box (12 x 17 framebuffer pixels) and
// are black or white. Returns "" when they agree, else what differs.
std::string compare(const x_image& grab, const indexed_png& fb, bool cursor) {
  const std::vector<uint32_t> want = expected_window(fb, grab.width, grab.height);
  const display_geometry fit = display_fit(grab.width, grab.height, fb.width, fb.height);
  int differing = 0, first_x = -1, first_y = -1, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool only_black_and_white = true;
  for (int y = 0; y < grab.height; y++) {
    for (int x = 0; x < grab.width; x++) {
      const uint32_t got = grab.at(x, y);
      if (got == want[static_cast<size_t>(y) * grab.width + x]) continue;
      if (differing++ == 0) {
        first_x = x;
        first_y = y;
      }
      only_black_and_white &= got == 0 || got == 0xFFFFFF;
      const int fx = fit.width > 0 ? (x - fit.x) * fb.width / fit.width : x;
      const int fy = fit.height > 0 ? (y - fit.y) * fb.height / fit.height : y;
      left = std::min(left, fx);
      right = std::max(right, fx);
      top = std::min(top, fy);
      bottom = std::max(bottom, fy);
    }
  }
  if (differing == 0) return "";
  if (cursor && only_black_and_white && right - left < 12 && bottom - top < 17) return "";
  char text[200];
  std::snprintf(text, sizeof text, "%d pixels of %dx%d differ, the first at (%d, %d): %06X instead of %06X",
                differing, grab.width, grab.height, first_x, first_y, grab.at(first_x, first_y),
                want[static_cast<size_t>(first_y) * grab.width + first_x]);
  return text;
}

// Writes a grab as a PPM file, to look at when a comparison fails.
void write_ppm(const std::string& path, const x_image& grab) {
  std::string bytes = "P6\n" + std::to_string(grab.width) + " " + std::to_string(grab.height) + "\n255\n";
  for (uint32_t p : grab.pixels) {
    bytes += static_cast<char>(p >> 16);
    bytes += static_cast<char>(p >> 8);
    bytes += static_cast<char>(p);
  }
  write_file(path, bytes);
}

// Grabs the window until it shows the snapshot, for up to ten seconds (the
// planner may still be drawing); returns "" or the last difference, and
// leaves the last grab in `keep` (a PPM file) when they differ.
std::string wait_for_picture(const xvfb_server& server, const std::string& window, const indexed_png& fb,
                             bool cursor, int width, int height, const std::string& keep) {
  std::string last = "no grab";
  x_image grab;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    std::string error;
    if (!grab_window(server, window, &grab, &error)) return error;
    if (grab.width != width || grab.height != height) {
      last = "the window is " + std::to_string(grab.width) + "x" + std::to_string(grab.height) + ", not " +
             std::to_string(width) + "x" + std::to_string(height);
    } else {
      last = compare(grab, fb, cursor);
      if (last.empty()) return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  write_ppm(keep, grab);
  return last + " (the grab: " + keep + ")";
}

struct picture_case {
  const char* name;
  std::vector<std::string> options;
  bool network;               // false: an empty directory, a fatal error
  std::string window_script;  // "" : no script, the window's own wait
  std::string reference;      // headless script making ref.png, when the window has no script
  bool click;                 // a left click on the window once it is there
  bool cursor;
  int width, height;  // the window on a 1920 x 1080 screen
  bool toggle_fullscreen;
};

// The window, read back from the X server, shows exactly the framebuffer:
// on the first frame and while the planner waits for a key (no script), in
// a fatal error's wait, after a click, on the help page, in the CGA and
// Hercules modes, at scale 1 and 2, and in full screen and back.
TEST(WindowPicture, TheWindowShowsExactlyTheFramebuffer) {
  xvfb_server server(1920, 1080);
  if (!installed_all({installed_programs::xwd})) return;
  if (!server.ok()) GTEST_SKIP() << server.error();
  const std::string hold = "snap ref.png\nwait 1000000000\n";
  const picture_case cases[] = {
      {"start", {}, true, "", "snap ref.png\n", false, false, 1280, 960, false},
      {"start_scale_1", {"--scale", "1"}, true, "", "snap ref.png\n", false, false, 640, 480, false},
      {"start_cga",
       {"--adapter", "cga", "--no-mouse"},
       true,
       "",
       "snap ref.png\n",
       false,
       false,
       1280,
       960,
       false},
      {"start_hercules",
       {"--adapter", "hercules"},
       true,
       "",
       "snap ref.png\n",
       false,
       false,
       720,
       540,
       false},
      {"fatal", {}, false, "", "snap ref.png\n", false, false, 1280, 960, false},
      {"map_after_click",
       {},
       true,
       "",
       "move 150 150\nsnap before.png\nwait 5\nclick left\nwait 30\nsnap ref.png\n",
       true,
       true,
       1280,
       960,
       false},
      {"help",
       {"--scale", "2"},
       true,
       std::string(mouse_start()) + click_cell(clear_cell, "right") + "wait 5\n" + hold,
       "",
       false,
       true,
       1280,
       960,
       false},
      {"map_full_screen",
       {"--scale", "1"},
       true,
       std::string(mouse_start()) + "wait 30\n" + hold,
       "",
       false,
       true,
       640,
       480,
       true},
  };
  for (const picture_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_test_dir(c.name);
    if (c.network) {
      network_description net = session_network();
      write_network(dir, net);
      net.parameter_name = "netBW.QVL";  // what a two-colour screen reads
      write_network(dir, net);
    }
    std::vector<std::string> args = c.options;
    run_result reference;
    if (c.window_script.empty()) {
      write_file(dir + "/reference.txt", c.reference);
      std::vector<std::string> headless = c.options;
      headless.insert(headless.end(), {"--headless", "--script", "reference.txt"});
      reference = run_program(QUORVEL_BIN, headless, dir);
      ASSERT_EQ(reference.status, c.network ? 3 : 1) << reference.err;
    } else {
      write_file(dir + "/window.txt", c.window_script);
      args.insert(args.end(), {"--script", "window.txt"});
    }
    background_program planner(QUORVEL_BIN, args, dir, {server.display_env(), "SDL_VIDEODRIVER=x11"});
    const std::string window = find_window(server, "Quorvel");
    ASSERT_FALSE(window.empty()) << planner.stop().err;
    if (c.click) {
      // The pointer where the reference has it (framebuffer pixel 150, 150 at
      // scale 2), and the click once the start screen is there and waits for it.
      xdotool(server, {"mousemove", "--window", window, "301", "301"});
      indexed_png before;
      std::string error;
      ASSERT_TRUE(read_indexed_png(dir + "/before.png", &before, &error)) << error;
      EXPECT_EQ(wait_for_picture(server, window, before, false, c.width, c.height, dir + "/before.ppm"), "");
      // A quick click, its press and release a moment apart: on a busy
      // planner (a sanitizer build under a full test run) both can come in
      // one poll, or in the two polls for the left and the right button.
      xdotool(server, {"click", "1"});
    }
    // The snapshot may still be being written: read it until it reads whole.
    indexed_png fb;
    std::string error;
    for (int i = 0; i < 200 && !read_indexed_png(dir + "/ref.png", &fb, &error); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(read_indexed_png(dir + "/ref.png", &fb, &error)) << error << planner.stop().err;
    EXPECT_EQ(wait_for_picture(server, window, fb, c.cursor, c.width, c.height, dir + "/window.ppm"), "");
    if (c.toggle_fullscreen) {
      xdotool(server, {"key", "--window", window, "F11"});
      EXPECT_EQ(wait_for_picture(server, window, fb, c.cursor, 1920, 1080, dir + "/full.ppm"), "")
          << "in full screen";
      xdotool(server, {"key", "--window", window, "F11"});
      EXPECT_EQ(wait_for_picture(server, window, fb, c.cursor, c.width, c.height, dir + "/back.ppm"), "")
          << "back from full screen";
      const std::string geometry = xdotool(server, {"getwindowgeometry", window});
      EXPECT_NE(geometry.find("Position: 640,300"), std::string::npos) << geometry;
    }
    const background_program::result r = planner.stop();
    // A fatal error in the window writes the same line on standard error as headless.
    if (!c.network) {
      EXPECT_EQ(r.err, reference.err.substr(0, reference.err.find('\n') + 1));
    }
  }
}

}  // namespace
