// The mouse driver: reset, the cursor's visible flag, ranges and clamping.
#include <chrono>
#include <thread>

#include "input_fixture.h"

namespace {

using Mouse = Input;

TEST_F(Mouse, ResetCentresHidesAndTakesTheWholeScreen) {
  mouse_show_cursor();
  mouse_input_button(0, true);
  mouse_set_x_range(10, 20);
  EXPECT_EQ(mouse_reset(), -1);
  EXPECT_FALSE(mouse_cursor_visible());
  EXPECT_EQ(mouse_buttons_raw(), 0);
  int16_t x, y;
  mouse_get_position_raw(&x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  mouse_input_move(639, 479);
  mouse_get_position_raw(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  mouse_set_installed(false);
  EXPECT_EQ(mouse_reset(), 0);
  mouse_show_cursor();
  EXPECT_FALSE(mouse_cursor_visible());  // no driver, no cursor
}

TEST_F(Mouse, ShowOfAShownCursorChangesNothing) {
  mouse_show_cursor();
  mouse_show_cursor();
  EXPECT_TRUE(mouse_cursor_visible());
  mouse_hide_cursor();  // one hide hides it, however many shows came before
  EXPECT_FALSE(mouse_cursor_visible());
  mouse_hide_cursor();
  mouse_show_cursor();
  EXPECT_TRUE(mouse_cursor_visible());
}

TEST_F(Mouse, RangesClampThePositionAndEveryMove) {
  struct range_case {
    int16_t x_min, x_max, y_min, y_max;
    int16_t move_x, move_y;
    int16_t x, y;  // where the position ends up
  };
  const range_case cases[] = {
      {0, 639, 0, 479, 100, 200, 100, 200},
      {0, 639, 0, 479, -1, 480, 0, 479},
      {10, 20, 30, 40, 5, 50, 10, 40},
      {20, 10, 40, 30, 25, 35, 20, 35},  // minimum above maximum: swapped
      {0, 69, 1, 1, 300, 0, 69, 1},      // a bar's cell range
      {5, 5, 5, 5, 0, 0, 5, 5},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x_min << ".." << c.x_max << ", " << c.y_min << ".." << c.y_max);
    mouse_reset();
    mouse_set_x_range(c.x_min, c.x_max);
    mouse_set_y_range(c.y_min, c.y_max);
    int16_t x, y;
    mouse_input_move(c.move_x, c.move_y);
    mouse_get_position_raw(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    mouse_set_position(c.move_x, c.move_y);
    uint16_t buttons;
    load("wait 5\n");
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // Setting a range moves a position outside it to its nearest edge at once.
  mouse_reset();
  mouse_set_x_range(400, 500);
  mouse_set_y_range(0, 100);
  int16_t x, y;
  mouse_get_position_raw(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 100);
}

TEST_F(Mouse, ButtonsAreBitsZeroAndOne) {
  load("press right\nwait 1\npress left\nwait 1\nrelease right\nwait 1\n");
  uint16_t buttons;
  int16_t x, y;
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 2);
  mouse_get_status(&buttons, &x, &y);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 3);
  mouse_get_status(&buttons, &x, &y);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 1);
}

// Window events: a press reads as down for as long as a person's click lasts
// at least, two status queries and 40 ms, however soon it is released; one
// held that long is released at once.
TEST_F(Mouse, AWindowPressIsHeldAsLongAsAClick) {
  uint16_t buttons;
  int16_t x, y;
  auto status = [&] {
    mouse_get_status(&buttons, &x, &y);
    return buttons;
  };
  auto past_a_click = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  for (int button : {0, 1}) {
    SCOPED_TRACE(button);
    const uint16_t bit = static_cast<uint16_t>(1 << button);
    // Press and release before a query, and with a query between them.
    for (bool query_between : {false, true}) {
      SCOPED_TRACE(query_between);
      const auto pressed = std::chrono::steady_clock::now();
      mouse_input_button_event(button, true);
      if (query_between) {
        EXPECT_EQ(status(), bit);
      }
      mouse_input_button_event(button, false);
      EXPECT_EQ(status(), bit);
      if (!query_between) {
        EXPECT_EQ(status(), bit);
      }
      const uint16_t third = status();
      if (std::chrono::steady_clock::now() - pressed < std::chrono::milliseconds(30)) {
        EXPECT_EQ(third, bit);
      }
      past_a_click();
      status();  // down, unless the 40 ms were over at the query before
      EXPECT_EQ(status(), 0);
    }
    // Held that long already: the release counts at once.
    mouse_input_button_event(button, true);
    EXPECT_EQ(status(), bit);
    EXPECT_EQ(status(), bit);
    past_a_click();
    mouse_input_button_event(button, false);
    EXPECT_EQ(status(), 0);
  }

  // Press, release and press again before a query: down, and it stays down.
  mouse_input_button_event(0, true);
  mouse_input_button_event(0, false);
  mouse_input_button_event(0, true);
  EXPECT_EQ(status(), 1);
  past_a_click();
  EXPECT_EQ(status(), 1);
  EXPECT_EQ(status(), 1);
  mouse_input_button_event(0, false);
  EXPECT_EQ(status(), 0);

  // A reset forgets a release still to come.
  mouse_input_button_event(0, true);
  mouse_input_button_event(0, false);
  mouse_reset();
  EXPECT_EQ(status(), 0);
}

}  // namespace

// Script input played at a keyboard query waits in the input queue until the
// driver's next call; it must still come before what the program does next
// with the driver, as if the driver had taken it at once.
TEST_F(Mouse, InputAtKeyboardQueryComesBeforeProgramsNextCall) {
  struct order_case {
    const char* name;
    void (*program)();  // what the program does after the keyboard query
    int16_t x, y;       // where the driver ends up
  };
  const order_case cases[] = {
      {"set position", [] { mouse_set_position(70, 30); }, 70, 30},
      {"narrow the range", [] { mouse_set_x_range(0, 50); }, 50, 100},
      {"widen the range", [] { mouse_set_x_range(0, 639); }, 100, 100},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.name);
    mouse_reset();
    mouse_set_x_range(0, 100);
    load("move 600 100\npress left\nwait 5\n");
    bios_key_peek();  // the script's move and press are played here
    c.program();
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(buttons, 1);
    script_unload();
  }
}
