// The mouse driver: reset, the cursor's visible flag, ranges and clamping.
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

// Window events: a press released before any status query read it still
// reads as down once; a press read before its release is not held longer.
TEST_F(Mouse, AWindowPressReleasedBeforeAQueryIsReportedOnce) {
  uint16_t buttons;
  int16_t x, y;
  mouse_input_button_event(0, true);
  mouse_input_button_event(0, false);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 1);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);

  mouse_input_button_event(1, true);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 2);
  mouse_input_button_event(1, false);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);

  // Press, release and press again before a query: down, and it stays down.
  mouse_input_button_event(0, true);
  mouse_input_button_event(0, false);
  mouse_input_button_event(0, true);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 1);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 1);
  mouse_input_button_event(0, false);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);

  // A reset forgets a release still to come.
  mouse_input_button_event(0, true);
  mouse_input_button_event(0, false);
  mouse_reset();
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);
}

}  // namespace
