// The help pages in-process: how a page of the help file is shown, and the
// help files that end the program with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "in_process.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "screen_text.h"
#include "state/screen.h"
#include "support.h"
#include "ui/ui.h"

namespace {

std::string u32(uint32_t v) {
  std::string s;
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}

// A help file from its page count, its offsets and its text, byte for byte.
std::string help_bytes(int16_t count, const std::vector<uint32_t>& offsets, const std::string& text) {
  std::string s = u16_bytes(static_cast<uint16_t>(count));
  for (uint32_t o : offsets) s += u32(o);
  return s + text;
}

class HelpPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(headless_video_mode(GFX_MODE_VGA_16), 0);
    gfx_get_video_config(&video_config);
    vga_bar_geometry();
    colour_table[17] = 0;
    colour_table[23] = 15;
    colour_table[24] = 14;
    std::snprintf(page_labels, sizeof page_labels, "%s", " PgDn   PgUp   First  Last   Quit  ");
    dir = make_test_dir();
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override { std::filesystem::current_path(saved); }

  // Shows page `page` of `bytes` as the help does and returns the 21 text rows.
  std::vector<std::string> show(const std::string& bytes, int16_t page, int16_t count,
                                const std::vector<int32_t>& offsets) {
    write_file("hlpidx.dat", bytes);
    FILE* f = std::fopen("hlpidx.dat", "rb");
    EXPECT_NE(f, nullptr);
    show_help_page(page, f, offsets.data(), count);
    std::fclose(f);
    std::vector<std::string> rows;
    // Columns 2 to 79: the frame runs through columns 1 and 80.
    for (int j = 0; j < 21; ++j) rows.push_back(screen_text(4 + j, 2, 78));
    return rows;
  }

  std::string dir;
  std::filesystem::path saved;
};

std::string blank_row() { return std::string(78, ' '); }
std::string row_of(const std::string& line) {
  std::string r = " " + line;  // column 2 holds the leading blank
  r.resize(78, ' ');
  return r;
}

TEST_F(HelpPages, PageTextFrameAndColours) {
  colour_table[17] = 1;
  std::string text = "first line\nsecond line\n";
  std::vector<std::string> rows = show(help_bytes(1, {0}, text), 0, 1, {0});
  EXPECT_EQ(rows[0].substr(0, 11), " first line");
  EXPECT_EQ(rows[1].substr(0, 12), " second line");
  EXPECT_EQ(screen_text_colour(current_screen(), 4, 3), 7);
  // Background in colour 17, frame in colour 24 from the row under the bar.
  EXPECT_EQ(gfx_get_pixel(320, cell_height), 1);
  EXPECT_EQ(gfx_get_pixel(320, cell_height + 1), 14);
  EXPECT_EQ(gfx_get_pixel(0, 300), 14);
  EXPECT_EQ(gfx_get_pixel(639, 300), 14);
  EXPECT_EQ(gfx_get_pixel(320, 479), 14);
  EXPECT_EQ(gfx_get_pixel(320, 470), 1);
  EXPECT_EQ(gfx_get_pixel(5, 5), 0);  // the bar is not touched
}

// Cases of a page's bytes and what the rows show.
TEST_F(HelpPages, LinesAsShown) {
  struct page_case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // the first rows; the rest blank
  };
  std::string long_line = std::string(70, 'a') + std::string(20, 'b');
  const std::vector<page_case> cases = {
      {"carriage return before the line feed", "dos line\r\nnext\r\n", {row_of("dos line"), row_of("next")}},
      {"a line longer than 78 is cut at the last column",
       long_line + "\nafter\n",
       {row_of(std::string(70, 'a') + std::string(7, 'b')), row_of("after")}},
      {"bytes after the last line feed are not shown", "shown\nnot shown", {row_of("shown")}},
      {"empty lines", "\n\nthird\n", {blank_row(), blank_row(), row_of("third")}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows = show(help_bytes(1, {0}, c.text), 0, 1, {0});
    for (size_t j = 0; j < 21; ++j) {
      std::string want = j < c.rows.size() ? c.rows[j] : blank_row();
      EXPECT_EQ(rows[j], want) << c.name << ", row " << j;
    }
  }
  // The long line's last character stands in the screen's last column.
  show(help_bytes(1, {0}, long_line + "\n"), 0, 1, {0});
  EXPECT_EQ(screen_text(4, 80, 1), "b");
}

// A carriage return that is not before a line feed belongs to the line.
TEST_F(HelpPages, CarriageReturnInsideALineStays) {
  std::vector<std::string> rows = show(help_bytes(1, {0}, "a\rb\n"), 0, 1, {0});
  EXPECT_EQ(rows[0].substr(0, 2), " a");
  EXPECT_EQ(rows[0].substr(3), "b" + std::string(74, ' '));
}

// A page is the 21 lines from its offset: a short page runs on into the
// next page's lines; the last page stops at the end of the file.
TEST_F(HelpPages, PageIsTwentyOneLinesFromItsOffset) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  int32_t third = 0;
  for (int i = 1; i < 3; ++i)
    third += static_cast<int32_t>((std::string("line ") + std::to_string(i) + "\n").size());
  std::string bytes = help_bytes(2, {0, static_cast<uint32_t>(third)}, text);
  std::vector<std::string> rows = show(bytes, 1, 2, {0, third});
  for (int j = 0; j < 21; ++j) EXPECT_EQ(rows[j], row_of("line " + std::to_string(j + 3))) << j;

  int32_t late = static_cast<int32_t>(text.find("line 25"));
  rows = show(help_bytes(2, {0, static_cast<uint32_t>(late)}, text), 1, 2, {0, late});
  for (int j = 0; j < 6; ++j) EXPECT_EQ(rows[j], row_of("line " + std::to_string(j + 25))) << j;
  for (int j = 6; j < 21; ++j) EXPECT_EQ(rows[j], blank_row()) << j;
}

// Help files that end the program: the message names the file and what is wrong.
TEST_F(HelpPages, BadHelpFiles) {
  struct bad_case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file
    std::string message;
  };
  const std::vector<bad_case> cases = {
      {"missing", std::nullopt, "Unable to open file hlpidx.dat: hlpidx.dat"},
      {"empty", std::string(), "Error in read file hlpidx.dat: no page count"},
      {"one byte", std::string("\x01"), "Error in read file hlpidx.dat: no page count"},
      {"no pages", help_bytes(0, {}, "text\n"), "Error in file hlpidx.dat: page count 0"},
      {"negative page count", help_bytes(-3, {}, "text\n"), "Error in file hlpidx.dat: page count -3"},
      {"index cut short", u16_bytes(3) + u32(0) + "ab", "Error in read file hlpidx.dat: index of 3 pages"},
      {"page outside the file", help_bytes(2, {0, 9}, "abc\n"),
       "Error in file hlpidx.dat: page 2 starts outside the file"},
      {"negative offset", help_bytes(1, {0xFFFFFFF0u}, "abc\n"),
       "Error in file hlpidx.dat: page 1 starts outside the file"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("hlpidx.dat");
    if (c.bytes) write_file("hlpidx.dat", *c.bytes);
    EXPECT_EQ(fatal_message_of([] { help_pages(); }), c.message) << c.name;
    platform_free(page_offsets);  // what the ended program left
    page_offsets = nullptr;
  }
}

}  // namespace
