// The BORDER file and the place list.
#include <gtest/gtest.h>

#include <filesystem>

#include "network/network.h"
#include "network_writer.h"
#include "support.h"

namespace {
class Optional : public ::testing::Test {
 protected:
  void TearDown() override { unload_test_network(); }
  std::string load(const network_description& net) {
    dir = make_test_dir();
    return fatal_message_of([&] { load_test_network(dir, net); });
  }
  std::string name_of(int entry) { return std::string(pointer_plaats[entry].name, 26); }
  std::string dir;
};

network_description base() {
  network_description net;
  net.node(0, 0).node(10, 10);
  net.link(1, 2, 3);
  return net;
}
}  // namespace

TEST_F(Optional, StarLinesMeanNoBorderAndNoPlaceList) {
  network_description net = base();
  net.write_border = false;
  net.write_place_list = false;
  net.place("Unused", 1, 1).border_line(1, 2, 3, 4);
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(border_count, 0u);
  EXPECT_EQ(place_count, 0);
}

TEST_F(Optional, BorderSizes) {
  struct row {
    size_t bytes;
    uint32_t segments;
  };
  for (row r : {row{0, 0}, row{8, 1}, row{8 * 3 + 5, 3}, row{7, 0}, row{8 * 9000, 9000}}) {
    network_description net = base();
    std::string bytes;
    for (size_t i = 0; i < r.bytes; i++) bytes += static_cast<char>(i * 7);
    net.raw_border = bytes;
    ASSERT_EQ(load(net), "") << r.bytes;
    EXPECT_EQ(border_count, r.segments) << r.bytes;
    if (r.segments > 0) {
      EXPECT_EQ(border_segments[0].x1, 0x0700);
      EXPECT_EQ(border_segments[r.segments - 1].y2,
                static_cast<uint16_t>(static_cast<uint8_t>((8 * r.segments - 2) * 7) |
                                      (static_cast<uint8_t>((8 * r.segments - 1) * 7) << 8)));
    }
  }
}

TEST_F(Optional, PlaceListOfThreeLines) {
  network_description net = base();
  net.place("Aardam", 1, 2).place("Bovenkerk      long name ok", 30000, 65535).place("Cadzand", 0, 7);
  ASSERT_EQ(load(net), "");
  ASSERT_EQ(place_count, 3);
  EXPECT_EQ(name_of(1), "Aardam                    ");
  EXPECT_EQ(name_of(2), "Bovenkerk      long name o");
  EXPECT_EQ(pointer_plaats[2].x, 30000);
  EXPECT_EQ(pointer_plaats[2].y, 65535);
  EXPECT_EQ(name_of(3), "Cadzand                   ");
  EXPECT_EQ(pointer_plaats[3].y, 7);
}

TEST_F(Optional, MissingPlaceListIsNoError) {
  network_description net = base();
  net.place("Somewhere", 1, 1);
  dir = make_test_dir();
  write_network(dir, net);
  std::filesystem::remove(dir + "/" + net.place_list_name());
  std::string message = fatal_message_of([&] {
    use_network_parameters(dir, net);
    load_network();
    load_place_list();
  });
  EXPECT_EQ(message, "");
  EXPECT_EQ(place_count, 0);
}

TEST_F(Optional, PlaceListReadAsItIsWritten) {
  struct row {
    const char* what;
    std::string text;
    int count;
    std::vector<std::pair<uint16_t, uint16_t>> coordinates;
  };
  const row rows[] = {
      {"no line end at the end", "Alpha                      1 2", 1, {{1, 2}}},
      {"numbers without blank between", std::string(26, 'n') + "12345 1", 1, {{12345, 1}}},
      // A number that does not convert keeps the value of the entry before.
      // The "x" left unread then starts the name of a third entry.
      {"missing y keeps the one before",
       "First" + std::string(21, ' ') + " 5 6\nSecond" + std::string(20, ' ') + " 7 x\n",
       3,
       {{5, 6}, {7, 6}, {7, 6}}},
      {"missing numbers, first entry", "Lone name                 ", 1, {{0, 0}}},
      // A name shorter than 26 characters takes the line end and the next line.
      {"short name reads out of step",
       "Short 1 2\n" + std::string("Next") + std::string(22, ' ') + " 3 4\n" + "Third" +
           std::string(21, ' ') + " 5 6\n",
       2,
       {{3, 4}, {5, 6}}},
      // The blanks after an entry's numbers are skipped, so a name that starts
      // with blanks loses them and the entry is read out of step.
      {"name starting with blanks",
       "One" + std::string(23, ' ') + " 1 2\n" + std::string(26, ' ') + " 3 4\n",
       2,
       {{1, 2}, {1, 2}}},
      {"empty file", "", 0, {}},
      // Any character left at the end starts one more entry.
      {"only blank lines", "\n\n  \n", 1, {{0, 0}}},
  };
  for (const row& r : rows) {
    network_description net = base();
    net.raw_place_list = r.text;
    ASSERT_EQ(load(net), "") << r.what;
    ASSERT_EQ(place_count, r.count) << r.what;
    for (int i = 0; i < r.count; i++) {
      EXPECT_EQ(pointer_plaats[i + 1].x, r.coordinates[i].first) << r.what << " entry " << i + 1;
      EXPECT_EQ(pointer_plaats[i + 1].y, r.coordinates[i].second) << r.what << " entry " << i + 1;
    }
  }
}

// Far more entries than the 64 KB place array of old; the limit is the
// range of the place count.
TEST_F(Optional, PlaceListHoldsMoreThanOneBlock) {
  network_description net = base();
  for (int i = 0; i < 5000; i++)
    net.place("Place " + std::to_string(i), static_cast<uint16_t>(i), static_cast<uint16_t>(i * 3));
  ASSERT_EQ(load(net), "");
  ASSERT_EQ(place_count, 5000);
  EXPECT_EQ(name_of(4999).substr(0, 10), "Place 4998");
  EXPECT_EQ(pointer_plaats[5000].y, static_cast<uint16_t>(4999 * 3));
}

TEST_F(Optional, PlaceListAboveItsLimitIsRefused) {
  ASSERT_EQ(max_place_list_entries, 32767);
  auto entries = [](int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += "Somewhere                  7 8\n";
    return text;
  };
  network_description net = base();
  net.raw_place_list = entries(32767);
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(place_count, 32767);
  EXPECT_EQ(pointer_plaats[32767].y, 8);
  unload_test_network();
  net.raw_place_list = entries(32768);
  EXPECT_EQ(load(net), "Error in file place list: more than 32767 places");
  // A file of NUL bytes reads as one entry every 26 bytes: refused after the
  // first 32767 of them, not read to its end.
  net.raw_place_list = std::string(26 * 40000, '\0');
  EXPECT_EQ(load(net), "Error in file place list: more than 32767 places");
}

TEST_F(Optional, BorderAboveItsLimitIsRefusedBeforeItIsRead) {
  ASSERT_EQ(max_border_segments, 4194304u);
  network_description net = base();
  dir = make_test_dir();
  write_network(dir, net);
  // Sparse files: the limit itself, then one segment more.
  const std::string border = dir + "/" + net.border_name();
  std::filesystem::resize_file(border, 8ull * max_border_segments + 7);
  std::string message = fatal_message_of([&] {
    use_network_parameters(dir, net);
    load_network();
    load_border();
  });
  EXPECT_EQ(message, "");
  EXPECT_EQ(border_count, max_border_segments);
  unload_test_network();
  std::filesystem::resize_file(border, 8ull * max_border_segments + 8);
  message = fatal_message_of([&] {
    use_network_parameters(dir, net);
    load_network();
    load_border();
  });
  EXPECT_EQ(message, "Error in file BORDER: 4194305 segments, at most 4194304");
  EXPECT_EQ(border_count, 0u);
  // A file far larger than any memory is refused as quickly.
  unload_test_network();
  std::filesystem::resize_file(border, 1ull << 36);
  message = fatal_message_of([&] {
    use_network_parameters(dir, net);
    load_network();
    load_border();
  });
  EXPECT_EQ(message, "Error in file BORDER: 8589934592 segments, at most 4194304");
  std::filesystem::remove(border);
}

TEST_F(Optional, PlaceCoordinateAbove16BitsIsRefused) {
  network_description net = base();
  net.raw_place_list = "Fine                       1 2\nToo far                    70000 2\n";
  EXPECT_EQ(load(net), "Error in file place list entry 2: coordinate 70000 above 65535");
}
