// The map, the isochrones and Block in the running planner: scripted
// sessions on small networks, read back from the snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "screen_text.h"
#include "support.h"
#include "write/palette.h"

namespace {

struct point {
  int x, y;
};

// Where the first map on a 640 x 480 screen (8 x 16 cells) puts world
// points: the window of Clear (the nodes' extents, raised for the menu bar)
// fitted as the planner fits it.
struct vga_first_map {
  explicit vga_first_map(const network_description& net) {
    // The network's nodes are those up to the highest larger link end.
    size_t count = 0;
    for (const net_link& l : net.links) count = std::max<size_t>(count, std::max(l.a, l.b));
    int32_t x_min = 65535, y_min = 65535, x_max = 0, y_max = 0;
    for (size_t i = 0; i < count; ++i) {
      x_min = std::min<int32_t>(x_min, net.nodes[i].x);
      x_max = std::max<int32_t>(x_max, net.nodes[i].x);
      y_min = std::min<int32_t>(y_min, net.nodes[i].y);
      y_max = std::max<int32_t>(y_max, net.nodes[i].y);
    }
    y_max += (y_max - y_min) * 16 / 480;
    vga_bar_geometry();
    view_x_min = x_min;
    view_x_max = x_max;
    view_y_min = y_min;
    view_y_max = y_max;
    fit_view();
  }
  point at(int32_t x, int32_t y) const {
    int16_t sx, sy;
    world_to_screen(x, y, &sx, &sy);
    return {sx, sy};
  }
  point node(const network_description& net, int n) const {
    return at(net.nodes[n - 1].x, net.nodes[n - 1].y);
  }
};

// Script pieces. The title screen takes a key, the start-up wait a click.
const char* const start = "wait 5\nkey Enter\nwait 5\nclick left\nwait 20\n";
enum { CLEAR = 0, SHRINK = 1, ROUTE = 3, BLOCK = 4, ISODIS = 7, ISOTIM = 8, QUIT = 9 };
std::string menu(int cell) {
  return "move " + std::to_string(56 * cell + 28) + " 4\nwait 5\nclick left\nwait 10\n";
}
std::string move_to(point p) {
  return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 5\n";
}
std::string click_at(point p) { return move_to(p) + "click left\nwait 10\n"; }
const char* const right_click = "click right\nwait 10\n";
std::string snap(const std::string& dir, const std::string& name) {
  return "snap " + dir + "/" + name + "\n";
}

indexed_png snapshot(const std::string& dir, const std::string& name) {
  indexed_png picture;
  std::string error;
  EXPECT_TRUE(read_indexed_png(dir + "/" + name, &picture, &error)) << error;
  return picture;
}

void run_session(const std::string& dir, const std::string& qvl, const std::string& script,
                 const std::string& adapter = "vga") {
  write_file(dir + "/script.txt", script);
  run_result r = run_program(QUORVEL_BIN,
                             {"--headless", "--adapter", adapter, "--script", dir + "/script.txt", qvl}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
}

// Node colour entries of the writer's default colour table.
int colour(const network_description& net, int entry) { return net.colours[entry - 1]; }

}  // namespace

// A square of roads with a diagonal and two listed places, in VGA, CGA and
// Hercules: links in their kinds' colours, names, scale bar, border.
TEST(MapSession, FirstMap) {
  network_description net;
  net.node(100, 100, "N00001South West")
      .node(100, 900, "N00002North West")
      .node(500, 500, "N00003Middle")
      .node(900, 100, "N00004South East")
      .node(900, 900, "N00005North East");
  net.link(1, 2, 80, 1).link(2, 5, 80, 2).link(5, 4, 80, 3).link(4, 1, 80, 4);
  net.link(1, 3, 56, 5).link(3, 5, 56, 6, one_way);
  net.border_line(100, 300, 900, 300);
  net.place("P00001Alpha place", 120, 500);
  net.place("P00002Beta", 700, 400);
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  // Two-colour screens take the parameter file of the same name with BW.
  write_file(dir + "/netBW.qvl", read_file(qvl));
  for (std::string adapter : {"vga", "cga", "hercules"}) {
    run_session(dir, qvl, start + snap(dir, "map-" + adapter + ".png") + menu(QUIT), adapter);
  }

  vga_first_map view(net);
  indexed_png map = snapshot(dir, "map-vga.png");
  ASSERT_EQ(map.width, 640);
  // Each link in its kind's colour, at a point of it away from the others.
  struct {
    int32_t x, y;
    int entry;
  } on_links[] = {{100, 700, 1}, {300, 900, 2}, {900, 700, 3}, {700, 100, 4}, {200, 200, 5}, {700, 700, 6}};
  for (auto& l : on_links) {
    point p = view.at(l.x, l.y);
    EXPECT_EQ(map.at(p.x, p.y), colour(net, l.entry)) << l.x << "," << l.y;
  }
  // The border is drawn over the links it crosses.
  point b = view.at(500, 300);
  EXPECT_EQ(map.at(b.x, b.y), colour(net, 33));
  point crossing = view.at(100, 300);
  EXPECT_EQ(map.at(crossing.x, crossing.y), colour(net, 33));
  // Place names: characters 7 to 18, on the row above the place.
  point alpha = view.at(120, 500), beta = view.at(700, 400);
  EXPECT_EQ(map_text(map, alpha.x, alpha.y - 8, 12, colour(net, 21)), "Alpha place ");
  EXPECT_EQ(map_text(map, beta.x, beta.y - 8, 4, colour(net, 21)), "Beta");
  // The scale bar at the bottom left: 1.81 world units per pixel, a bar of
  // 110 pixels for 20 km.
  EXPECT_EQ(map.at(0, 479), colour(net, 32));
  EXPECT_EQ(map.at(110, 479), colour(net, 32));
  EXPECT_EQ(map.at(111, 479), colour(net, 17));
  // The label "    20 Km" ends 20 pixels right of the bar; the end tick
  // reaches into the blank before "Km".
  EXPECT_EQ(map_text(map, 110 - 52 + 32, 479 - 12, 2, colour(net, 32)), "20");
  EXPECT_EQ(map_text(map, 110 - 52 + 56, 479 - 12, 2, colour(net, 32)), "Km");

  // CGA: the same picture on 640 x 200, narrower for its flat pixels.
  indexed_png cga = snapshot(dir, "map-cga.png");
  ASSERT_EQ(cga.height, 200);
  int lit_rows = 0;
  for (int y = 8; y < 200; ++y) lit_rows += cga.at(320, y) != 0;
  EXPECT_GT(lit_rows, 0);
  indexed_png hercules = snapshot(dir, "map-hercules.png");
  EXPECT_EQ(hercules.width, 720);
}

namespace {

// A chain of kind 7 (50 km/h, so that times equal distances) with the
// given lengths, and an island of three nodes that the chain does not reach;
// the island's outer nodes widen the view so that the chain's ends lie well
// inside the map.
const int chain[5] = {2, 3, 4, 6, 7};
const int island = 5;
network_description chain_network(uint16_t l12, uint16_t l23, uint16_t l34, uint16_t l45) {
  network_description net;
  net.node(20, 900, "N00001Far west")
      .node(100, 500, "N00002Origin one")
      .node(300, 500, "N00003Second")
      .node(500, 500, "N00004Third")
      .node(520, 800, "N00005Island")
      .node(700, 500, "N00006Fourth")
      .node(900, 500, "N00007Origin two")
      .node(980, 900, "N00008Far east");
  net.link(2, 3, l12, 7).link(3, 4, l23, 7).link(4, 6, l34, 7).link(6, 7, l45, 7);
  net.link(5, 1, 100, 7).link(8, 5, 100, 7);
  // The added places' names in white, a colour that no band has.
  net.colours[colour_annotation - 1] = 15;
  return net;
}

// The square's colour around a node: a pixel two right and two below its
// position, off the horizontal links.
int square_colour(const indexed_png& picture, point p) { return picture.at(p.x + 2, p.y + 2); }

}  // namespace

// One or two origins, by distance and by time: every node of the chain takes
// the band of its value from the nearer origin; the island stays unpainted
// however the searches left its records. The origin becomes an added place,
// named in colour 32 over the squares and on the plain map that the right
// button brings back.
struct isochrone_case {
  const char* name;
  int cell;
  network_description net;
  std::vector<int> origins;  // indexes into chain
  std::vector<int> bands;    // the colour entry of each chain node
};
void PrintTo(const isochrone_case& c, std::ostream* out) { *out << c.name; }

class IsochroneBands : public ::testing::TestWithParam<isochrone_case> {};

TEST_P(IsochroneBands, OfNearerOrigin) {
  const isochrone_case& c = GetParam();
  const network_description& net = c.net;
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  vga_first_map view(net);
  std::string script = start + menu(c.cell);
  for (int k : c.origins) script += click_at(view.node(net, chain[k]));
  script += right_click + snap(dir, "iso.png") + right_click + snap(dir, "after.png") + menu(QUIT);
  run_session(dir, qvl, script);

  indexed_png iso = snapshot(dir, "iso.png");
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(square_colour(iso, view.node(net, chain[k])), colour(net, c.bands[k])) << chain[k];
  EXPECT_EQ(square_colour(iso, view.node(net, island)), 0);
  point o = view.node(net, chain[0]);
  EXPECT_EQ(map_text(iso, o.x, o.y - 8, 10, colour(net, 32)), "Origin one");

  indexed_png after = snapshot(dir, "after.png");
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(square_colour(after, view.node(net, n)), 0) << n;
  EXPECT_EQ(map_text(after, o.x, o.y - 8, 10, colour(net, 32)), "Origin one");
  point mid = view.at(200, 500);
  EXPECT_EQ(after.at(mid.x, mid.y), colour(net, 7));
}

// The chain's edges of the bands by distance: 0, 399, 400, 3999, 4000; by
// time (a time counts twice): 0, 199, 200, 1999, 2000. From both ends of
// the distance chain the values to the nearer origin are 0, 399, 400, 1, 0;
// by time 0, 798, 800, 2, 0.
const network_description distance_edges = chain_network(399, 1, 3599, 1);
const network_description time_edges = chain_network(199, 1, 1799, 1);
const isochrone_case isochrone_cases[] = {
    {"IsoDisOneOrigin", ISODIS, distance_edges, {0}, {25, 25, 26, 30, 31}},
    {"IsoTimOneOrigin", ISOTIM, time_edges, {0}, {25, 25, 26, 30, 31}},
    {"IsoDisTwoOrigins", ISODIS, distance_edges, {0, 4}, {25, 25, 26, 25, 25}},
    {"IsoTimTwoOrigins", ISOTIM, distance_edges, {0, 4}, {25, 26, 26, 25, 25}},
};
INSTANTIATE_TEST_SUITE_P(Session, IsochroneBands, ::testing::ValuesIn(isochrone_cases),
                         [](const ::testing::TestParamInfo<isochrone_case>& info) {
                           return std::string(info.param.name);
                         });

// A Route searched from the island first leaves distances in the island's
// work records; the isochrones of a later origin that cannot reach the
// island do not paint it by them.
TEST(IsochroneSession, ValuesOfAnEarlierSearchDoNotCount) {
  network_description net = chain_network(399, 1, 3599, 1);
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  vga_first_map view(net);
  run_session(dir, qvl,
              start + menu(ROUTE) + click_at(view.node(net, island)) + "wait 10\n" + right_click +
                  menu(ISODIS) + click_at(view.node(net, chain[0])) + right_click + snap(dir, "iso.png") +
                  right_click + menu(QUIT));
  indexed_png iso = snapshot(dir, "iso.png");
  EXPECT_EQ(square_colour(iso, view.node(net, chain[1])), colour(net, 25));
  EXPECT_EQ(square_colour(iso, view.node(net, island)), 0);
}

// Cancelling the first pick leaves the picture as it was.
TEST(IsochroneSession, CancelledFirstPickChangesNothing) {
  network_description net = chain_network(399, 1, 3599, 1);
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  run_session(
      dir, qvl,
      start + snap(dir, "before.png") + menu(ISODIS) + right_click + snap(dir, "after.png") + menu(QUIT));
  indexed_png before = snapshot(dir, "before.png"), after = snapshot(dir, "after.png");
  // Below the menu bar (whose highlight moves) the picture is the same.
  int differing = 0;
  for (int y = 16; y < 480; ++y)
    for (int x = 0; x < 640; ++x) differing += before.at(x, y) != after.at(x, y);
  EXPECT_EQ(differing, 0);
}

namespace {

// A direct link 1 - 2 (40 units) and a detour 1 - 3 - 2 (100 units), all
// of kind 7 (50 km/h).
network_description triangle_network() {
  network_description net;
  net.node(100, 100, "N00001Start").node(300, 400, "N00002Detour").node(500, 100, "N00003Goal");
  net.link(1, 3, 40, 7).link(1, 2, 50, 7).link(2, 3, 50, 7);
  return net;
}

// The Route figures of the leg from node 1 to the node under the pointer.
std::string route_to(const vga_first_map& view, const network_description& net, int to) {
  return menu(ROUTE) + click_at(view.node(net, 1)) + move_to(view.node(net, to)) + "wait 20\n";
}

}  // namespace

// Highlight, leave, close and open a link again.
TEST(BlockSession, ToggleALink) {
  network_description net = triangle_network();
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  vga_first_map view(net);
  point start_node = view.node(net, 1), goal = view.node(net, 3), detour = view.node(net, 2);
  point direct_mid = view.at(300, 100);
  std::string script = start;
  // 1: the pointer near the goal highlights the direct link; near the detour
  // node the other one, and the direct link is drawn back; the right button
  // leaves both as they were.
  script += menu(BLOCK) + click_at(start_node) + move_to(goal) + "wait 5\n" + snap(dir, "highlight.png") +
            move_to(detour) + "wait 5\n" + snap(dir, "other.png") + right_click + snap(dir, "left.png");
  // 2: closed with the left button; a Route goes around it.
  script +=
      menu(BLOCK) + click_at(start_node) + move_to(goal) + "click left\nwait 10\n" + snap(dir, "closed.png");
  script += route_to(view, net, 3) + snap(dir, "route-closed.png") + right_click;
  // 3: a redraw keeps it closed; the right button leaves a closed link closed.
  script += menu(SHRINK) + menu(CLEAR) + snap(dir, "redrawn.png");
  script += menu(BLOCK) + click_at(start_node) + move_to(goal) + "wait 5\n" +
            snap(dir, "highlight-closed.png") + right_click + snap(dir, "left-closed.png");
  // 4: opened again.
  script +=
      menu(BLOCK) + click_at(start_node) + move_to(goal) + "click left\nwait 10\n" + snap(dir, "opened.png");
  script += route_to(view, net, 3) + snap(dir, "route-open.png") + right_click + menu(QUIT);
  run_session(dir, qvl, script);

  const int kind = colour(net, 7), blocked = colour(net, 22), pick = colour(net, 35);
  point detour_mid = view.at(200, 250);
  indexed_png p = snapshot(dir, "highlight.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), pick);
  EXPECT_EQ(p.at(detour_mid.x, detour_mid.y), kind);
  p = snapshot(dir, "other.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), kind);
  EXPECT_EQ(p.at(detour_mid.x, detour_mid.y), pick);
  p = snapshot(dir, "left.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), kind);
  EXPECT_EQ(p.at(detour_mid.x, detour_mid.y), kind);

  p = snapshot(dir, "closed.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), blocked);
  // 100 units over the detour: 100.0 km, 2:00.
  p = snapshot(dir, "route-closed.png");
  EXPECT_EQ(screen_text(p, 1, 50, 16), "  100.0 Km  2: 0");
  p = snapshot(dir, "redrawn.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), blocked);
  // A closed link is picked in the same colour.
  p = snapshot(dir, "highlight-closed.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), pick);
  p = snapshot(dir, "left-closed.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), blocked);

  p = snapshot(dir, "opened.png");
  EXPECT_EQ(p.at(direct_mid.x, direct_mid.y), kind);
  // 40 units straight: 40.0 km, 0:48.
  p = snapshot(dir, "route-open.png");
  EXPECT_EQ(screen_text(p, 1, 50, 16), "   40.0 Km  0:48");
}

// Every neighbour of the picked node is offered, however many links meet
// there: of 40 spokes the one listed last is highlighted under the pointer.
TEST(BlockSession, EveryNeighbourOfABusyNode) {
  struct spot {
    uint16_t x, y;
    bool hub;
  };
  std::vector<spot> spots{{30000, 30000, true}};
  for (int k = 0; k < 40; ++k) {
    double a = 2 * 3.14159265358979 * k / 40;
    spots.push_back({static_cast<uint16_t>(30000 + 10000 * std::cos(a)),
                     static_cast<uint16_t>(30000 + 10000 * std::sin(a)), false});
  }
  std::stable_sort(spots.begin(), spots.end(), [](const spot& a, const spot& b) { return a.x < b.x; });
  network_description net;
  int hub = 0, rightmost = static_cast<int>(spots.size());
  for (size_t i = 0; i < spots.size(); ++i) {
    net.node(spots[i].x, spots[i].y);
    if (spots[i].hub) hub = static_cast<int>(i) + 1;
  }
  for (int n = 1; n <= static_cast<int>(spots.size()); ++n)
    if (n != hub) net.link(hub, n, 100, 7);
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  vga_first_map view(net);
  run_session(dir, qvl,
              start + menu(BLOCK) + click_at(view.node(net, hub)) + move_to(view.node(net, rightmost)) +
                  "wait 5\n" + snap(dir, "highlight.png") + right_click + menu(QUIT));
  indexed_png p = snapshot(dir, "highlight.png");
  const net_node& r = net.nodes[rightmost - 1];
  point mid = view.at((30000 + r.x) / 2, (30000 + r.y) / 2);
  EXPECT_EQ(p.at(mid.x, mid.y), colour(net, 35));
}

// Distances from the pointer are compared whole: a neighbour 92539 units
// away does not pass for one 27003 units away (its distance less 65536).
TEST(BlockSession, FarNeighboursDoNotWrap) {
  network_description net;
  net.node(100, 100).node(100, 30000).node(65535, 65535);
  net.link(1, 2, 100, 7).link(1, 3, 100, 7);
  std::string dir = make_test_dir();
  std::string qvl = write_network(dir, net);
  vga_first_map view(net);
  point origin = view.node(net, 1);
  run_session(dir, qvl,
              start + menu(BLOCK) + click_at(origin) + move_to({origin.x + 1, origin.y - 1}) + "wait 5\n" +
                  snap(dir, "highlight.png") + right_click + menu(QUIT));
  indexed_png p = snapshot(dir, "highlight.png");
  point near_mid = view.at(100, 15000), far_mid = view.at(32817, 32817);
  EXPECT_EQ(p.at(near_mid.x, near_mid.y), colour(net, 35));
  EXPECT_EQ(p.at(far_mid.x, far_mid.y), colour(net, 7));
}

// The picked link in the pick colour (entry 35), apart from an open road and
// a closed one, on every screen: solid on 16 colours; dashed white on black
// on two colours (MCGA: the geometry of VGA), over a white road and over a
// black closed one. A network whose SPEED/COLOR file has 0 at entry 35 (as
// files written before the pick had a colour) shows the pick as the link will
// be after the toggle. The buttons end as always: the left one leaves the
// link drawn closed (or open), the right one as it was.
TEST(BlockSession, PickColourOnEveryScreen) {
  struct pick_case {
    const char* name;
    const char* adapter;
    bool two_colours;
    int pick_entry;  // colour_table[35]
  };
  const pick_case cases[] = {
      {"vga", "vga", false, 6},
      {"vga, file without a pick colour", "vga", false, 0},
      {"mcga, two colours", "mcga", true, 1},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.name);
    network_description net = triangle_network();
    if (c.two_colours) {
      const palette::colours mono = palette::default_colours(true);
      for (int n = 1; n <= palette::entry_count; ++n) net.colours[n - 1] = static_cast<uint16_t>(mono[n]);
    }
    net.colours[colour_block_pick - 1] = static_cast<uint16_t>(c.pick_entry);
    std::string dir = make_test_dir(std::string("pick-") + c.adapter + std::to_string(c.pick_entry));
    std::string qvl = write_network(dir, net);
    write_file(dir + "/netBW.qvl", read_file(qvl));
    vga_first_map view(net);
    point start_node = view.node(net, 1), goal = view.node(net, 3);
    const std::string pick_it = menu(BLOCK) + click_at(start_node) + move_to(goal) + "wait 5\n";
    run_session(dir, qvl,
                start + pick_it + snap(dir, "pick.png") + right_click + snap(dir, "left.png") + pick_it +
                    "click left\nwait 10\n" + snap(dir, "closed.png") + pick_it +
                    snap(dir, "pick-closed.png") + right_click + menu(QUIT),
                c.adapter);

    const int kind = colour(net, 7), blocked = colour(net, 22);
    // 32 pixels of the direct link (a row of the screen) about its middle.
    point mid = view.at(300, 100);
    auto row = [&](const char* name) {
      indexed_png p = snapshot(dir, name);
      std::vector<int> pixels;
      for (int x = mid.x - 16; x < mid.x + 16; ++x) pixels.push_back(p.at(x, mid.y));
      return pixels;
    };
    auto all = [](int colour) { return std::vector<int>(32, colour); };
    EXPECT_EQ(row("left.png"), all(kind));
    EXPECT_EQ(row("closed.png"), all(blocked));
    for (const char* picked : {"pick.png", "pick-closed.png"}) {
      SCOPED_TRACE(picked);
      std::vector<int> pixels = row(picked);
      if (!c.two_colours) {
        EXPECT_EQ(pixels, all(c.pick_entry != 0                   ? c.pick_entry
                              : std::string(picked) == "pick.png" ? blocked
                                                                  : kind));
        continue;
      }
      // Dashes of four white pixels and four black ones.
      int runs = 0, run = 0;
      for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_TRUE(pixels[i] == 0 || pixels[i] == 1) << i;
        if (i > 0 && pixels[i] != pixels[i - 1]) {
          if (runs > 0) {
            EXPECT_EQ(run, 4) << "a dash of " << run << " at " << i;
          }
          ++runs;
          run = 0;
        }
        ++run;
      }
      EXPECT_GE(runs, 6) << "not dashed";
    }
  }
}
