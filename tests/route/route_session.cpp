// Scripted sessions of the real planner, headless: Route over two legs with
// its figures read back from the menu bar, the route marks after a redraw and
// after Clear, a cancelled start, Place labels through Shrink and Clear, and
// the same Route driven by the keyboard alone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "screen_text.h"
#include "session_network.h"
#include "state/screen.h"
#include "support.h"
#include "ui/ui.h"

namespace {

// Colours of the session network (tests/support/session_network.h).
constexpr int road_colour = session_road_colour;
constexpr int route_colour = session_route_colour;
constexpr int totals_colour = session_totals_colour;
constexpr int label_colour = session_label_colour;

network_description small_network() { return session_network(); }

// Indexes of the nodes in the lists of screen points.
constexpr int A = 1, B = 2, D = 3, C = 4;

struct point {
  int x, y;
};

// Where the nodes lie on the screen after start-up (and after `shrinks`
// Shrinks), computed in this process with the planner's own view code on the
// same files and the 640 x 480 geometry of the default adapter.
std::vector<point> node_points(const std::string& dir, const network_description& net, int shrinks = 0) {
  std::filesystem::create_directories(dir);
  load_test_network(dir, net);
  vga_bar_geometry();
  map_y_max += (map_y_max - map_y_min) * cell_height / 480;
  clear_view();
  fit_view();
  for (int i = 0; i < shrinks; ++i) {
    shrink_view();
    fit_view();
  }
  std::vector<point> points;
  for (uint16_t n = 1; n <= node_count; ++n) {
    int16_t sx, sy;
    world_to_screen(pointer_coord[n - 1].x, pointer_coord[n - 1].y, &sx, &sy);
    points.push_back({sx, sy});
  }
  unload_test_network();
  return points;
}

// Menu cell i's middle (with a mouse).
point menu_cell(int i) { return {(7 * i + 4) * 8, 8}; }

struct script {
  std::ostringstream s;
  script& line(const std::string& l) {
    s << l << "\n";
    return *this;
  }
  script& move(point p) { return line("move " + std::to_string(p.x) + " " + std::to_string(p.y)); }
  script& wait(int n) { return line("wait " + std::to_string(n)); }
  script& click(const char* button = "left") { return line(std::string("click ") + button); }
  script& snap(const std::string& path) { return line("snap " + path); }
  script& menu(int cell) { return move(menu_cell(cell)).wait(5).click().wait(20); }
  script& key(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) line("key " + name).wait(2);
    return *this;
  }
};

struct session {
  std::string dir;
  run_result result;
  indexed_png snap(const std::string& name) const {
    indexed_png p;
    std::string error;
    EXPECT_TRUE(read_indexed_png(dir + "/" + name, &p, &error)) << error << "\n" << result.err;
    return p;
  }
};

session run_session(const std::string& dir, const network_description& net, const script& sc,
                    std::vector<std::string> extra = {}) {
  write_network(dir, net);
  write_file(dir + "/session.txt", sc.s.str());
  std::vector<std::string> args = {"--headless", "--script", "session.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(net.parameter_name);
  session s{dir, run_program(QUORVEL_BIN, args, dir)};
  return s;
}

// Pixels of a colour in the (2r+1)-square around a point.
int colour_near(const indexed_png& p, point c, int colour, int r = 2) {
  int n = 0;
  for (int y = c.y - r; y <= c.y + r; ++y)
    for (int x = c.x - r; x <= c.x + r; ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height && p.at(x, y) == colour) ++n;
  return n;
}
point middle(point a, point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
// Pixels of a colour in the map area, above the scale bar's rows.
int colour_in_map(const indexed_png& p, int colour) {
  int n = 0;
  for (int y = 16; y < p.height - 20; ++y)
    for (int x = 0; x < p.width; ++x) n += p.at(x, y) == colour;
  return n;
}
// The first label characters right of and above a node's point (the whole
// 12 where labels cannot run into each other).
std::string label_at(const indexed_png& p, point node, int length = 12) {
  return map_text(p, node.x, node.y - 8, length, label_colour);
}

// The two-leg trip A -> B -> C, checked the same way with the mouse and with the keyboard.
void check_two_leg_trip(const session& s, const std::vector<point>& at) {
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  const indexed_png leg1 = s.snap("leg1.png");
  EXPECT_EQ(screen_text(leg1, 1, 1, 26), "Node  Bravo               ");
  EXPECT_EQ(screen_text(leg1, 1, 28, 21), "v     3 x15700 y10000");
  // 57 units at factor 100: 57.0 km; 57 x 100 x 60 / 5000 = 68 minutes.
  EXPECT_EQ(screen_text(leg1, 1, 50, 16), "   57.0 Km  1: 8");
  EXPECT_EQ(screen_text(leg1, 1, 66, 15), "  57.0 Km  1: 8");
  EXPECT_EQ(screen_text_colour(leg1, 1, 54), route_colour);
  EXPECT_EQ(screen_text_colour(leg1, 1, 69), totals_colour);
  EXPECT_GT(colour_near(leg1, middle(at[A], at[B]), route_colour), 0) << "the preview of leg 1";
  EXPECT_EQ(label_at(leg1, at[B]), "Bravo       ");

  const indexed_png leg2 = s.snap("leg2.png");
  EXPECT_EQ(screen_text(leg2, 1, 1, 26), "Node  Charlie             ");
  // Leg 43 units: 43.0 km and 51 minutes; the trip 100 units: 100.0 km, 2 hours.
  EXPECT_EQ(screen_text(leg2, 1, 50, 16), "   43.0 Km  0:51");
  EXPECT_EQ(screen_text(leg2, 1, 66, 15), " 100.0 Km  2: 0");
  EXPECT_GT(colour_near(leg2, middle(at[A], at[B]), route_colour), 0) << "the fixed leg stays drawn";
  EXPECT_GT(colour_near(leg2, middle(at[B], at[C]), route_colour), 0) << "the preview of leg 2";

  const indexed_png ended = s.snap("ended.png");
  EXPECT_EQ(screen_text(ended, 1, 8, 7), "Shrink ") << "the menu bar is back";
  EXPECT_EQ(colour_near(ended, middle(at[A], at[D]), route_colour), 0) << "the detour is no route";

  const std::vector<point> shrunk = node_points(s.dir + "/view", small_network(), 1);
  const indexed_png redrawn = s.snap("shrink.png");
  EXPECT_GT(colour_near(redrawn, middle(shrunk[A], shrunk[B]), route_colour), 0) << "marks after a redraw";
  EXPECT_GT(colour_near(redrawn, middle(shrunk[B], shrunk[C]), route_colour), 0);
  EXPECT_EQ(colour_near(redrawn, middle(shrunk[A], shrunk[B]), road_colour), 0);
  EXPECT_GT(colour_near(redrawn, middle(shrunk[A], shrunk[D]), road_colour), 0)
      << "the detour in its road colour";
  // The trip's places were added: A, B and C are named on the map.
  EXPECT_EQ(label_at(redrawn, shrunk[A], 5), "Alpha");
  EXPECT_EQ(label_at(redrawn, shrunk[B], 5), "Bravo");
  EXPECT_EQ(label_at(redrawn, shrunk[C], 7), "Charlie");

  const indexed_png cleared = s.snap("clear.png");
  EXPECT_EQ(colour_in_map(cleared, route_colour), 0) << "Clear removes the marks";
  EXPECT_GT(colour_near(cleared, middle(at[A], at[B]), road_colour), 0);
  EXPECT_EQ(colour_in_map(cleared, label_colour), 0) << "and the added places";
}

TEST(RouteSession, TwoLegsWithTheMouse) {
  const std::string dir = make_test_dir();
  const network_description net = small_network();
  const std::vector<point> at = node_points(dir + "/view", net);

  script sc;
  sc.click().wait(30);  // "Hit any key"
  sc.menu(3);           // Route
  sc.move(at[A]).wait(5).click().wait(5);
  sc.move(at[B]).wait(5).snap("leg1.png").click().wait(5);
  sc.move(at[C]).wait(5).snap("leg2.png").click().wait(5);
  sc.click("right").wait(20).snap("ended.png");
  sc.menu(1).snap("shrink.png");
  sc.menu(0).snap("clear.png");
  sc.menu(9);
  check_two_leg_trip(run_session(dir, net, sc), at);
}

TEST(RouteSession, TwoLegsWithTheKeyboardOnly) {
  const std::string dir = make_test_dir();
  const network_description net = small_network();
  const std::vector<point> at = node_points(dir + "/view", net);

  // The keyboard pointer starts in the middle of the map area at every command.
  point here = {(640 - 4) / 2, (480 - 8) / 2};
  script sc;
  auto go = [&](point target) {
    const int dx = target.x - here.x, dy = target.y - here.y;
    const char* h = dx > 0 ? "Right" : "Left";
    const char* v = dy > 0 ? "Down" : "Up";
    sc.key(std::string("shift+") + h, std::abs(dx) / 10).key(h, std::abs(dx) % 10);
    sc.key(std::string("shift+") + v, std::abs(dy) / 10).key(v, std::abs(dy) % 10);
    here = target;
  };
  auto menu = [&](int cell) {
    // On the bar the pointer starts on cell 0 and moves by cells.
    sc.wait(5).key("Right", cell).key("Enter").wait(20);
    here = {(640 - 4) / 2, (480 - 8) / 2};
  };
  sc.key("Enter").wait(30);  // "Hit any key"
  menu(3);
  go(at[A]);
  sc.wait(5).key("Enter").wait(10);
  go(at[B]);
  sc.wait(5).snap("leg1.png").key("Enter").wait(10);
  go(at[C]);
  sc.wait(5).snap("leg2.png").key("Enter").wait(10);
  sc.key("Esc").wait(20).snap("ended.png");
  menu(1);
  sc.snap("shrink.png");
  menu(0);
  sc.snap("clear.png");
  menu(9);
  check_two_leg_trip(run_session(dir, net, sc, {"--no-mouse"}), at);
}

TEST(RouteSession, RightClickWhilePickingStartChangesNothing) {
  const std::string dir = make_test_dir();
  const network_description net = small_network();

  script sc;
  sc.click().wait(30).snap("before.png");
  sc.menu(3).wait(5).click("right").wait(20).snap("after.png");
  sc.menu(1).snap("shrink.png");
  sc.menu(9);
  const session s = run_session(dir, net, sc);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  const indexed_png before = s.snap("before.png"), after = s.snap("after.png");
  ASSERT_EQ(before.width, after.width);
  int differences = 0;
  for (int y = 16; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) differences += before.at(x, y) != after.at(x, y);
  EXPECT_EQ(differences, 0) << "the map is as it was: the label box went with the right click";

  const indexed_png shrunk = s.snap("shrink.png");
  EXPECT_EQ(colour_in_map(shrunk, route_colour), 0) << "no route";
  EXPECT_EQ(colour_in_map(shrunk, label_colour), 0) << "no place added";
}

// Place labels survive Shrink and go with Clear.
TEST(RouteSession, PlaceLabelsLastUntilClear) {
  const std::string dir = make_test_dir();
  const network_description net = small_network();
  const std::vector<point> at = node_points(dir + "/view", net);
  const std::vector<point> shrunk = node_points(dir + "/view", net, 1);

  script sc;
  sc.click().wait(30);
  sc.menu(5);  // Place
  sc.move(at[A]).wait(5).click().wait(5);
  sc.move(at[C]).wait(5).click().wait(5);
  sc.move(at[B]).wait(5).snap("bravo.png").click("right").wait(20).snap("placed.png");
  sc.menu(1).snap("shrink.png");
  sc.menu(0).snap("clear.png");
  sc.menu(9);
  const session s = run_session(dir, net, sc);
  ASSERT_EQ(s.result.status, 0) << s.result.err;

  const indexed_png bravo = s.snap("bravo.png");
  EXPECT_EQ(label_at(bravo, at[B]), "Bravo       ") << "the node under the pointer is labelled";

  const indexed_png placed = s.snap("placed.png");
  EXPECT_EQ(label_at(placed, at[A]), "Alpha       ");
  EXPECT_EQ(label_at(placed, at[C]), "Charlie     ");
  EXPECT_EQ(label_at(placed, at[B]), "            ") << "the right click took the last box away";

  const indexed_png redrawn = s.snap("shrink.png");
  EXPECT_EQ(label_at(redrawn, shrunk[A], 5), "Alpha");
  EXPECT_EQ(label_at(redrawn, shrunk[C], 7), "Charlie");
  EXPECT_EQ(label_at(redrawn, shrunk[B], 5), "     ") << "Bravo was not chosen";

  const indexed_png cleared = s.snap("clear.png");
  EXPECT_EQ(colour_in_map(cleared, label_colour), 0);
}

}  // namespace
