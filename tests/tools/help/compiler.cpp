// quorvel-help: the help file it writes and the sources it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

struct help_file {
  int16_t page_count = 0;
  std::vector<int32_t> offsets;
  std::string text;
};

help_file parse(const std::string& bytes) {
  help_file h;
  if (bytes.size() < 2) return h;
  h.page_count = static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
  size_t pos = 2;
  for (int p = 0; p < h.page_count && pos + 4 <= bytes.size(); ++p, pos += 4)
    h.offsets.push_back(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos])) |
                             static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 1])) << 8 |
                             static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 2])) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 3])) << 24));
  h.text = bytes.substr(pos);
  return h;
}

// The lines a page shows: 21 from its offset, or fewer at the end.
std::vector<std::string> page_lines(const help_file& h, int page) {
  std::vector<std::string> lines;
  size_t pos = static_cast<size_t>(h.offsets[page]);
  while (lines.size() < 21) {
    size_t end = h.text.find('\n', pos);
    if (end == std::string::npos) break;
    lines.push_back(h.text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

run_result compile(const std::string& dir, const std::string& source, const std::string& out = "hlpidx.dat") {
  write_file(dir + "/help.txt", source);
  return run_program(QUORVEL_HELP_BIN, {"help.txt", out}, dir);
}

}  // namespace

TEST(HelpCompiler, OnePagePaddedToTwentyOneLines) {
  std::string dir = make_test_dir();
  run_result r = compile(dir, "First line\n\n  third line\n");
  ASSERT_EQ(r.status, 0) << r.err;
  help_file h = parse(read_file(dir + "/hlpidx.dat"));
  ASSERT_EQ(h.page_count, 1);
  ASSERT_EQ(h.offsets.size(), 1u);
  EXPECT_EQ(h.offsets[0], 0);
  EXPECT_EQ(h.text, "First line\n\n  third line\n" + std::string(18, '\n'));
}

TEST(HelpCompiler, FivePagesEachShowOnlyTheirOwnLines) {
  std::string dir = make_test_dir();
  std::string source;
  for (int p = 1; p <= 5; ++p) {
    if (p > 1) source += "\f\n";
    for (int l = 1; l <= p; ++l) source += "page " + std::to_string(p) + " line " + std::to_string(l) + "\n";
  }
  run_result r = compile(dir, source);
  ASSERT_EQ(r.status, 0) << r.err;
  help_file h = parse(read_file(dir + "/hlpidx.dat"));
  ASSERT_EQ(h.page_count, 5);
  size_t next = 0;  // each page begins right after the 21 lines of the one before
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(h.offsets[p], static_cast<int32_t>(next)) << "page " << p + 1;
    std::vector<std::string> lines = page_lines(h, p);
    for (const auto& line : lines) next += line.size() + 1;
    ASSERT_EQ(lines.size(), 21u);
    for (int l = 0; l < 21; ++l)
      EXPECT_EQ(lines[l], l <= p ? "page " + std::to_string(p + 1) + " line " + std::to_string(l + 1) : "");
  }
}

// Line ends of either kind; a form feed line with a carriage return is a
// page break too; a break at the very end starts no page; UTF-8 becomes
// Latin-1, transliterated beyond it; a last line without a line feed is kept.
TEST(HelpCompiler, AcceptedSources) {
  struct accepted {
    const char* name;
    std::string source;
    int pages;
    std::string first_line_of_last_page;
  };
  const std::vector<accepted> cases = {
      {"crlf", "one\r\n\f\r\ntwo\r\n", 2, "two"},
      {"trailing break", "one\n\f\n", 1, "one"},
      {"no final line feed", "one\n\f\ntwo", 2, "two"},
      {"utf8", "caf\xC3\xA9 \xC3\xB6\n", 1, "caf\xE9 \xF6"},
      {"latin1", "caf\xE9\n", 1, "caf\xE9"},
      // Beyond Latin-1: spelt as the importer spells names, '?' where no
      // spelling is known.
      {"outside latin-1",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xE2\x82\xAC \xE2\x80\x93\n",
       1,
       "L\xF3"
       "dz ? -"},
      {"78 characters", std::string(78, 'x') + "\n", 1, std::string(78, 'x')},
      // Swatches are kept as they are written; the planner draws them.
      {"swatches", "[#01][#40] roads\n", 1, "[#01][#40] roads"},
  };
  for (const auto& c : cases) {
    std::string dir = make_test_dir();
    run_result r = compile(dir, c.source);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    help_file h = parse(read_file(dir + "/hlpidx.dat"));
    ASSERT_EQ(h.page_count, c.pages) << c.name;
    EXPECT_EQ(page_lines(h, c.pages - 1)[0], c.first_line_of_last_page) << c.name;
  }
  // 32767 pages fit, with a page break at the end too.
  {
    std::string dir = make_test_dir();
    std::string most = "p";
    for (int i = 1; i < 32767; ++i) most += "\n\f\np";
    run_result r = compile(dir, most + "\n\f\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse(read_file(dir + "/hlpidx.dat")).page_count, 32767);
  }
  // 21 lines fit on a page.
  std::string dir = make_test_dir();
  std::string full;
  for (int l = 0; l < 21; ++l) full += "line\n";
  EXPECT_EQ(compile(dir, full).status, 0);
}

// Every refusal names the file (and the line where there is one), ends
// with a non-zero status and leaves the previous help file untouched.
TEST(HelpCompiler, RefusedSourcesLeaveTheOldFile) {
  struct refused {
    const char* name;
    std::string source;
    std::string message;
  };
  std::string long_page;
  for (int l = 0; l < 22; ++l) long_page += "line\n";
  const std::vector<refused> cases = {
      {"79 characters", "ok\n" + std::string(79, 'x') + "\n",
       "help.txt:2: line of 79 characters; at most 78"},
      {"22 lines", "p1\n\f\n" + long_page, "help.txt:24: page 2 has more than 21 lines"},
      {"tab", "a\tb\n", "help.txt:1: control character 0x09"},
      {"form feed inside a line", "a\fb\n", "help.txt:1: control character 0x0C"},
      {"empty page", "one\n\f\n\f\ntwo\n", "help.txt: page 2 is empty"},
      // A swatch names an entry from 01 to 40 in two digits.
      {"swatch 41", "ok\n[#41] x\n", "help.txt:2: \"[#41]\" is no colour swatch"},
      {"swatch 00", "[#00] x\n", "help.txt:1: \"[#00]\" is no colour swatch"},
      {"swatch of one digit", "a [#5] b\n", "help.txt:1: \"[#5] \" is no colour swatch"},
      {"swatch cut", "a [#05\n", "help.txt:1: \"[#05\" is no colour swatch"},
      {"empty file", "", "help.txt: page 1 is empty"},
      // A long line is counted to its end, in characters also in UTF-8.
      {"one line of a megabyte", "ok\n" + std::string(1 << 20, 'x'),
       "help.txt:2: line of 1048576 characters; at most 78"},
      {"79 UTF-8 characters", "\xC3\xA9\n" + std::string(79 * 2, 'x').replace(0, 2, "\xC3\xB6"),
       "help.txt:2: line of 157 characters; at most 78"},
      {"80 two-byte characters",
       [] {
         std::string s = "\xC3\xA9\n";
         for (int i = 0; i < 80; ++i) s += "\xC3\xB6";
         return s;
       }(),
       "help.txt:2: line of 80 characters; at most 78"},
      // Page breaks alone are empty pages, refused at the first.
      {"only page breaks",
       [] {
         std::string s = "\f";
         for (int i = 0; i < 1000; ++i) s += "\n\f";
         return s;
       }(),
       "help.txt: page 1 is empty"},
      {"32768 pages",
       [] {
         std::string s = "p";
         for (int i = 1; i < 32768; ++i) s += "\n\f\np";
         return s + "\n";
       }(),
       "help.txt:65535: more than 32767 pages"},
  };
  for (const auto& c : cases) {
    std::string dir = make_test_dir();
    write_file(dir + "/hlpidx.dat", "old");
    run_result r = compile(dir, c.source);
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(read_file(dir + "/hlpidx.dat"), "old") << c.name;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << c.name;
  }
}

TEST(HelpCompiler, MissingSourceAndUnwritableOutput) {
  std::string dir = make_test_dir();
  run_result r = run_program(QUORVEL_HELP_BIN, {"absent.txt", "hlpidx.dat"}, dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("absent.txt"), std::string::npos) << r.err;

  r = compile(dir, "one\n", "no/such/dir/hlpidx.dat");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no/such/dir/hlpidx.dat"), std::string::npos) << r.err;

  // A directory given as the source is named as one, not read as an empty page.
  std::filesystem::create_directories(dir + "/pages");
  r = run_program(QUORVEL_HELP_BIN, {"pages", "hlpidx.dat"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pages is a directory"), std::string::npos) << r.err;

  // A named pipe is refused at once, not waited on.
  ASSERT_EQ(mkfifo((dir + "/pipe.txt").c_str(), 0644), 0);
  r = run_program(QUORVEL_HELP_BIN, {"pipe.txt", "hlpidx.dat"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pipe.txt: not a regular file (a named pipe)"), std::string::npos) << r.err;

  r = run_program(QUORVEL_HELP_BIN, {"only-one-argument"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
}

// The help pages the build installs: every command is explained, and every
// page fits the screen.
TEST(HelpCompiler, OurHelpPages) {
  help_file h = parse(read_file(QUORVEL_HELP_FILE));
  ASSERT_GE(h.page_count, 2);
  std::string all;
  for (int p = 0; p < h.page_count; ++p)
    for (const auto& line : page_lines(h, p)) {
      EXPECT_LE(line.size(), 78u);
      all += line + "\n";
    }
  for (const char* word : {"Clear", "Shrink", "Zoom", "Route", "Block", "Place", "Coord", "IsoDis", "IsoTim",
                           "Quit", "PgDn", "PgUp", "First", "Last", "Enter", "Esc", "Shift", "mouse"})
    EXPECT_NE(all.find(word), std::string::npos) << word;
}

// The last of the six pages is the legend: a swatch for every road kind,
// the route, closed roads, names, the border, the isochrone bands and the
// bar's figures, each beside its name; the bands' limits, the bar's figures
// and the window's keys. The pages promise nothing the screen does not show.
TEST(HelpCompiler, OurLegendPage) {
  help_file h = parse(read_file(QUORVEL_HELP_FILE));
  ASSERT_EQ(h.page_count, 6);
  std::string legend;
  for (const auto& line : page_lines(h, 5)) legend += line + "\n";
  std::vector<int> entries;
  for (int n = 1; n <= 16; ++n) entries.push_back(n);
  for (int n : {18, 19, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35}) entries.push_back(n);
  for (int n : entries) {
    char token[8];
    std::snprintf(token, sizeof token, "[#%02d]", n);
    EXPECT_NE(legend.find(token), std::string::npos) << token;
  }
  for (const char* words :
       {"LEGEND", "[#01][#02] motorway, link", "[#18] the route", "[#22] closed [#35] pick",
        "[#21] place names", "[#33] border and coast", "[#09][#10] tertiary, link", "[#16] ferry",
        "[#25] to 400 km, 4 h", "[#30] to 4000 km, 40 h", "[#31] beyond", "colours of the network loaded",
        "Two colours", "Block's pick dashed", "v 407 x 6300 y 3400", "[#18] are the leg to the pointer",
        "[#19] the whole trip", "F11 or Alt+Enter", "With a mouse the keys\nof page 1 do nothing"})
    EXPECT_NE(legend.find(words), std::string::npos) << words;
  // The node's name is written beside it; there is no box around it.
  for (int p = 0; p < h.page_count; ++p)
    for (const auto& line : page_lines(h, p))
      EXPECT_EQ(line.find("box on the map"), std::string::npos) << line;
}
