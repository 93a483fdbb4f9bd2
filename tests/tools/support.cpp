// The tools' shared support: the UTF-8 and Latin-1 conversion, the option
// table and the main() wrapper.
#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "latin1.h"
#include "options.h"
#include "text.h"
#include "tool.h"

// Checks the tools' shared helpers mostly through tables of cases, each holding an input and the
// exact output or message expected. The option tests share one table whose callbacks write into a
// `parsed`, which is then compared with the case. For tool_main, file descriptor 2 is pointed at a
// file while it runs, so that what it prints can be read back and compared. The quoting and
// line-reading tests probe both sides of their limits, 80 characters and 4096 bytes.
TEST(ToolLatin1, Utf8ToLatin1) {
  // A character without a spelling gives one "?" whatever its length in bytes, while text that is
  // not valid UTF-8 comes back unchanged. Some literals are split because a hex escape takes in
  // every hex digit after it: "\xB3" followed directly by "d" would be read as one escape.
  struct conversion {
    std::string utf8, latin1;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xE9"},  // in Latin-1
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xF3"
       "dz"},                                                          // Latin Extended-A
      {"\xC5\x92uvre", "OEuvre"},                                      // one character, two letters
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva"},  // Cyrillic
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "Athina"},          // Greek
      {"a\xE2\x80\x93"
       "b \xE2\x80\x9Cq\xE2\x80\x9D",
       "a-b \"q\""},
      {"\xE2\x82\xAC 5", "? 5"},   // no spelling known
      {"\xF0\x9F\x98\x80", "?"},   // four bytes
      {"caf\xE9!", "caf\xE9!"},    // not UTF-8: Latin-1 already
      {"cut \xC3", "cut \xC3"},    // a sequence cut short
      {"tab\there", "tab\there"},  // control characters kept
  };
  for (const conversion& c : cases) EXPECT_EQ(utf8_to_latin1(c.utf8), c.latin1) << c.utf8;
}

TEST(ToolLatin1, Latin1ToUtf8RoundTrips) {
  std::string all;
  // Starts at 1, so the zero byte is not covered; 1 to 255 all are.
  for (int c = 1; c < 256; c++) all += static_cast<char>(c);
  std::string utf8 = latin1_to_utf8(all);
  // The round trip alone would also hold if latin1_to_utf8 returned its input, since
  // utf8_to_latin1 leaves invalid UTF-8 as it is. This fixed pair rules that out.
  EXPECT_EQ(latin1_to_utf8("L\xF3"
                           "dz"),
            "L\xC3\xB3"
            "dz");
  EXPECT_EQ(utf8_to_latin1(utf8), all);
}

namespace {

// `output` and `force` are set by the callbacks of table(); `rest` takes the operands that the
// parser returns.
struct parsed {
  std::string output;
  bool force = false;
  std::vector<std::string> rest;
};

// The callbacks hold `p` by reference, so it must outlive the returned table. A null value name
// marks an option that takes no value, and a null description keeps an option out of the help
// although it still parses. The two long names are there for the help layout and have no callback.
std::vector<tool_option> table(parsed& p) {
  return {
      tool_help_text("Output:"),
      {"-o, --output", "DIR", "the directory\nto write", [&p](const std::string& v) { p.output = v; }},
      {"--force", nullptr, "replace it", [&p](const std::string&) { p.force = true; }},
      {"--a-very-long-option-name", "VALUE", "fits after it", {}},
      {"--an-even-longer-option-name-here", "VALUE", "does not fit after the names and goes below", {}},
      {"--hidden", nullptr, nullptr, {}},
  };
}

// Runs the parser on `args` and returns the usage error ("" when none).
std::string parse(const std::vector<std::string>& args, parsed& p) {
  std::vector<std::string> words = {"tool"};
  words.insert(words.end(), args.begin(), args.end());
  // Filled only once `words` is complete: argv points into its strings, and a later insertion
  // could move them. There is no closing null pointer, so the count passed is the only bound.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  try {
    p.rest = tool_parse_options(table(p), static_cast<int>(argv.size()), argv.data());
  } catch (const tool_error& e) {
    // Every error of the parser has to be a usage error; other exceptions are not caught here and
    // fail the test.
    EXPECT_EQ(e.status, tool_status_usage);
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ToolOptions, ParsingFollowsTheTable) {
  // When `error` is set only the message is compared, so the other fields of such a case mean
  // nothing. A value starts after the first "=", so "--output=a=b" gives "a=b", and "-" and "-5"
  // count as operands. The long option has 100002 characters with its dashes: 80 are shown, "--"
  // and 78 letters, which leaves 99922.
  struct parse_case {
    std::vector<std::string> args;
    std::string error, output;
    bool force;
    std::vector<std::string> rest;
  } cases[] = {
      {{"in", "-o", "out"}, "", "out", false, {"in"}},
      {{"--output=a=b", "--force", "in", "-", "-5"}, "", "a=b", true, {"in", "-", "-5"}},
      {{"--output"}, "--output needs a value", "", false, {}},
      {{"--force=yes"}, "--force takes no value", "", false, {}},
      {{"--forc"}, "unknown option \"--forc\"", "", false, {}},
      {{"-x", "in"}, "unknown option \"-x\"", "", false, {}},
      {{"--" + std::string(100000, 'q')},
       "unknown option \"--" + std::string(78, 'q') + "...\" and 99922 more characters",
       "",
       false,
       {}},  // at most 80 characters of any input in a message
      {{"--hidden", "in"}, "", "", false, {"in"}},
  };
  for (const parse_case& c : cases) {
    parsed p;
    EXPECT_EQ(parse(c.args, p), c.error) << c.args[0];
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.output, c.output) << c.args[0];
    EXPECT_EQ(p.force, c.force) << c.args[0];
    EXPECT_EQ(p.rest, c.rest) << c.args[0];
  }
}

TEST(ToolOptions, HelpFromTheTable) {
  std::string path = make_test_dir() + "/help.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  parsed p;
  // Descriptions start after 20 columns. "  -o, --output DIR" takes 18 and two blanks fill the
  // rest. The names of 33 columns run past that, yet their short text still follows on the same
  // line; after the names of 41 columns the text would end at column 86, so it goes below. A line
  // feed in a description continues at the same indent.
  tool_print_options(f, table(p), 20);
  // Closing writes out the buffered text, so it must come before the file is read.
  std::fclose(f);
  EXPECT_EQ(read_file(path),
            "Output:\n"
            "  -o, --output DIR  the directory\n"
            "                    to write\n"
            "  --force           replace it\n"
            "  --a-very-long-option-name VALUE  fits after it\n"
            "  --an-even-longer-option-name-here VALUE\n"
            "                    does not fit after the names and goes below\n");
}

namespace {
int succeeds(int, char**) { return 0; }
// No return follows because tool_fail leaves by an exception; the same goes for tool_usage_error
// below.
int fails(int, char**) { tool_fail("input.osm: no such file"); }
int misused(int, char**) { tool_usage_error("no input given"); }
// Stands for an exception that is not the tools' own: tool_main must still turn it into a message
// and status 1.
int throws(int, char**) { throw std::runtime_error("something else"); }

struct main_case {
  int (*body)(int, char**);
  int status;
  std::string err;
};

// Runs tool_main with standard error in a file.
std::string run_main(const main_case& c, int* status) {
  std::string path = make_test_dir() + "/err.txt";
  // Anything buffered earlier has to go to the real standard error, not into the capture.
  std::fflush(stderr);
  int saved = dup(2);
  FILE* capture = std::fopen(path.c_str(), "w");
  EXPECT_NE(capture, nullptr);
  if (capture) dup2(fileno(capture), 2);
  char name[] = "tool";
  char* argv[] = {name, nullptr};
  *status = tool_main("quorvel-thing", 1, argv, c.body);
  // Flushed while descriptor 2 still leads to the file; after the switch back the text would miss
  // it.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  if (capture) std::fclose(capture);
  return read_file(path);
}
}  // namespace

TEST(ToolMain, MessagesAndStatuses) {
  const main_case cases[] = {
      {succeeds, 0, ""},
      {fails, 1, "quorvel-thing: input.osm: no such file\n"},
      {misused, 2, "quorvel-thing: no input given\n(see quorvel-thing --help)\n"},
      {throws, 1, "quorvel-thing: something else\n"},
  };
  for (const main_case& c : cases) {
    int status = -1;
    std::string err = run_main(c, &status);
    EXPECT_EQ(status, c.status) << c.err;
    EXPECT_EQ(err, c.err);
  }
}

// The tools' quoting: at most 80 characters, UTF-8 characters counted whole
// and never cut, the rest counted.
TEST(ToolText, QuotesAtMost80Characters) {
  const std::string a_umlaut = "\xC3\xA4";
  std::string eighty_umlauts;
  for (int i = 0; i < 80; ++i) eighty_umlauts += a_umlaut;
  // The limit counts characters, not bytes: 82 umlauts are 164 bytes, of which 80 characters are
  // kept and "2 more characters" reported. At exactly 80 nothing is cut, and a rest of one takes
  // the singular.
  struct quote_case {
    std::string text, quoted, excerpt;
  } cases[] = {
      {"", "\"\"", ""},
      {"Gothenburg", "\"Gothenburg\"", "Gothenburg"},
      {std::string(80, 'x'), "\"" + std::string(80, 'x') + "\"", std::string(80, 'x')},
      {std::string(81, 'x'), "\"" + std::string(80, 'x') + "...\" and 1 more character",
       std::string(80, 'x') + "... (and 1 more character)"},
      {eighty_umlauts + a_umlaut + a_umlaut, "\"" + eighty_umlauts + "...\" and 2 more characters",
       eighty_umlauts + "... (and 2 more characters)"},
  };
  for (const quote_case& c : cases) {
    EXPECT_EQ(tool_quote(c.text), c.quoted) << c.text.size();
    EXPECT_EQ(tool_excerpt(c.text), c.excerpt) << c.text.size();
  }
}

// A line at a time, at most 4096 bytes of it ("\r\n" and "\n" ends alike,
// a last line without one counted): a longer line is refused having read
// no more than one byte past the limit.
TEST(ToolText, LinesAreBounded) {
  const std::string path = make_test_dir() + "/lines.txt";
  const std::string longest(4096, 'a');
  // The second line has 4096 bytes before its "\r\n" and is accepted, so the line end does not
  // count towards the limit.
  write_file(path, "one\r\n" + longest + "\r\n\n" + longest + "b" + std::string(10000, 'c') + "\nlast");
  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string line;
  EXPECT_EQ(tool_read_line(in, line), 1);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(tool_read_line(in, line), 1);
  EXPECT_EQ(line, longest);
  EXPECT_EQ(tool_read_line(in, line), 1);
  EXPECT_EQ(line, "");
  EXPECT_EQ(tool_read_line(in, line), -1);
  EXPECT_EQ(line.size(), 4097u);
  // The bytes taken so far: 5 for "one\r\n", 4098 for the longest line with its end, 1 for the
  // empty line, and 4098 of the refused one, whose remaining bytes are still unread.
  EXPECT_EQ(std::ftell(in), static_cast<long>(5 + 4098 + 1 + 4098));
  std::fclose(in);
  write_file(path, "last");
  in = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(tool_read_line(in, line), 1);
  EXPECT_EQ(line, "last");
  // 0 means the end of the file, unlike the 1 returned for an empty line.
  EXPECT_EQ(tool_read_line(in, line), 0);
  std::fclose(in);
}
