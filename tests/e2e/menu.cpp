// The menu loop in scripted sessions: the highlight, Quit, the right click
// to the help pages and a press that is already down.
#include "session.h"

namespace {

// The notice at the right end of the bar: columns 71 to 80.
bool same_notice(const indexed_png& a, const indexed_png& b) {
  for (int y = 0; y < 16; ++y)
    for (int x = 560; x < 640; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

TEST(MenuSession, HighlightFollowsTheMouseCellByCell) {
  struct position {
    int x, y;
    int cell;
  };
  const std::vector<position> positions = {
      {28, 8, 0},  {55, 8, 0},  {56, 8, 1},    {120, 3, 2}, {168, 15, 3}, {250, 8, 4},
      {290, 8, 5}, {300, 8, 5}, {380, 8, 6},   {420, 1, 7}, {480, 8, 8},  {532, 8, 9},
      {559, 8, 9}, {639, 8, 9}, {639, 300, 9}, {0, 0, 0},
  };
  std::string script = mouse_start();
  script += "snap start.png\n";
  for (size_t i = 0; i < positions.size(); ++i)
    script += "move " + std::to_string(positions[i].x) + " " + std::to_string(positions[i].y) +
              "\nwait 4\nsnap h" + std::to_string(i) + ".png\n";
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  indexed_png start = s.snap("start.png");
  EXPECT_EQ(highlighted_cells(start), std::vector<int>{0});
  // Cell 0 carries the highlight; the other labels read as written.
  EXPECT_EQ(screen_text(start, 1, 8, 63), "Shrink  Zoom   Route  Block  Place  Coord IsoDis IsoTim  Quit  ");
  for (size_t i = 0; i < positions.size(); ++i) {
    indexed_png h = s.snap("h" + std::to_string(i) + ".png");
    EXPECT_EQ(highlighted_cells(h), std::vector<int>{positions[i].cell}) << "position " << i;
    // The pointer never reaches the notice, so its cells never change.
    EXPECT_TRUE(same_notice(h, start)) << "position " << i;
    // The map below the bar is not touched by the highlight.
    EXPECT_TRUE(same_rows(h, start, 16, 479)) << "position " << i;
  }
  // Moving within one cell draws nothing.
  EXPECT_TRUE(same_pixels(s.snap("h6.png"), s.snap("h7.png")));
  EXPECT_TRUE(same_pixels(s.snap("h11.png"), s.snap("h13.png")));
}

TEST(MenuSession, QuitEndsWithTheExitNotice) {
  session s(std::string(mouse_start()) + mouse_quit());
  EXPECT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(s.result.out, exit_notice());
}

TEST(MenuSession, KeyboardQuitEndsWithTheExitNotice) {
  session s(std::string(keyboard_start()) + "key Left\nwait 8\nkey Enter\nwait 30\n", {"--no-mouse"});
  EXPECT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(s.result.out, exit_notice());
}

// A right click over " Quit  " opens the help pages; after them the pointer
// starts on " Place " and a right click on " Quit  " again does not quit.
TEST(MenuSession, RightClickOnQuitOpensTheHelp) {
  std::string script = mouse_start();
  script += click_cell(quit_cell, "right") + "wait 5\nsnap help.png\n";
  script += click_cell(4) + "wait 5\nsnap after.png\n";
  script += click_cell(quit_cell, "right") + "wait 5\nsnap help2.png\n";
  script += click_cell(4) + "wait 5\n";
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(s.result.out, exit_notice());

  indexed_png help = s.snap("help.png");
  EXPECT_EQ(screen_text(help, 1, 8, 28), " PgUp   First  Last   Quit  ");  // " PgDn  " highlighted
  EXPECT_EQ(highlighted_cells(help), std::vector<int>{0});
  EXPECT_EQ(screen_text(help, 1, 50, 9), " Page  1/");
  indexed_png after = s.snap("after.png");
  EXPECT_EQ(highlighted_cells(after), std::vector<int>{place_cell});
  EXPECT_EQ(screen_text(after, 1, 1, 7), " Clear ");
  EXPECT_EQ(screen_text(s.snap("help2.png"), 1, 8, 28), " PgUp   First  Last   Quit  ");
}

// A press already down at the first poll of a cycle runs the last command
// again, without drawing a highlight: here Coord, ended with the right
// button while the left one goes down.
TEST(MenuSession, PressAlreadyDownRepeatsTheLastCommand) {
  std::string script = mouse_start();
  script += click_cell(coord_cell) + "move 100 100\nwait 5\n";
  script += "press right\nwait 1\nrelease right\npress left\nwait 30\nsnap down.png\nrelease left\nwait 10\n";
  script += "snap again.png\nclick right\nwait 5\n";
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  indexed_png down = s.snap("down.png");
  EXPECT_TRUE(highlighted_cells(down).empty());
  EXPECT_EQ(screen_text(down, 1, 1, 70), std::string(70, ' '));  // labels blanked for the command
  view_model view(session_network());
  indexed_png again = s.snap("again.png");
  EXPECT_EQ(screen_text(again, 1, 28, 15), view.coord_x(vga_map_right / 2, vga_map_bottom / 2));
  EXPECT_EQ(screen_text(again, 1, 48, 15), view.coord_y(vga_map_right / 2, vga_map_bottom / 2));
}

// Without a mouse the highlight moves with Left and Right and wraps; Up and
// Down change nothing; every cycle starts on cell 0; Esc opens the help.
TEST(MenuSession, KeyboardHighlight) {
  std::string script = keyboard_start();
  script += "wait 5\nsnap k0.png\n";
  script += "key Right\nwait 5\nkey Right\nwait 5\nkey Right\nwait 5\nsnap k3.png\n";
  script += "key Up\nwait 5\nkey Down\nwait 5\nsnap k3b.png\n";
  script += "key Left\nwait 5\nkey Left\nwait 5\nkey Left\nwait 5\nkey Left\nwait 5\nsnap k9.png\n";
  script += "key Right\nwait 5\nsnap k0b.png\n";
  script += "key shift+Left\nwait 5\nsnap k9b.png\n";
  script += "key Esc\nwait 20\nsnap help.png\n";
  script += "key Left\nwait 5\nkey Enter\nwait 20\nsnap back.png\n";
  script += "key Left\nwait 5\nkey Enter\nwait 30\n";
  session s(script, {"--no-mouse"});
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(s.result.out, exit_notice());

  indexed_png k0 = s.snap("k0.png");
  EXPECT_EQ(highlighted_cells(k0), std::vector<int>{0});
  // On the bar only the highlight marks the cell: the arrow drawn at (0, 1)
  // when the cycle started is gone.
  EXPECT_EQ(count_colour(k0, 0, 0, 7, 15, bar_highlight_colour()), 8 * 16);
  EXPECT_EQ(highlighted_cells(s.snap("k3.png")), std::vector<int>{3});
  EXPECT_TRUE(same_pixels(s.snap("k3.png"), s.snap("k3b.png")));
  EXPECT_EQ(highlighted_cells(s.snap("k9.png")), std::vector<int>{9});
  EXPECT_EQ(highlighted_cells(s.snap("k0b.png")), std::vector<int>{0});
  EXPECT_EQ(highlighted_cells(s.snap("k9b.png")), std::vector<int>{9});
  indexed_png help = s.snap("help.png");
  EXPECT_EQ(screen_text(help, 1, 8, 28), " PgUp   First  Last   Quit  ");
  indexed_png back = s.snap("back.png");
  EXPECT_EQ(highlighted_cells(back), std::vector<int>{0});
  EXPECT_EQ(screen_text(back, 1, 8, 7), "Shrink ");
}

}  // namespace

namespace {

// Route, Block, Place, IsoDis and IsoTim begin by picking a node: the bar
// shows the number line of the node under the pointer; the right button
// cancels the pick and the loop goes on.
TEST(MenuSession, PickingCommandsAreDispatched) {
  view_model view(session_network());
  int16_t sx, sy;
  world_to_screen(5000, 1000, &sx, &sy);  // node 3, "South"
  std::string script = mouse_start();
  for (int cell : {route_cell, block_cell, place_cell, isodis_cell, isotim_cell})
    script += click_cell(cell) + "move " + std::to_string(sx + 3) + " " + std::to_string(sy - 2) +
              "\nwait 10\nsnap c" + std::to_string(cell) + ".png\nclick right\nwait 10\n";
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  for (int cell : {route_cell, block_cell, place_cell, isodis_cell, isotim_cell}) {
    indexed_png p = s.snap("c" + std::to_string(cell) + ".png");
    EXPECT_EQ(screen_text(p, 1, 28, 21), "v     3 x 5000 y 1000") << "cell " << cell;
    EXPECT_EQ(screen_text(p, 1, 1, 5), "South") << "cell " << cell;
  }
}

}  // namespace
