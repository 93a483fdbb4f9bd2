// What a command writes or draws for a while is gone when the menu shows
// again, in scripted sessions.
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
TEST(LeftoverSession, LongTripFiguresLeaveNothingPastTheNoticeOnHercules) {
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

}  // namespace
