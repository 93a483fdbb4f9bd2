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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "latin1.h"
#include "options.h"
#include "tool.h"

namespace {

constexpr int max_lines = 21;
constexpr int max_columns = 78;
constexpr int max_pages = 32767;
constexpr int max_colour_entry = 40;  // entries of a SPEED/COLOR file

void put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void put32(std::string* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes beside the target and renames; the target is replaced whole or not at all.
void write_atomically(const std::string& path, const std::string& header, const std::string& body) {
  std::string temp = path + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) tool_fail("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
  bool ok = write_all(fd, header) && write_all(fd, body) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(name.data());
    tool_fail("cannot write " + path + ": " + std::strerror(saved));
  }
}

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
  std::string body;
  std::vector<uint32_t> offsets{0};
  int lines_on_page = 0;
  int number = 0;
  std::string raw;
  for (long rest; (rest = read_line(in, &raw)) >= 0;) {
    ++number;
    // UTF-8 is converted line by line (a line feed is never part of a
    // character); a carriage return before the line feed is dropped.
    std::string line = utf8_to_latin1(raw);
    if (rest == 0 && !line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\f") {
      if (lines_on_page == 0)
        tool_fail(source_path + ": page " + std::to_string(offsets.size()) + " is empty");
      body.append(static_cast<size_t>(max_lines - lines_on_page), '\n');
      offsets.push_back(static_cast<uint32_t>(body.size()));
      lines_on_page = 0;
      continue;
    }
    std::string where = source_path + ":" + std::to_string(number) + ": ";
    for (unsigned char c : line)
      if (latin1_is_control(c)) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", c);
        tool_fail(where + "control character " + code +
                  (c == '\f' ? " (a page break must stand alone on its line)" : "") +
                  (c == '\t' ? " (tabs are not expanded; use blanks)" : ""));
      }
    for (size_t at = line.find("[#"); at != std::string::npos; at = line.find("[#", at + 2)) {
      const std::string token = line.substr(at, 5);
      const bool digits = token.size() == 5 && token[2] >= '0' && token[2] <= '9' && token[3] >= '0' &&
                          token[3] <= '9' && token[4] == ']';
      const int entry = digits ? (token[2] - '0') * 10 + (token[3] - '0') : 0;
      if (entry < 1 || entry > max_colour_entry)
        tool_fail(where + "\"" + token + "\" is no colour swatch: write [#NN], NN from 01 to 40");
    }
    const size_t length = line.size() + static_cast<size_t>(rest);
    if (length > static_cast<size_t>(max_columns))
      tool_fail(where + "line of " + std::to_string(length) + " characters; at most " +
                std::to_string(max_columns) + " fit on a help page");
    if (offsets.size() > static_cast<size_t>(max_pages))
      tool_fail(where + "more than " + std::to_string(max_pages) + " pages");
    if (++lines_on_page > max_lines)
      tool_fail(where + "page " + std::to_string(offsets.size()) + " has more than " +
                std::to_string(max_lines) + " lines");
    body += line + "\n";
  }
  if (std::ferror(in)) tool_fail("cannot read " + source_path);
  // A page break at the very end starts no page.
  if (lines_on_page == 0 && offsets.size() > 1) {
    offsets.pop_back();
  } else if (lines_on_page == 0) {
    tool_fail(source_path + ": page 1 is empty");
  } else {
    body.append(static_cast<size_t>(max_lines - lines_on_page), '\n');
  }

  std::string header;
  put16(&header, static_cast<uint16_t>(offsets.size()));
  for (uint32_t o : offsets) put32(&header, o);
  write_atomically(output_path, header, body);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tool_main("quorvel-help", argc, argv, compile); }
