// Finishes a man page that help2man made from a program's --help. Run by the
// build:
//
//   quorvel-manpage PROGRAM RAW.1 OUTPUT.1
//
// help2man (run in a UTF-8 locale, so that it passes names such as
// "Göteborg" through as they are) gives RAW.1. The finished page:
// - has hyphenation off (".nh" after ".TH"), so that no word, option or
//   value is split at a line end and every example can be copied;
// - has an EXAMPLES section made afresh from the "Examples:" block of
//   PROGRAM --help: each example on lines of its own, set as it is written
//   (a continued command keeps its backslash line breaks), with a blank line
//   between examples;
// - is plain ASCII: every other character is written as groff's escape for
//   its code point (\[u00F6]), which man shows as the character in a UTF-8
//   locale and as its nearest ASCII spelling in the C locale.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) tool_fail(path + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What PROGRAM --help writes on standard output.
std::string help_text(const std::string& program) {
  std::string command = "'";
  for (char c : program) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
  command += "' --help";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) tool_fail(program + ": cannot be run");
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pclose(pipe) != 0) tool_fail(program + " --help: did not end with status 0");
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every character beyond ASCII as groff's escape of its code point. Bytes
// that are not UTF-8 are taken as Latin-1.
std::string ascii_escaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
    bool valid = length > 1 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    if (!valid) code = c, length = 1;
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(code));
    out += escape;
    i += length;
  }
  return out;
}

// A line of --help as roff text: backslashes and minus signs as groff's
// own, a leading dot or quote kept from being read as a request.
std::string roff_text(const std::string& line) {
  std::string out;
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
  for (char c : line) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

size_t indentation(const std::string& line) {
  size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? line.size() : n;
}

// The examples of a --help text: the lines after a line "Examples:" up to the
// first blank one; an example is a line at the block's own indentation and
// the lines that continue it (after a line ending in a backslash).
std::vector<std::vector<std::string>> examples_of(const std::vector<std::string>& help) {
  std::vector<std::vector<std::string>> examples;
  size_t i = 0;
  while (i < help.size() && help[i] != "Examples:") ++i;
  if (i == help.size()) return examples;
  size_t indent = std::string::npos;
  bool continued = false;
  for (++i; i < help.size() && help[i].find_first_not_of(' ') != std::string::npos; ++i) {
    const std::string& line = help[i];
    if (indent == std::string::npos) indent = indentation(line);
    if (!continued || examples.empty()) examples.emplace_back();
    examples.back().push_back(line.substr(std::min(indent, indentation(line))));
    continued = line.back() == '\\';
  }
  return examples;
}

std::string examples_section(const std::vector<std::vector<std::string>>& examples) {
  std::string out = ".SH EXAMPLES\n";
  for (size_t e = 0; e < examples.size(); ++e) {
    if (e > 0) out += ".PP\n";
    out += ".RS\n.nf\n";
    for (const std::string& line : examples[e]) out += roff_text(line) + "\n";
    out += ".fi\n.RE\n";
  }
  return out;
}

int run(int argc, char** argv) {
  if (argc != 4) tool_usage_error("usage: quorvel-manpage PROGRAM RAW.1 OUTPUT.1");
  const std::vector<std::string> page = lines_of(read_text(argv[2]));
  const std::vector<std::vector<std::string>> examples = examples_of(lines_of(help_text(argv[1])));

  std::string out;
  bool in_examples = false, examples_written = false;
  for (const std::string& line : page) {
    if (line.rfind(".SH ", 0) == 0) {
      in_examples = line == ".SH EXAMPLES";
      if (in_examples) {
        out += examples_section(examples);
        examples_written = true;
        continue;
      }
    }
    if (in_examples) continue;
    out += line + "\n";
    if (line.rfind(".TH ", 0) == 0) out += ".nh\n";
  }
  if (!examples.empty() && !examples_written) tool_fail(std::string(argv[2]) + ": no EXAMPLES section");

  std::ofstream file(argv[3], std::ios::binary);
  file << ascii_escaped(out);
  if (!file.flush()) tool_fail(std::string(argv[3]) + ": cannot be written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tool_main("quorvel-manpage", argc, argv, run); }
