// What a command writes or draws for a while is gone when the menu shows
// again, in scripted sessions.
#include <cstdlib>

#include "session.h"

namespace {

// Hercules geometry: 720 x 348, cells of 8 x 14, 90 text columns.
constexpr int herc_bar_y = 7;
inline int herc_cell_x(int cell) { return 56 * cell + 28; }

std::string herc_click_cell(int cell) {
  return "move " + std::to_string(herc_cell_x(cell)) + " " + std::to_string(herc_bar_y) +
         "\nwait 3\nclick left\nwait 5\n";
}

// Trip totals wider than their fields run past column 80; on a screen of 90
// columns the menu bar blanks them again.
TEST(LeftoverSession, HerculesFiguresLeaveNothingPastNotice) {
  network_description net;
  net.node(100, 1000, "West").node(60000, 1000, "East");
  net.link(1, 2, 6553, 16);  // 10 km/h: a leg of 65530 km and 6553 hours at factor 1000
  net.distance_factor = 1000;
  // Hercules is a two-colour screen: given NET.QVL, it reads NETBW.QVL.
  net.parameter_name = "NETBW.QVL";
  std::string script = mouse_start();
  script += herc_click_cell(route_cell);
  script += "move 2 170\nwait 5\nclick left\nmove 714 170\nwait 20\nsnap trip.png\nclick right\nwait 10\n";
  script += "move " + std::to_string(herc_cell_x(4)) + " " + std::to_string(herc_bar_y) +
            "\nwait 5\nsnap menu.png\n";
  script += herc_click_cell(quit_cell);
  std::string dir = make_test_dir();
  write_network(dir, net);
  write_file(dir + "/session.txt", script);
  run_result r = run_program(
      QUORVEL_BIN, {"--headless", "--adapter", "hercules", "--script", "session.txt", "NET.QVL"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;

  indexed_png trip, menu;
  ASSERT_TRUE(read_indexed_png(dir + "/trip.png", &trip));
  ASSERT_TRUE(read_indexed_png(dir + "/menu.png", &menu));
  ASSERT_EQ(trip.width, 720);
  // The totals reach past column 80 while the trip is shown...
  EXPECT_NE(screen_text(trip, 1, 81, 10), std::string(10, ' '));
  // ...and the menu bar has nothing there.
  EXPECT_EQ(screen_text(menu, 1, 71, 20), "   Quorvel          ");
}

// Arrow keys that take the keyboard pointer from (x, y) to (tx, ty): Shift
// steps of 10, then single steps.
std::string keyboard_moves(int x, int y, int tx, int ty) {
  std::string s;
  auto steps = [&](int from, int to, const char* minus, const char* plus) {
    int d = to - from;
    const char* key = d < 0 ? minus : plus;
    d = std::abs(d);
    for (; d >= 10; d -= 10) s += std::string("key shift+") + key + "\nwait 4\n";
    for (; d > 0; --d) s += std::string("key ") + key + "\nwait 4\n";
  };
  steps(x, tx, "Left", "Right");
  steps(y, ty, "Up", "Down");
  return s;
}

// A trip ended with the keyboard's arrow over the last label box: the box
// goes back under a hidden arrow, so no part of the arrow stays on the map.
TEST(LeftoverSession, ArrowOnLastLabelLeavesNothingAfterRoute) {
  const network_description net = session_network();
  view_model view(net);
  const uint16_t node = 3;  // South, alone at the bottom of the map
  int16_t sx, sy;
  world_to_screen(net.nodes[node - 1].x, net.nodes[node - 1].y, &sx, &sy);
  // The arrow's tip a few pixels above the node: its first rows lie in the
  // label box, which covers the 9 rows from the node's row upwards.
  const int tx = sx + 2, ty = sy - 5;

  std::string script = keyboard_start();
  script += "wait 5\nsnap before.png\n";
  script += keyboard_moves(0, 1, route_cell, 1) + "key Enter\nwait 14\n";
  script += keyboard_moves(vga_map_right / 2, vga_map_bottom / 2, tx, ty);
  script += "wait 5\nkey Enter\nwait 14\nsnap trip.png\nkey Esc\nwait 14\nsnap after.png\n";
  session s(script, {"--no-mouse"}, net);
  ASSERT_EQ(s.result.status, 3) << s.result.err;

  indexed_png before = s.snap("before.png"), trip = s.snap("trip.png"), after = s.snap("after.png");
  // During the trip the arrow is on the screen in the crosshair's colour.
  EXPECT_GT(count_colour(trip, tx, ty, tx + 6, ty + 6, 15), 5);
  // Afterwards the map is as before, but for the node's own pixel, which the
  // start's one-point preview and its wiping have drawn over.
  int changed = 0;
  for (int y = 16; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (after.at(x, y) != before.at(x, y) && !(x == sx && y == sy)) ++changed;
  EXPECT_EQ(changed, 0);
}

// A link whose line at a slope of 1 : 2 takes other pixels when drawn the
// other way round. Block's highlight and a Route preview over it are wiped
// by drawing the link again: the map's pixels come back exactly.
TEST(LeftoverSession, WipedLinkGivesBackTheMapsPixels) {
  network_description net;
  net.node(1000, 1000).node(1155, 1309);
  net.link(1, 2, 100);
  net.write_place_list = false;
  net.write_border = false;
  int16_t x1, y1, x2, y2;
  {
    view_model view(net);
    world_to_screen(1000, 1000, &x1, &y1);
    world_to_screen(1155, 1309, &x2, &y2);
  }
  auto at = [](int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 5\n"; };
  std::string script = mouse_start();
  script += "snap before.png\n";
  // Block at node 1, the link highlighted, left as it is.
  script += click_cell(block_cell) + at(x1, y1) + "click left\nwait 5\n" + at(x2 - 5, y2 + 5) +
            "snap highlight.png\nclick right\nwait 10\nsnap block.png\n";
  // A Route from node 2 to node 1, ended with its preview shown.
  script += click_cell(route_cell) + at(x2, y2) + "click left\nwait 5\n" + at(x1, y1) +
            "wait 10\nsnap preview.png\nclick right\nwait 10\nsnap route.png\n";
  script += mouse_quit();
  session s(script, {}, net);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  indexed_png before = s.snap("before.png");
  EXPECT_FALSE(same_rows(before, s.snap("highlight.png"), 16, 479));
  EXPECT_TRUE(same_rows(before, s.snap("block.png"), 16, 479));
  EXPECT_FALSE(same_rows(before, s.snap("preview.png"), 16, 479));
  EXPECT_TRUE(same_rows(before, s.snap("route.png"), 16, 479));
}

}  // namespace
