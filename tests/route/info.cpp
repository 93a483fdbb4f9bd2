// Node information: the PLACES lookups, the name and number lines on the
// menu bar and the label box on the map, on a network loaded from real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "route/route.h"
#include "screen_text.h"
#include "state/parameters.h"
#include "state/screen.h"
#include "support.h"

namespace {

constexpr int background = 1;

// One world unit per pixel, world y = 479 on screen row 0, so that node
// (x, y) lies at screen pixel (x, 479 - y).
class NodeInfo : public ::testing::Test {
 protected:
  std::string dir;
  network_description net;

  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_wrap_off();
    vga_bar_geometry();
    view_x_min = 0;
    view_y_min = 0;
    view_x_max = 636;
    view_y_max = 479;
    scale_x = scale_y = 10000;
    gfx_set_colour(background);
    gfx_rectangle(true, 0, 0, 639, 479);
    gfx_set_clip_region(0, cell_height, map_right, map_bottom);
    place_image = platform_alloc(gfx_image_size(0, 0, 96, 8));
    label_saved = false;
    info_node = -1;
    info_place = -1;
    dir = make_test_dir();
  }
  void TearDown() override {
    platform_free(place_image);
    place_image = nullptr;
    unload_test_network();
    gfx_set_video_mode(GFX_DEFAULT_MODE);
  }

  void load() {
    load_test_network(dir, net);
    for (int i = 1; i <= 40; ++i) colour_table[i] = 15;
    colour_table[23] = 11;
    colour_table[24] = 14;
    colour_table[32] = 12;
  }
  void show(uint16_t node) {
    picked_node = node;
    show_node_info();
  }
  // Pixels of the label colour in the box right of and above a node's point.
  int label_pixels(uint16_t node) const {
    const int sx = pointer_coord[node - 1].x, sy = 479 - pointer_coord[node - 1].y;
    int n = 0;
    for (int y = sy - 8; y < sy; ++y)
      for (int x = sx; x < sx + 96; ++x) n += gfx_get_pixel(x, y) == 12;
    return n;
  }
};

TEST_F(NodeInfo, ShowsNameNumberAndLabel) {
  net.node(100, 250, "Centre of Ostmark town").node(300, 250, "Westmark").link(1, 2, 10);
  net.coordinate_factor = 10;
  load();
  show(1);
  const indexed_png s = current_screen();
  EXPECT_EQ(screen_text(s, 1, 1, 26), "Centre of Ostmark town    ");
  EXPECT_EQ(screen_text_colour(s, 1, 1), 14);
  EXPECT_EQ(screen_text(s, 1, 28, 21), "v     1 x 1000 y 2500");
  EXPECT_EQ(screen_text_colour(s, 1, 28), 11);
  EXPECT_GT(label_pixels(1), 0);
  EXPECT_EQ(info_node, 1);
  EXPECT_EQ(info_place, 1);
  EXPECT_EQ(std::string(pointer_plaats[0].name, 26), "Centre of Ostmark town    ");
  // The label shows characters 7 to 18 of the name: "of Ostmark t".
  // The map text is the 8 x 8 font; its first character 'o' starts at x 100.
  EXPECT_EQ(label_left, 100);
  EXPECT_EQ(label_right, 196);
  EXPECT_EQ(label_top, 479 - 250 - 8);
  EXPECT_EQ(label_bottom, 479 - 250);
}

TEST_F(NodeInfo, SameNodeDrawsNothing) {
  net.node(100, 250, "Alpha").node(300, 250).link(1, 2, 10);
  load();
  show(1);
  gfx_set_text_position(1, 1);
  gfx_set_text_colour(15);
  gfx_output_text("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  show(1);
  EXPECT_EQ(screen_text(1, 1, 40), "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
}

TEST_F(NodeInfo, NextNodeTakesThePreviousBoxAway) {
  net.node(100, 250, "Alpha place name").node(300, 100, "Beta place name").link(1, 2, 10);
  load();
  show(1);
  ASSERT_GT(label_pixels(1), 0);
  show(2);
  EXPECT_EQ(label_pixels(1), 0) << "the picture under the first box is back";
  EXPECT_GT(label_pixels(2), 0);
  EXPECT_EQ(screen_text(1, 1, 26), "Beta place name           ");
  EXPECT_EQ(screen_text(1, 28, 21), "v     2 x30000 y10000");
  restore_label_box();
  EXPECT_EQ(label_pixels(2), 0);
}

// A node without a PLACES record: blanks on the bar and no label.
TEST_F(NodeInfo, NodeWithoutName) {
  net.node(100, 250, "Alpha").node(300, 250).link(1, 2, 10);
  load();
  show(1);
  show(2);
  EXPECT_EQ(screen_text(1, 1, 26), std::string(26, ' '));
  EXPECT_EQ(screen_text(1, 28, 21), "v     2 x30000 y25000");
  EXPECT_EQ(label_pixels(2), 0);
  EXPECT_EQ(label_pixels(1), 0);
  EXPECT_EQ(info_place, 0);
  EXPECT_TRUE(label_saved) << "a box is saved even without a label";
}

// Nodes 1 and 2 share record 1: moving between them redraws the box and the
// number line, but neither reads the file again nor rewrites the name.
TEST_F(NodeInfo, SharedRecordIsNotReadAgain) {
  net.node(100, 250).node(200, 250).node(300, 250).link(1, 2, 10).link(2, 3, 10);
  net.raw_nodes = node_bytes(net.nodes, {1, 1, 2});
  net.raw_places = std::string("First shared name         ") + "Second name               ";
  load();
  show(1);
  EXPECT_EQ(screen_text(1, 1, 26), "First shared name         ");
  // From now on every read would give Zs.
  write_file(dir + "/OTHER.PLC", std::string(52, 'Z'));
  std::fclose(places_file);
  places_file = std::fopen((dir + "/OTHER.PLC").c_str(), "r");
  ASSERT_NE(places_file, nullptr);
  show(2);
  EXPECT_EQ(screen_text(1, 1, 26), "First shared name         ");
  EXPECT_EQ(screen_text(1, 28, 7), "v     2");
  EXPECT_GT(label_pixels(2), 0);
  EXPECT_EQ(label_pixels(1), 0);
  show(3);
  EXPECT_EQ(screen_text(1, 1, 26), std::string(26, 'Z')) << "a new record is read";
}

struct box_case {
  const char* what;
  uint16_t x, y;  // node coordinates
  int16_t left, top, right, bottom;
};

class LabelBox : public NodeInfo, public ::testing::WithParamInterface<box_case> {};

TEST_P(LabelBox, IsCutToTheMapArea) {
  const box_case& c = GetParam();
  net.node(c.x, c.y, "Somewhere interesting").node(c.x, c.y).link(1, 2, 10);
  load();
  show(1);
  EXPECT_EQ(label_left, c.left) << c.what;
  EXPECT_EQ(label_top, c.top) << c.what;
  EXPECT_EQ(label_right, c.right) << c.what;
  EXPECT_EQ(label_bottom, c.bottom) << c.what;
  // Whatever the box, putting it back restores the picture.
  restore_label_box();
  for (int y = cell_height; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(gfx_get_pixel(x, y), background) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelBox,
    ::testing::Values(box_case{"inside the map", 200, 200, 200, 271, 296, 279},
                      box_case{"near the right edge: cut at map_right", 600, 200, 600, 271, 636, 279},
                      box_case{"just below the menu bar: top raised", 200, 479 - 20, 200, 16, 296, 20},
                      box_case{"below the map: bottom cut", 200, 479 - 476, 200, 468, 296, 472},
                      box_case{"above the screen: one pixel", 200, 2000, 296, -1521, 296, -1521},
                      box_case{"right of the map: one pixel", 5000, 200, 636, 279, 636, 279}),
    [](const ::testing::TestParamInfo<box_case>& info) { return "case" + std::to_string(info.index); });

TEST_F(NodeInfo, RecordBeyondTheFileIsAReadError) {
  net.node(100, 250).node(200, 250).link(1, 2, 10);
  net.raw_nodes = node_bytes(net.nodes, {1, 5});
  net.raw_places = std::string("Only one record           ");
  load();
  show(1);
  EXPECT_EQ(fatal_message_of([this] { show(2); }), "Error in read file PLACES");
}

TEST_F(NodeInfo, UnseekableFileIsASeekError) {
  net.node(100, 250, "Alpha").node(200, 250).link(1, 2, 10);
  load();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fclose(places_file);
  places_file = fdopen(fds[0], "r");
  EXPECT_EQ(fatal_message_of([this] { show(1); }), "Error in seek file PLACES");
  close(fds[1]);
}

}  // namespace
