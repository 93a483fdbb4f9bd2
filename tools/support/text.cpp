// Quoting input in messages, and reading text a bounded line at a time.
#include "text.h"

namespace {

bool continues_a_character(unsigned char c) { return c >= 0x80 && c < 0xC0; }

// Where the first `count` characters of `text` end, and how many follow.
size_t cut_at(const std::string& text, size_t count, size_t& left_out) {
  size_t at = 0, characters = 0;
  while (at < text.size() && characters < count) {
    ++at, ++characters;
    while (at < text.size() && continues_a_character(static_cast<unsigned char>(text[at]))) ++at;
  }
  left_out = 0;
  for (size_t i = at; i < text.size(); ++i)
    if (!continues_a_character(static_cast<unsigned char>(text[i]))) ++left_out;
  return at;
}

std::string more(size_t left_out) {
  return "and " + std::to_string(left_out) + " more character" + (left_out == 1 ? "" : "s");
}

}  // namespace

std::string tool_quote(const std::string& text) {
  size_t left_out = 0;
  const size_t end = cut_at(text, tool_quoted_characters, left_out);
  if (left_out == 0) return "\"" + text + "\"";
  return "\"" + text.substr(0, end) + "...\" " + more(left_out);
}

std::string tool_excerpt(const std::string& text) {
  size_t left_out = 0;
  const size_t end = cut_at(text, tool_quoted_characters, left_out);
  if (left_out == 0) return text;
  return text.substr(0, end) + "... (" + more(left_out) + ")";
}

int tool_read_line(std::FILE* in, std::string& line, size_t limit) {
  line.clear();
  int c = std::getc(in);
  if (c == EOF) return 0;
  // One byte more than the limit holds the carriage return of a "\r\n".
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (line.size() > limit) return -1;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > limit ? -1 : 1;
}
