// The tiny network the build writes loads and is one connected country.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "network/network.h"
#include "network_writer.h"
#include "platform/dos.h"
#include "route/route.h"
#include "state/command.h"
#include "state/parameters.h"
#include "support.h"

namespace {
// The data directory is taken from where the help file lies, so the test does not depend on the
// working directory.
std::string tiny_dir() { return (std::filesystem::path(QUORVEL_HELP_FILE).parent_path() / "tiny").string(); }

}  // namespace

TEST(Tiny, LoadsWithNamesBorderAndPlaces) {
  for (const char* file : {"TINY.QVL", "TINYBW.QVL"}) {
    unload_test_network();
    std::string message = fatal_message_of([&] { load_network_from(tiny_dir() + "/" + file); });
    ASSERT_EQ(message, "") << file;
    EXPECT_EQ(node_count, 36);
    EXPECT_GT(link_count, 50);
    EXPECT_GT(border_count, 10u);
    EXPECT_EQ(place_count, 10);
    for (uint16_t n = 1; n <= node_count; n++) EXPECT_GT(pointer_ingang[n - 1], 0) << n;
    // The bar shows coordinates times parameter line 8 in five digits.
    const long factor = std::stol(parameter_lines[parameter_coordinate_factor]);
    for (uint16_t n = 1; n <= node_count; n++) {
      EXPECT_LE(pointer_coord[n - 1].x * factor, 99999) << n;
      EXPECT_LE(pointer_coord[n - 1].y * factor, 99999) << n;
    }
    if (std::string(file) == "TINYBW.QVL") {
      EXPECT_EQ(colour_table[17], 0);
      EXPECT_EQ(colour_table[1], 1);
      EXPECT_EQ(colour_table[18], 0);  // the route preview dotted over the white roads
    }
    // Every town can reach every other.
    menu_choice = 0;
    for (uint16_t start = 1; start <= node_count; start++) {
      search_start = start;
      shortest_path_search();
      for (uint16_t n = 1; n <= node_count; n++)
        ASSERT_EQ(pointer_kortste[n - 1].status, STATUS_SETTLED) << start << " " << n;
    }
    unload_test_network();
  }
  EXPECT_TRUE(std::filesystem::exists(tiny_dir() + "/hlpidx.dat"));
}
