// The network file format module: the bytes the writers make, read back by
// the readers the planner uses.
#include "network/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support.h"

namespace {

// Writes the bytes to a file in the test directory and reopens it by path, so a reader starts at
// offset 0 of a finished file. The result is null when the open fails, hence the callers'
// assertions before use; the caller also closes it.
FILE* open_with(const std::string& name, const std::string& bytes, const char* mode) {
  std::string path = make_test_dir() + "/" + name;
  write_file(path, bytes);
  return std::fopen(path.c_str(), mode);
}

}  // namespace

TEST(NetworkFiles, RecordsLittleEndianAndScrambledWithMask) {
  // Each field takes two bytes, low byte first, so 0x0302 becomes 02 03. The explicit length of 8
  // is needed because the expected bytes contain zeros, which would otherwise end the string
  // early.
  EXPECT_EQ(links_file_bytes({{0x0302, 0x0001, 0xABCD, 0}}),
            std::string("\x02\x03\x01\x00\xCD\xAB\x00\x00", 8));
  EXPECT_EQ(nodes_file_bytes({{1, 0x0200, 7}}), std::string("\x01\x00\x00\x02\x07\x00", 6));
  EXPECT_EQ(border_file_bytes({{1, 2, 3, 0xFFFF}}), std::string("\x01\x00\x02\x00\x03\x00\xFF\xFF", 8));
  EXPECT_EQ(links_file_bytes({}).size(), 0u);

  // Each byte is XORed with 0xA5: 00 gives A5, A5 gives 00, FF gives 5A. Applying the same mask
  // again restores the input, so one function serves both directions.
  std::string plain("\x00\xA5\xFF\x5A", 4);
  std::string scrambled = network_scrambled(plain);
  EXPECT_EQ(scrambled, std::string("\xA5\x00\x5A\xFF", 4));
  EXPECT_EQ(network_scrambled(scrambled), plain);

  std::string two;
  network_put_u16(two, 0xBEEF);
  EXPECT_EQ(network_get_u16(reinterpret_cast<const unsigned char*>(two.data())), 0xBEEF);
}

TEST(NetworkFiles, TextFieldsArePaddedOrCut) {
  struct text_case {
    std::string name, record;
  } cases[] = {
      {"", std::string(26, ' ')},
      {"E6    Brogatan", "E6    Brogatan            "},
      {"a name far longer than twenty-six characters", "a name far longer than twe"},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(places_record(c.name), c.record) << c.name;
    EXPECT_EQ(place_list_line(c.name, 12, 65535), c.record + "    12 65535\n") << c.name;
  }
  // Speed and colour are right-aligned in five columns each, and the description is padded or cut
  // to twenty with no blank before it.
  EXPECT_EQ(speed_colour_line(120, 15, "motorway"), "  120   15motorway            \n");
  EXPECT_EQ(speed_colour_line(0, 255, "a description longer than twenty"),
            "    0  255a description longer\n");
}

TEST(NetworkFiles, SpeedColourLinesReadBackAsWritten) {
  std::string text;
  for (int i = 1; i <= speed_colour_entries; i++)
    text += speed_colour_line(i * 3, i, i % 2 ? "odd entry" : "");
  FILE* f = open_with("SPEED", text, "r");
  ASSERT_NE(f, nullptr);
  for (int i = 1; i <= speed_colour_entries; i++) {
    unsigned speed = 0, colour = 0;
    // The result must be 3 for even entries too, although their description is twenty blanks.
    ASSERT_EQ(speed_colour_read_entry(f, &speed, &colour), 3) << "entry " << i;
    EXPECT_EQ(speed, static_cast<unsigned>(i * 3));
    EXPECT_EQ(colour, static_cast<unsigned>(i));
  }
  unsigned speed = 0, colour = 0;
  EXPECT_EQ(speed_colour_read_entry(f, &speed, &colour), EOF);
  std::fclose(f);
}

// The blank after y also skips the blanks that start the next line, so only
// the first name may start with blanks (the loader reads what the format
// says); the writers put a letter or digit first.
TEST(NetworkFiles, PlaceListLinesReadBackAsWritten) {
  FILE* f = open_with("LIST", place_list_line("      Alpha", 5, 6) + place_list_line("Beta", 65535, 0), "r");
  ASSERT_NE(f, nullptr);
  char name[26];
  unsigned x = 0, y = 0;
  ASSERT_EQ(place_list_read_entry(f, name, &x, &y), 3);
  // The buffer holds exactly 26 characters with no room for a terminator, so the length has to be
  // given.
  EXPECT_EQ(std::string(name, 26), places_record("      Alpha"));
  EXPECT_EQ(x, 5u);
  EXPECT_EQ(y, 6u);
  ASSERT_EQ(place_list_read_entry(f, name, &x, &y), 3);
  EXPECT_EQ(std::string(name, 26), places_record("Beta"));
  EXPECT_EQ(x, 65535u);
  EXPECT_EQ(y, 0u);
  EXPECT_LT(place_list_read_entry(f, name, &x, &y), 1);
  std::fclose(f);
}

TEST(NetworkFiles, PlacesRecordsByNumber) {
  FILE* f = open_with("PLACES", places_record("first") + places_record("second"), "r");
  ASSERT_NE(f, nullptr);
  char name[26];
  // Any order: each lookup starts from the beginning of the file.
  ASSERT_EQ(places_read_record(f, 2, name), places_read_result::ok);
  EXPECT_EQ(std::string(name, 26), places_record("second"));
  ASSERT_EQ(places_read_record(f, 1, name), places_read_result::ok);
  EXPECT_EQ(std::string(name, 26), places_record("first"));
  // Numbering starts at 1 and records have no separator: record 3 would begin at offset 2 * 26 =
  // 52, which is the end of this file.
  EXPECT_EQ(places_read_record(f, 3, name), places_read_result::short_read);
  std::fclose(f);
}
