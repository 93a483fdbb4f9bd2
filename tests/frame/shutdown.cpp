// The end of a normal run: status 0, the PLACES file closed, the arrays
// released, the text mode back and the exit notice on standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frame/program.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// getline drops each newline, and a newline at the very end starts no extra empty line, so the
// size equals the number of newlines in a text that ends with one.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The top bits of the lead byte give the sequence length n: 0xC3 >> 5 is 6, so two bytes. A stray
// continuation byte such as 0x80 matches no pattern and gives 0.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Must come before the loop below, which reads up to s[i + n - 1]; a sequence cut off by the
    // end of the text is refused here.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; k++)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

std::string notice_text() {
  FILE* f = std::tmpfile();
  print_exit_notice(f);
  std::rewind(f);
  std::string text;
  // c is an int so that a byte 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

TEST(ExitNotice, TwentyThreeLinesInTheirStructure) {
  const std::string text = notice_text();
  EXPECT_TRUE(valid_utf8(text));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = split_lines(text);
  // Fatal on a mismatch, because the loop below indexes layout, which has 23 entries, by line
  // number.
  ASSERT_EQ(lines.size(), 23u);

  enum kind { heading, blank, item };
  // Line by line: 1 heading, 2 blank, 3-7 items, 8 blank, 9 heading,
  // 10-16 items, 17 blank, 18-19 heading, 20 blank, 21-23 items.
  const kind layout[23] = {heading, blank,   item,    item,  item, item, item, blank,
                           heading, item,    item,    item,  item, item, item, item,
                           blank,   heading, heading, blank, item, item, item};
  for (size_t i = 0; i < lines.size(); i++) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"");
    const std::string& line = lines[i];
    // size() counts bytes, so a two-byte character uses up two of the 79 allowed.
    EXPECT_LT(line.size(), 80u);
    switch (layout[i]) {
      case blank:
        EXPECT_EQ(line, "");
        break;
      case heading:
        ASSERT_GT(line.size(), 3u);
        EXPECT_EQ(line.substr(0, 3), "   ");
        EXPECT_NE(line[3], ' ');
        break;
      case item:
        ASSERT_GT(line.size(), 18u);
        // 16 spaces plus "- " make 18 characters, so the item's own text starts at index 18.
        EXPECT_EQ(line.substr(0, 18), std::string(16, ' ') + "- ");
        EXPECT_NE(line[18], ' ');
        break;
    }
    EXPECT_TRUE(line.empty() || line.back() != ' ');
  }
}

// Every array and image released; the program ends with status 0.
TEST(Shutdown, ReleasesEverything) {
  display_options options;
  options.headless = true;
  display_configure(options);
  gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);

  // Taken before the network is loaded, so that equality after the shutdown means the load's
  // memory was given back.
  const uint64_t heap_before = platform_heap_in_use();
  network_description net;
  net.node(10, 10, "Alpha").node(20, 15, "Beta").node(30, 5);
  net.link(1, 2, 100).link(2, 3, 250);
  net.place("Alpha", 10, 10);
  net.write_border = false;
  load_test_network(make_test_dir(), net);
  // Without these two preconditions the checks for a null file and an unchanged heap could pass
  // with nothing loaded.
  ASSERT_NE(places_file, nullptr);
  ASSERT_GT(platform_heap_in_use(), heap_before);

  ASSERT_GT(gfx_set_video_mode(GFX_MODE_VGA_16), 0);
  // Stays -1 if shutdown_program returns without throwing, which fails the status check.
  int status = -1;
  testing::internal::CaptureStdout();
  try {
    shutdown_program();
  } catch (const program_exit_request& request) {
    status = request.status;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(places_file, nullptr);
  EXPECT_EQ(pointer_segment, nullptr);
  EXPECT_EQ(pointer_plaats, nullptr);
  EXPECT_EQ(platform_heap_in_use(), heap_before);
  EXPECT_EQ(out, notice_text());
  gfx_video_config config{};
  gfx_get_video_config(&config);
  EXPECT_EQ(config.x_pixels, 0) << "the text mode is back";
  // Comes after the heap comparison, so this cleanup cannot hide something the shutdown kept.
  unload_test_network();
}

}  // namespace
