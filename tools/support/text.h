// The tools' two rules for text they did not write themselves: a message
// quotes at most 80 characters of it, and a text file is read a line at a
// time, each line at most 4096 bytes, so that no input, however large,
// makes a message or a reader grow without bound.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

constexpr size_t tool_quoted_characters = 80;
constexpr size_t tool_line_bytes = 4096;

// `text` in double quotes; beyond 80 characters (UTF-8 characters, a
// sequence never cut) the rest is left out and counted:
//   "Gothenburg"
//   "Aaaa...aaaa" and 999920 more characters
std::string tool_quote(const std::string& text);
// The same without the quotes, for a word shown bare:
//   Aaaa...aaaa (and 999920 more characters)
std::string tool_excerpt(const std::string& text);

// Reads one line of `in` into `line`, without its line end ("\n" or
// "\r\n"): 1 for a line, 0 at the end of the file, -1 for a line longer
// than `limit` bytes (its line end not counted), of which only the first
// `limit` + 1 bytes are read and kept. A last line without a line end counts.
int tool_read_line(std::FILE* in, std::string& line, size_t limit = tool_line_bytes);
