// The pointer layer without a mouse, driven through the real keyboard
// buffer: the Enter and Esc emulation, the arrow moves and the CROSSHAIR.
#include "pointer/pointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "in_process.h"
#include "network/network.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "state/screen.h"

namespace {

constexpr uint16_t enter_key = 0x1C0D, esc_key = 0x011B, right_key = 0x4D00, left_key = 0x4B00,
                   up_key = 0x4800, down_key = 0x5000, letter_a = 0x1E61;
constexpr int16_t arrow_colour = 14;

struct typed {
  uint16_t word;
  uint8_t flags;
};

class PointerLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_get_video_config(&video_config);
    colour_table[34] = arrow_colour;
    keyboard_input_flags(0);
    kbd_x = 3;
    kbd_y = 1;
    kbd_x_min = 0;
    kbd_x_max = 9;
    kbd_y_min = 1;
    kbd_y_max = 5;
    gfx_set_clip_region(0, 0, 639, 479);
    gfx_clear_screen();
    keyboard_pointer();
  }

  static void type(const std::vector<typed>& keys) {
    for (const auto& k : keys) keyboard_input_key(k.word, k.flags);
  }
};

// One poll sequence: keys typed beforehand, then polls of the left (L) or
// right (R) button with the result each must give, then where the pointer
// stands and what the counters hold.
struct poll_case {
  const char* name;
  std::vector<typed> keys;
  std::string polls;
  std::vector<int16_t> results;
  int16_t x, y;
  int16_t enter, escape;
};

TEST_F(PointerLayer, PollSequences) {
  const std::vector<poll_case> cases = {
      {"no key", {}, "LR", {0, 0}, 3, 1, 0, 0},
      {"enter: 5, five 1s, then a new read",
       {{enter_key, 0}, {right_key, 0}},
       "LLLLLLL",
       {5, 1, 1, 1, 1, 1, 0},
       4,
       1,
       0,
       0},
      {"enter read by the right button", {{enter_key, 0}}, "RLLLLLL", {0, 1, 1, 1, 1, 1, 0}, 3, 1, 0, 0},
      {"esc: 5, then five 1s", {{esc_key, 0}}, "RRRRRRR", {5, 1, 1, 1, 1, 1, 0}, 3, 1, 0, 0},
      {"esc read by the left button reaches the right", {{esc_key, 0}}, "LR", {0, 1}, 3, 1, 0, 4},
      {"esc lost to a second left poll", {{esc_key, 0}}, "LLR", {0, 0, 0}, 3, 1, 0, 0},
      {"enter clears a pending esc", {{esc_key, 0}, {enter_key, 0}}, "LLR", {0, 5, 0}, 3, 1, 0, 0},
      {"right arrow by the left button", {{right_key, 0}}, "L", {0}, 4, 1, 0, 0},
      {"left arrow by the right button", {{left_key, 0}}, "R", {0}, 2, 1, 0, 0},
      {"down then up", {{down_key, 0}, {down_key, 0}, {up_key, 0}}, "LLL", {0, 0, 0}, 3, 2, 0, 0},
      {"up from the minimum wraps to the maximum", {{up_key, 0}}, "L", {0}, 3, 5, 0, 0},
      {"down past the maximum wraps to the minimum",
       {{down_key, 0}, {down_key, 0}, {down_key, 0}, {down_key, 0}, {down_key, 0}},
       "LLLLL",
       {0, 0, 0, 0, 0},
       3,
       1,
       0,
       0},
      {"left shift + right past the end lands on the minimum",
       {{right_key, KEY_FLAG_LEFT_SHIFT}},
       "L",
       {0},
       0,
       1,
       0,
       0},
      {"right shift + left past the start lands on the maximum",
       {{left_key, KEY_FLAG_RIGHT_SHIFT}},
       "L",
       {0},
       9,
       1,
       0,
       0},
      {"alt steps by 10", {{down_key, KEY_FLAG_ALT}}, "L", {0}, 3, 1, 0, 0},
      {"ctrl steps by 1", {{right_key, KEY_FLAG_CTRL}}, "L", {0}, 4, 1, 0, 0},
      {"other keys are dropped", {{letter_a, 0}, {right_key, 0}}, "LL", {0, 0}, 4, 1, 0, 0},
      {"a key without scan code is dropped",
       {{0x00E9, KEY_FLAG_ALT}, {enter_key, 0}},
       "LL",
       {0, 5},
       3,
       1,
       5,
       0},
  };
  for (const auto& c : cases) {
    SetUp();
    type(c.keys);
    ASSERT_EQ(c.polls.size(), c.results.size()) << c.name;
    for (size_t i = 0; i < c.polls.size(); ++i) {
      int16_t r = c.polls[i] == 'L' ? left_button_down() : right_button_down();
      EXPECT_EQ(r, c.results[i]) << c.name << ", poll " << i + 1;
    }
    EXPECT_EQ(kbd_x, c.x) << c.name;
    EXPECT_EQ(kbd_y, c.y) << c.name;
    EXPECT_EQ(enter_count, c.enter) << c.name;
    EXPECT_EQ(escape_count, c.escape) << c.name;
    EXPECT_EQ(bios_key_peek(), -1) << c.name << ": keys left in the buffer";
  }
}

// With a mouse, the start screen and the menu ask for the left button and
// then the right one, a status query each, and a command tells choosing from
// cancelling with a few queries more (the route preview's search asks for
// either button, then the route command for the left and the right one). A
// quick click, its press and release in one pump or in the pumps of two
// queries running, must reach each of them.
TEST_F(PointerLayer, AQuickClickReachesEveryQueryThatDecidesOnIt) {
  mouse_present = 1;
  mouse_reset();
  auto down = [](int button) { return button == 0 ? left_button_down() : right_button_down(); };
  auto past_a_click = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  for (int button : {0, 1}) {
    SCOPED_TRACE(button);
    for (bool query_between : {false, true}) {
      SCOPED_TRACE(query_between);
      const auto pressed = std::chrono::steady_clock::now();
      mouse_input_button_event(button, true);
      if (query_between) {
        EXPECT_EQ(down(1 - button), 0);
      }
      mouse_input_button_event(button, false);
      if (!query_between) {
        EXPECT_EQ(down(1 - button), 0);
      }
      EXPECT_EQ(down(button), 1);
      EXPECT_EQ(down(1 - button), 0);
      const int16_t again = down(button);
      // (Only a test thread kept from running for 40 ms could miss it.)
      if (std::chrono::steady_clock::now() - pressed < std::chrono::milliseconds(30)) {
        EXPECT_EQ(again, 1);
      }
      past_a_click();
      down(button);  // the release is done at this query or the one before
      EXPECT_EQ(left_button_down() + right_button_down(), 0);
    }
  }
  mouse_present = 0;
}

// Steps of 10 on the map, with Alt, with either Shift; Ctrl does not count.
TEST_F(PointerLayer, StepsOfTenOnTheMap) {
  kbd_x_min = 0;
  kbd_x_max = 631;
  kbd_y_min = 16;
  kbd_y_max = 472;
  kbd_x = 300;
  kbd_y = 200;
  type({{right_key, KEY_FLAG_LEFT_SHIFT},
        {right_key, KEY_FLAG_RIGHT_SHIFT},
        {down_key, KEY_FLAG_ALT},
        {up_key, KEY_FLAG_CTRL},
        {left_key, 0}});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(left_button_down(), 0);
  EXPECT_EQ(kbd_x, 319);
  EXPECT_EQ(kbd_y, 209);
}

// The arrow, row by row, as the pixels it sets in its 9 x 14 box.
const char* const arrow[14] = {
    "#........", "##.......", "###......", "####.....", "#####....", "######...", "#######..",
    "########.", "#########", "######...", "#...##...", "....##...", ".....##..", ".....##..",
};

TEST_F(PointerLayer, CrosshairImageIsTheArrowInColour34) {
  // Building it left the corner blank.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(gfx_get_pixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(crosshair_ready, 1);
  EXPECT_EQ(crosshair_visible, 0);

  kbd_x = 100;
  kbd_y = 50;
  pointer_show();
  EXPECT_EQ(crosshair_visible, 1);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(gfx_get_pixel(100 + x, 50 + y), arrow[y][x] == '#' ? arrow_colour : 0) << x << "," << y;
}

// The arrow is put with XOR, so that taking it off restores the picture.
TEST_F(PointerLayer, CrosshairIsPutWithXor) {
  // A picture under the pointer: stripes of several colours.
  gfx_set_clip_region(0, 0, 639, 479);
  for (int16_t x = 90; x < 130; ++x) {
    gfx_set_colour(static_cast<int16_t>(x % 16));
    gfx_move_to(x, 40);
    gfx_line_to(x, 80);
  }
  std::vector<uint8_t> before = framebuffer_copy();
  kbd_x = 100;
  kbd_y = 50;

  pointer_show();
  std::vector<uint8_t> shown = framebuffer_copy();
  EXPECT_NE(shown, before);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 9; ++x) {
      int under = before[(50 + y) * 640 + 100 + x];
      EXPECT_EQ(gfx_get_pixel(100 + x, 50 + y), arrow[y][x] == '#' ? (under ^ arrow_colour) : under);
    }
  pointer_show();  // a show of a shown pointer changes nothing
  EXPECT_EQ(framebuffer_copy(), shown);

  pointer_hide();
  EXPECT_EQ(crosshair_visible, 0);
  EXPECT_EQ(framebuffer_copy(), before);
  pointer_hide();
  EXPECT_EQ(framebuffer_copy(), before);
}

TEST_F(PointerLayer, MoveToLeavesTheImageUntilTheNextMove) {
  kbd_x_min = 0;
  kbd_x_max = 631;
  kbd_y_min = 16;
  kbd_y_max = 472;
  kbd_x = 100;
  kbd_y = 100;
  std::vector<uint8_t> blank = framebuffer_copy();
  pointer_show();
  pointer_move_to(300, 200);
  EXPECT_EQ(gfx_get_pixel(100, 100), arrow_colour);  // still where it was drawn
  EXPECT_EQ(gfx_get_pixel(300, 200), 0);
  EXPECT_EQ(crosshair_drawn_x, 100);

  type({{right_key, 0}});
  EXPECT_EQ(left_button_down(), 0);
  EXPECT_EQ(gfx_get_pixel(100, 100), 0);
  EXPECT_EQ(gfx_get_pixel(301, 200), arrow_colour);
  EXPECT_EQ(crosshair_drawn_x, 301);
  EXPECT_EQ(crosshair_drawn_y, 200);

  // Esc takes the image off the screen; the next five polls still read down.
  type({{esc_key, 0}});
  EXPECT_EQ(right_button_down(), 5);
  EXPECT_EQ(crosshair_visible, 0);
  EXPECT_EQ(framebuffer_copy(), blank);
  EXPECT_EQ(right_button_down(), 1);
  EXPECT_EQ(framebuffer_copy(), blank);
}

TEST_F(PointerLayer, ArrowsWhileHiddenDrawNothing) {
  std::vector<uint8_t> blank = framebuffer_copy();
  type({{right_key, 0}, {down_key, 0}});
  EXPECT_EQ(left_button_down(), 0);
  EXPECT_EQ(right_button_down(), 0);
  EXPECT_EQ(kbd_x, 4);
  EXPECT_EQ(kbd_y, 2);
  EXPECT_EQ(framebuffer_copy(), blank);
}

// Without memory for the CROSSHAIR the screen is cleared, the message goes
// to standard output and the program ends with status 1 at once.
TEST_F(PointerLayer, CrosshairAllocationFailure) {
  void* kept = crosshair_image;
  crosshair_ready = 0;
  gfx_set_colour(5);
  gfx_rectangle(true, 10, 10, 200, 200);
  platform_set_heap_limit(platform_heap_in_use() + 8);
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    crosshair_show();
  } catch (const program_exit_request& request) {
    status = request.status;
  }
  std::string out = testing::internal::GetCapturedStdout();
  platform_set_heap_limit(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Not enough memory to allocate CROSSHAIR");
  EXPECT_EQ(gfx_get_pixel(100, 100), 0);
  crosshair_image = kept;
  crosshair_ready = 1;
}

}  // namespace
