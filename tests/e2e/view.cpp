// Clear, Shrink and Zoom in scripted sessions. The view the planner shows is
// read back through Coord and compared with the same view computed here.
#include "session.h"

namespace {

// Coord at two points, then back to the menu.
std::string coord_at(int x1, int y1, int x2, int y2, const std::string& tag) {
  return click_cell(coord_cell) + "move " + std::to_string(x1) + " " + std::to_string(y1) +
         "\nwait 6\nsnap " + tag + "a.png\nmove " + std::to_string(x2) + " " + std::to_string(y2) +
         "\nwait 6\nsnap " + tag + "b.png\nclick right\nwait 5\n";
}

// The Coord texts of snapshot `name` (columns 28 and 48 of the bar).
std::pair<std::string, std::string> coord_texts(const session& s, const std::string& name) {
  indexed_png p = s.snap(name);
  return {screen_text(p, 1, 28, 15), screen_text(p, 1, 48, 15)};
}

long coord_value(const std::string& text) { return std::stol(text.substr(2)); }

std::string zoom_drag(int ax, int ay, int bx, int by, const std::string& tag) {
  return click_cell(zoom_cell) + "move " + std::to_string(ax) + " " + std::to_string(ay) +
         "\nwait 3\nclick left\nwait 3\n" + "move " + std::to_string((ax + bx) / 2) + " " +
         std::to_string(ay) + "\nwait 3\n" + "move " + std::to_string(bx) + " " + std::to_string(by) +
         "\nwait 3\nsnap " + tag + "band.png\nclick left\nwait 10\nsnap " + tag + "zoomed.png\n";
}

TEST(ViewSession, ShrinkTwiceGivesAWindowFourTimesAsWide) {
  std::string script = mouse_start();
  script += coord_at(100, 100, 500, 400, "before");
  script += click_cell(shrink_cell) + click_cell(shrink_cell);
  script += coord_at(100, 100, 500, 400, "after");
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  view_model view(session_network());
  EXPECT_EQ(coord_texts(s, "beforea.png"), std::make_pair(view.coord_x(100, 100), view.coord_y(100, 100)));
  EXPECT_EQ(coord_texts(s, "beforeb.png"), std::make_pair(view.coord_x(500, 400), view.coord_y(500, 400)));
  // Each Shrink doubles the window the last drawing showed; that drawing
  // fitted it to the map area.
  view.shrink();
  view.shrink();
  auto after_a = coord_texts(s, "aftera.png"), after_b = coord_texts(s, "afterb.png");
  EXPECT_EQ(after_a, std::make_pair(view.coord_x(100, 100), view.coord_y(100, 100)));
  EXPECT_EQ(after_b, std::make_pair(view.coord_x(500, 400), view.coord_y(500, 400)));
}

TEST(ViewSession, ClearAfterShrinkShowsTheFirstMapAgain) {
  std::string script = mouse_start();
  script += "snap first.png\n" + click_cell(shrink_cell) + click_cell(clear_cell) +
            "move 28 8\nwait 5\nsnap cleared.png\n";
  script += mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_TRUE(same_rows(s.snap("first.png"), s.snap("cleared.png"), 16, 479));
}

// The band dragged in each of the four directions is the same band and
// gives the same window.
TEST(ViewSession, ZoomInEveryDirectionGivesTheSameWindow) {
  struct drag {
    const char* name;
    int ax, ay, bx, by;
  };
  const std::vector<drag> drags = {
      {"down-right", 200, 150, 400, 300},
      {"up-left", 400, 300, 200, 150},
      {"up-right", 200, 300, 400, 150},
      {"down-left", 400, 150, 200, 300},
  };
  std::vector<indexed_png> bands, zoomed;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& d : drags) {
    std::string script = mouse_start() + zoom_drag(d.ax, d.ay, d.bx, d.by, "") +
                         coord_at(50, 60, 600, 450, "c") + mouse_quit();
    session s(script, {}, session_network(), std::string("zoom-") + d.name);
    ASSERT_EQ(s.result.status, 0) << d.name << ": " << s.result.err;
    bands.push_back(s.snap("band.png"));
    zoomed.push_back(s.snap("zoomed.png"));
    texts.push_back(coord_texts(s, "ca.png"));
    texts.push_back(coord_texts(s, "cb.png"));
    // The band is the outline of the rectangle, in colour 20.
    const indexed_png& band = bands.back();
    EXPECT_EQ(band.at(200, 150), 15) << d.name;
    EXPECT_EQ(band.at(400, 300), 15) << d.name;
    EXPECT_EQ(band.at(300, 150), 15) << d.name;
    EXPECT_EQ(band.at(200, 220), 15) << d.name;
  }
  for (size_t i = 1; i < drags.size(); ++i) {
    EXPECT_TRUE(same_rows(bands[0], bands[i], 16, 479)) << drags[i].name;
    EXPECT_TRUE(same_rows(zoomed[0], zoomed[i], 16, 479)) << drags[i].name;
    EXPECT_EQ(texts[2 * i], texts[0]) << drags[i].name;
    EXPECT_EQ(texts[2 * i + 1], texts[1]) << drags[i].name;
  }
  view_model view(session_network());
  view.zoom(200, 150, 400, 300);
  EXPECT_EQ(texts[0], std::make_pair(view.coord_x(50, 60), view.coord_y(50, 60)));
  EXPECT_EQ(texts[1], std::make_pair(view.coord_x(600, 450), view.coord_y(600, 450)));
  EXPECT_FALSE(same_rows(bands[0], zoomed[0], 16, 479));
}

// Both clicks on one pixel: a window of 4 x 4 world units about it, widened
// by the map's fit to the shape of the screen.
TEST(ViewSession, SinglePixelZoom) {
  std::string script = mouse_start() + click_cell(zoom_cell) +
                       "move 300 200\nwait 3\nclick left\nwait 3\nclick left\nwait 10\n" +
                       coord_at(0, 16, vga_map_right, vga_map_bottom, "c") + mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  view_model view(session_network());
  int32_t cx, cy;
  view.world(300, 200, &cx, &cy);
  view.zoom(300, 200, 300, 200);
  EXPECT_EQ(view_y_max - view_y_min, 4);  // the height fits exactly, the width is widened
  EXPECT_LE(view_x_max - view_x_min, 6);
  auto top_left = coord_texts(s, "ca.png"), bottom_right = coord_texts(s, "cb.png");
  EXPECT_EQ(top_left, std::make_pair(view.coord_x(0, 16), view.coord_y(0, 16)));
  EXPECT_EQ(bottom_right, std::make_pair(view.coord_x(vga_map_right, vga_map_bottom),
                                         view.coord_y(vga_map_right, vga_map_bottom)));
  EXPECT_LE(coord_value(bottom_right.first) - coord_value(top_left.first), 6);
  EXPECT_LE(coord_value(top_left.second) - coord_value(bottom_right.second), 4);
  EXPECT_LE(std::abs(coord_value(top_left.first) - cx), 4);
}

// Cancelling at the first corner or while dragging changes nothing and
// does not redraw; a band on the screen is removed.
TEST(ViewSession, ZoomCancelledAtEitherCorner) {
  std::string script = mouse_start();
  script += "move 28 8\nwait 5\nsnap before.png\n";
  script += click_cell(zoom_cell) +
            "move 250 250\nwait 3\nclick right\nwait 5\nmove 28 8\nwait 5\nsnap first.png\n";
  script += click_cell(zoom_cell) +
            "move 250 250\nwait 3\nclick left\nwait 3\nmove 400 350\nwait 3\nsnap dragging.png\n";
  script += "click right\nwait 5\nmove 28 8\nwait 5\nsnap second.png\n";
  script += coord_at(100, 100, 500, 400, "c") + mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  indexed_png before = s.snap("before.png");
  EXPECT_TRUE(same_rows(before, s.snap("first.png"), 16, 479));
  EXPECT_FALSE(same_rows(before, s.snap("dragging.png"), 16, 479));
  EXPECT_TRUE(same_rows(before, s.snap("second.png"), 16, 479));
  view_model view(session_network());
  EXPECT_EQ(coord_texts(s, "ca.png"), std::make_pair(view.coord_x(100, 100), view.coord_y(100, 100)));
}

// Without a mouse: Enter takes a corner, the arrows (Shift for 10) move the
// band's free corner. Esc while dragging is spent by the next left poll, a
// second Esc cancels.
TEST(ViewSession, KeyboardZoom) {
  std::string right5 =
      "key shift+Right\nwait 8\nkey shift+Right\nwait 8\nkey shift+Right\nwait 8\n"
      "key shift+Right\nwait 8\nkey shift+Right\nwait 8\n";
  std::string down3 = "key shift+Down\nwait 8\nkey shift+Down\nwait 8\nkey shift+Down\nwait 8\n";
  std::string script = keyboard_start();
  script += "wait 3\nsnap before.png\n";
  // Cancelled while dragging: the first Esc is lost, the second cancels.
  script +=
      "key Right\nwait 8\nkey Right\nwait 8\nkey Enter\nwait 10\n" + right5 + "key Enter\nwait 10\n" + down3;
  script += "snap dragging.png\nkey Esc\nwait 10\nkey Esc\nwait 20\nsnap cancelled.png\n";
  // A real zoom: from 50 pixels right of the centre, 30 pixels down.
  script +=
      "key Right\nwait 8\nkey Right\nwait 8\nkey Enter\nwait 10\n" + right5 + "key Enter\nwait 10\n" + down3;
  script += "key Enter\nwait 20\nsnap zoomed.png\n";
  // Coord at the centre.
  for (int i = 0; i < 6; ++i) script += "key Right\nwait 8\n";
  script += "key Enter\nwait 10\nsnap coord.png\nkey Esc\nwait 20\nkey Left\nwait 8\nkey Enter\nwait 30\n";
  session s(script, {"--no-mouse"});
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  indexed_png before = s.snap("before.png");
  indexed_png dragging = s.snap("dragging.png");
  EXPECT_EQ(dragging.at(368, 240), 15);  // the band, one pixel wide: no drag to the side
  EXPECT_EQ(dragging.at(368, 250), 15);
  EXPECT_FALSE(same_rows(before, dragging, 16, 479));
  EXPECT_TRUE(same_rows(before, s.snap("cancelled.png"), 16, 479));
  view_model view(session_network());
  view.zoom(368, 236, 368, 266);
  int cx = vga_map_right / 2, cy = vga_map_bottom / 2;
  EXPECT_EQ(coord_texts(s, "coord.png"), std::make_pair(view.coord_x(cx, cy), view.coord_y(cx, cy)));
}

}  // namespace
