// quorvel-help: compiles the help text into the help file the planner reads.
//
//   quorvel-help SOURCE OUTPUT
//
// SOURCE is plain text, one help page after the other, pages separated by a
// line holding only a form feed. A page has at most 21 lines of at most 78
// characters. The text is Latin-1; a source written in UTF-8 is converted,
// characters without a Latin-1 code transliterated as the importer does. The
// source is read a line at a time, so that only the help file being written
// is held in memory, and it must be a regular file.
//
// A legend swatch is written "[#NN]", NN an entry of the network's colour
// table from 01 to 40: the planner shows a box in that entry's colour there.
// A "[#" that starts no such token is refused.
//
// OUTPUT (little-endian): the page count (16 bits), one 32-bit offset per
// page counted from the first byte of the text, then the text: every line
// ended by a line feed. Each page is padded with empty lines to 21 lines, so
// that a short page never shows the beginning of the next one. The output is
// written to a temporary file beside it and renamed into place, so that a
// failed run leaves an existing help file as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "help_file.h"
#include "latin1.h"
#include "options.h"
#include "tool.h"

namespace {

constexpr int max_lines = help_max_lines;
constexpr int max_columns = help_max_columns;

// The most of a line that is kept: a UTF-8 line of max_columns characters
// takes at most four times as many bytes.
constexpr size_t max_kept_bytes = 4 * max_columns + 2;

// Reads one line without its line feed, keeping its first max_kept_bytes;
// returns how many characters of it were not kept (UTF-8 continuation bytes
// not counted), or -1 at the end of the source.
long read_line(FILE* in, std::string* line) {
  line->clear();
  int c = std::getc(in);
  if (c == EOF) return -1;
  long rest = 0;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (line->size() < max_kept_bytes)
      line->push_back(static_cast<char>(c));
    else if ((c & 0xC0) != 0x80)
      ++rest;
  }
  return rest;
}

const char* const help_text =
    "usage: quorvel-help SOURCE OUTPUT\n"
    "       quorvel-help -h | --help | --version\n"
    "Compiles help pages (plain text, pages separated by a line holding only a\n"
    "form feed, at most %d lines of at most %d characters each) into a help file.\n"
    "[#18] in a line shows a box in the colour of entry 18 (01 to 40) of the\n"
    "network's colour table, for a legend.\n"
    "Exit status: 0 when the help file was written, 1 when the source is refused or\n"
    "the output cannot be written (an existing help file is then left as it was),\n"
    "2 for a bad command line.\n"
    "example: quorvel-help help/quorvel.txt hlpidx.dat\n";

int compile(int argc, char** argv) {
  bool help = false, version = false;
  const std::vector<tool_option> table = {
      {"-h, --help", nullptr, nullptr, [&help](const std::string&) { help = true; }},
      {"--version", nullptr, nullptr, [&version](const std::string&) { version = true; }},
  };
  std::vector<std::string> arguments = tool_parse_options(table, argc, argv);
  if (help) {
    std::printf(help_text, max_lines, max_columns);
    return 0;
  }
  if (version) {
    std::printf("quorvel-help %s\n", QUORVEL_VERSION);
    return 0;
  }
  if (arguments.size() != 2) tool_usage_error("usage: quorvel-help SOURCE OUTPUT");
  const std::string source_path = arguments[0], output_path = arguments[1];

  // The source is read a line at a time: only the help file being written
  // is held in memory. Only a regular file is read (a named pipe would
  // block the open for ever).
  std::error_code ec;
  if (std::filesystem::is_directory(source_path, ec))
    tool_fail(source_path + " is a directory, not a help source");
  tool_check_input(source_path);
  FILE* in = std::fopen(source_path.c_str(), "rb");
  if (!in) tool_fail("cannot open " + source_path + ": " + std::strerror(errno));
  struct closer {
    FILE* f;
    ~closer() { std::fclose(f); }
  } close_in{in};

  // The help file's text grows page by page; a page is padded when the next
  // one starts, so that only the offsets and the text are kept.
  help_pages pages;
  int number = 0;
  std::string raw;
  for (long rest; (rest = read_line(in, &raw)) >= 0;) {
    ++number;
    // UTF-8 is converted line by line (a line feed is never part of a
    // character); a carriage return before the line feed is dropped.
    std::string line = utf8_to_latin1(raw);
    if (rest == 0 && !line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\f") {
      help_next_page(pages, source_path);
      continue;
    }
    help_add_line(pages, line, line.size() + static_cast<size_t>(rest),
                  source_path + ":" + std::to_string(number));
  }
  if (std::ferror(in)) tool_fail("cannot read " + source_path);
  help_end(pages, source_path);
  help_write(output_path, pages);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tool_main("quorvel-help", argc, argv, compile); }
