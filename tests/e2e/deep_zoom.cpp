// A deep zoom, where a node outside the view lies further away than 32767
// pixels: what the planner draws for it lands where the node is (off the
// screen), not where the low 16 bits of its pixel position would put it.
#include <cstdint>

#include "route/route.h"
#include "session.h"

namespace {

constexpr int label_colour = 15;  // colour 32 of the test networks
constexpr int route_colour = 13;  // colour 18

std::string zoom_band(int ax, int ay, int bx, int by) {
  return click_cell(zoom_cell) + "move " + std::to_string(ax) + " " + std::to_string(ay) +
         "\nwait 3\nclick left\nwait 3\nmove " + std::to_string(bx) + " " + std::to_string(by) +
         "\nwait 3\nclick left\nwait 10\n";
}

// The pixel of a world point in 64 bits, as the view would give it without
// the 16-bit cut.
int64_t true_pixel_x(int32_t x) { return (static_cast<int64_t>(x) - view_x_min) * 10000 / scale_x; }

// Over an empty part of the map the nearest node is C, 57 km to the west;
// its label must not show inside the 400 m view.
TEST(DeepZoomSession, LabelOfAFarNodeStaysOffTheScreen) {
  network_description net;
  net.node(1000, 1000, "C     Alpha").node(1010, 1000, "C     Gamma").node(40000, 1400, "F     Far");
  net.link(1, 3, 3900).link(2, 3, 3900);
  net.write_place_list = false;
  net.write_border = false;
  // A band near the west end, then a single-pixel zoom east of the nodes.
  const int band[4] = {7, 238, 10, 239}, click[2] = {509, 408};
  {
    view_model view(net);
    view.zoom(band[0], band[1], band[2], band[3]);
    view.zoom(click[0], click[1], click[0], click[1]);
    view.world(vga_map_right / 2, vga_map_bottom / 2, &pointer_world_x, &pointer_world_y);
    find_nearest_node();
    ASSERT_EQ(picked_node, 2);
    int16_t sx, sy;
    world_to_screen(net.nodes[1].x, net.nodes[1].y, &sx, &sy);
    // The scenario: far off to the left, but 16 bits put it inside the map.
    ASSERT_LT(true_pixel_x(net.nodes[1].x), -32768);
    ASSERT_GE(sx, 0);
    ASSERT_LE(sx + 96, vga_map_right);
    ASSERT_GT(sy, 16 + 8);
    ASSERT_LE(sy, vga_map_bottom);
  }
  std::string script = mouse_start();
  script += zoom_band(band[0], band[1], band[2], band[3]) + zoom_band(click[0], click[1], click[0], click[1]);
  script += "snap zoomed.png\n" + click_cell(place_cell) + "wait 10\nsnap picked.png\nclick right\nwait 5\n";
  script += mouse_quit();
  session s(script, {}, net);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  indexed_png zoomed = s.snap("zoomed.png"), picked = s.snap("picked.png");
  EXPECT_EQ(screen_text(picked, 1, 1, 26), "C     Gamma               ");
  // The map area is as it was before the pick: no label anywhere.
  EXPECT_TRUE(same_rows(zoomed, picked, 16, 479));
  EXPECT_EQ(count_colour(picked, 200, 16, 639, 479, label_colour), 0);
}

// A and C, 2 units apart, are joined only through F, 571 units east. In a
// 4 x 4 view around A the route preview from C runs east to the edge of the
// map, towards F, and comes back the same way to A.
TEST(DeepZoomSession, RoutePreviewThroughAFarNodeRunsTowardsIt) {
  network_description net;
  net.node(1000, 1000, "A     West").node(1002, 1000, "C     East").node(1571, 1000, "F     Far");
  net.link(1, 3, 600).link(2, 3, 600);
  net.write_place_list = false;
  net.write_border = false;
  int16_t ax, ay, a2x, a2y, c2x, c2y;
  {
    view_model view(net);
    world_to_screen(net.nodes[0].x, net.nodes[0].y, &ax, &ay);
    view.zoom(ax, ay, ax, ay);
    world_to_screen(net.nodes[0].x, net.nodes[0].y, &a2x, &a2y);
    world_to_screen(net.nodes[1].x, net.nodes[1].y, &c2x, &c2y);
    int16_t fx, fy;
    world_to_screen(net.nodes[2].x, net.nodes[2].y, &fx, &fy);
    // F wraps onto the screen, between A and C.
    ASSERT_GT(true_pixel_x(net.nodes[2].x), 65536);
    ASSERT_GT(fx, a2x);
    ASSERT_LT(fx, c2x);
    ASSERT_LT(c2x + 20, vga_map_right);
  }
  std::string script = mouse_start();
  script += zoom_band(ax, ay, ax, ay);
  script += click_cell(route_cell) + "move " + std::to_string(a2x) + " " + std::to_string(a2y) +
            "\nwait 5\nclick left\nwait 5\nmove " + std::to_string(c2x) + " " + std::to_string(c2y) +
            "\nwait 10\nsnap preview.png\nclick right\nwait 5\n";
  script += mouse_quit();
  session s(script, {}, net);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  indexed_png preview = s.snap("preview.png");
  EXPECT_EQ(screen_text(preview, 1, 28, 7), "v     2");
  // Between C and the map's edge, on C's row, the preview is drawn...
  EXPECT_GT(count_colour(preview, c2x + 10, c2y - 1, vga_map_right - 2, c2y + 1, route_colour), 50);
  // ...and nowhere left of A.
  EXPECT_EQ(count_colour(preview, 0, 16, a2x - 2, vga_map_bottom - 20, route_colour), 0);
}

}  // namespace
