// The menu loop and the help pages in-process: their image buffers, and the
// messages when those cannot be allocated.
#include <gtest/gtest.h>

#include <filesystem>

#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/script.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/screen.h"
#include "support.h"
#include "ui/ui.h"

namespace {

// Gives each test a VGA screen, a network of two nodes and one link with the view set to the whole
// map, and the keyboard as pointer. The working directory becomes the test's own, so files named
// without a path are found there. Tests call SetUp again after a fatal message, because the ended
// call leaves its state half done.
class MenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_get_video_config(&video_config);
    vga_bar_geometry();
    std::snprintf(menu_labels, sizeof menu_labels, "%s",
                  " Clear Shrink  Zoom   Route  Block  Place  Coord IsoDis IsoTim  Quit  ");
    std::snprintf(page_labels, sizeof page_labels, "%s", " PgDn   PgUp   First  Last   Quit  ");
    dir = make_test_dir();
    network_description net;
    net.node(100, 100, "A").node(200, 300, "B").link(1, 2, 50);
    load_test_network(dir, net);
    view_x_min = map_x_min;
    view_x_max = map_x_max;
    view_y_min = map_y_min;
    view_y_max = map_y_max;
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    keyboard_pointer();
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    keyboard_clear();
    // Lifts the limit even when a failed assertion left a test before it could do so itself.
    platform_set_heap_limit(0);
    unload_test_network();
  }
  std::string dir;
  std::filesystem::path saved;
};

// A visit to the help, then Quit: the loop returns with its images
// released and the pointer image off the screen.
TEST_F(MenuLoop, ReturnsAfterQuitWithItsImagesReleased) {
  // Taken after SetUp, so the network is already counted and only what menu_loop leaves behind
  // could change it.
  uint64_t heap = platform_heap_in_use();
  std::string error;
  ASSERT_TRUE(script_load_text("keys",
                               "key Esc\nwait 20\nkey Left\nwait 8\nkey Enter\nwait 20\n"
                               "key Left\nwait 8\nkey Enter\nwait 30\n",
                               &error))
      << error;
  menu_loop();
  // The script was loaded after the heap was measured, so it goes before the comparison.
  script_unload();
  // Quit is the tenth menu label, counted from 0.
  EXPECT_EQ(menu_choice, 9);
  EXPECT_EQ(place_image, nullptr);
  EXPECT_EQ(rectangle_image, nullptr);
  EXPECT_EQ(page_offsets, nullptr);
  EXPECT_EQ(platform_heap_in_use(), heap);
  EXPECT_EQ(crosshair_visible, 0);
  EXPECT_EQ(bios_key_peek(), -1);
}

TEST_F(MenuLoop, ImagesThatCannotBeAllocated) {
  size_t place = gfx_image_size(0, 0, 96, 8);
  // One byte short of the PLACE image, so the first of the two allocations fails.
  platform_set_heap_limit(platform_heap_in_use() + place - 1);
  EXPECT_EQ(fatal_message_of([] { menu_loop(); }), "Not enough memory to allocate  PLACE");

  SetUp();
  // PLACE now fits with 10 bytes to spare, too few for RECTANGLE. The heap in use is read anew
  // because the ended loop and SetUp may have changed it.
  platform_set_heap_limit(platform_heap_in_use() + place + 10);
  EXPECT_EQ(fatal_message_of([] { menu_loop(); }), "Not enough memory to allocate  RECTANGLE");
  platform_set_heap_limit(0);
}

TEST_F(MenuLoop, HelpIndexAndImageThatCannotBeAllocated) {
  // The form feed separates two pages, so the index needs two offsets of 4 bytes, 8 in all.
  write_file("help.txt", "one\n\f\ntwo\n");
  ASSERT_EQ(run_program(QUORVEL_HELP_BIN, {"help.txt", "hlpidx.dat"}, dir).status, 0);
  // 7 bytes are one too few for the index.
  platform_set_heap_limit(platform_heap_in_use() + 7);
  EXPECT_EQ(fatal_message_of([] { help_pages(); }), "Not enough memory to allocate  page_offsets");

  SetUp();
  ASSERT_EQ(run_program(QUORVEL_HELP_BIN, {"help.txt", "hlpidx.dat"}, dir).status, 0);
  // 8 bytes hold the index exactly, so the failure moves on to the image allocated after it.
  platform_set_heap_limit(platform_heap_in_use() + 8);
  EXPECT_EQ(fatal_message_of([] { help_pages(); }), "Not enough memory to allocate  RECTANGLE");
  platform_set_heap_limit(0);
  platform_free(page_offsets);  // what the ended program left
  page_offsets = nullptr;
}

}  // namespace
