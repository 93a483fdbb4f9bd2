// Coord in scripted sessions: both texts on the first pass and after every
// move, with the mouse and with the keyboard.
#include "session.h"

namespace {

std::pair<std::string, std::string> texts(const indexed_png& p) {
  return {screen_text(p, 1, 28, 15), screen_text(p, 1, 48, 15)};
}

// Both texts are written on the first pass and after every move.
TEST(CoordSession, TextsFollowThePointer) {
  struct point {
    int x, y;
  };
  // The map centre (where the command starts), a point, one pixel further,
  // the top edge of the map area (y is not the window's top, which lies
  // under the bar), the bottom right corner.
  const std::vector<point> points = {{318, 236}, {100, 100}, {101, 100}, {101, 16}, {636, 472}};
  std::string script = mouse_start() + click_cell(coord_cell) + "wait 5\nsnap p0.png\n";
  for (size_t i = 1; i < points.size(); ++i)
    script += "move " + std::to_string(points[i].x) + " " + std::to_string(points[i].y) + "\nwait 6\nsnap p" +
              std::to_string(i) + ".png\n";
  script += "move 101 5\nwait 6\nsnap clamped.png\n";  // the pointer stays on the map
  script += "click right\nwait 3\nsnap ended.png\nwait 5\n" + mouse_quit();
  network_description net = session_network();
  net.coordinate_factor = 10;
  session s(script, {}, net);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  view_model view(net);
  auto shown = [&](int x, int y) {
    int32_t wx, wy;
    view.world(x, y, &wx, &wy);
    char a[40], b[40];
    std::snprintf(a, sizeof a, "x %8ld     ", 10L * wx);
    std::snprintf(b, sizeof b, "y %8ld     ", 10L * wy);
    return std::make_pair(std::string(a), std::string(b));
  };
  for (size_t i = 0; i < points.size(); ++i) {
    indexed_png p = s.snap("p" + std::to_string(i) + ".png");
    EXPECT_EQ(texts(p), shown(points[i].x, points[i].y)) << "point " << i;
    EXPECT_EQ(screen_text_colour(p, 1, 28), bar_highlight_colour()) << "colour 24";
  }
  int32_t wx, top;
  view.world(101, 16, &wx, &top);
  EXPECT_LT(top, view_y_max);
  EXPECT_EQ(texts(s.snap("clamped.png")), shown(101, 16));
  // The texts stay until the next menu cycle writes the labels over them.
  // (" Coord " itself carries the highlight again.)
  EXPECT_EQ(screen_text(s.snap("ended.png"), 1, 1, 42), " Clear Shrink  Zoom   Route  Block  Place ");
  EXPECT_EQ(screen_text(s.snap("ended.png"), 1, 50, 21), "IsoDis IsoTim  Quit  ");
}

// Without a mouse the arrows move the arrow image and update the texts; Esc
// ends the command and takes the image off the map.
TEST(CoordSession, Keyboard) {
  std::string script = keyboard_start();
  for (int i = 0; i < 6; ++i) script += "key Right\nwait 8\n";
  script +=
      "key Enter\nwait 10\nsnap k0.png\nkey Left\nwait 8\nsnap k1.png\nkey alt+Up\nwait 8\nsnap k2.png\n";
  script += "key Esc\nwait 8\nsnap ended.png\nwait 10\nkey Left\nwait 8\nkey Enter\nwait 30\n";
  session s(script, {"--no-mouse"});
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  view_model view(session_network());
  const int cx = 318, cy = 236;
  indexed_png k0 = s.snap("k0.png"), k1 = s.snap("k1.png"), k2 = s.snap("k2.png");
  EXPECT_EQ(texts(k0), std::make_pair(view.coord_x(cx, cy), view.coord_y(cx, cy)));
  EXPECT_EQ(texts(k1), std::make_pair(view.coord_x(cx - 1, cy), view.coord_y(cx - 1, cy)));
  EXPECT_EQ(texts(k2), std::make_pair(view.coord_x(cx - 1, cy - 10), view.coord_y(cx - 1, cy - 10)));
  // The arrow (colour 34 = 15, put with XOR) at the pointer, and nowhere
  // once Esc has ended the command.
  indexed_png ended = s.snap("ended.png");
  const char* const arrow_rows[14] = {"#........", "##.......", "###......", "####.....", "#####....",
                                      "######...", "#######..", "########.", "#########", "######...",
                                      "#...##...", "....##...", ".....##..", ".....##.."};
  int changed = 0, wrong = 0;
  for (int y = 16; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      int dx = x - (cx - 1), dy = y - (cy - 10);
      bool on_arrow = dx >= 0 && dx < 9 && dy >= 0 && dy < 14 && arrow_rows[dy][dx] == '#';
      wrong += k2.at(x, y) != (on_arrow ? (ended.at(x, y) ^ 15) : ended.at(x, y));
      changed += k2.at(x, y) != ended.at(x, y);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(changed, 60);  // every pixel of the arrow
}

}  // namespace
