// quorvel-help: compiles the help text into the help file the planner reads.
//
//   quorvel-help SOURCE OUTPUT
//
// SOURCE is plain text, one help page after the other, pages separated by a
// line holding only a form feed. A page has at most 21 lines of at most 78
// characters. The text is Latin-1; a source written in UTF-8 is converted,
// as long as every character has a Latin-1 code.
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int max_lines = 21;
constexpr int max_columns = 78;
constexpr int max_pages = 32767;

struct source_line {
  std::string text;
  int number;  // line number in the source, from 1
};

// Decodes UTF-8 into Latin-1 when the bytes are valid UTF-8 with some
// non-ASCII character; returns false (text unchanged) when they are not
// UTF-8. A valid UTF-8 character beyond Latin-1 is an error.
bool utf8_to_latin1(const std::string& in, std::string* out, int* bad_line) {
  std::string result;
  int line = 1;
  bool non_ascii = false;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = (unsigned char)in[i];
    if (c == '\n') ++line;
    if (c < 0x80) {
      result += (char)c;
      ++i;
      continue;
    }
    non_ascii = true;
    int extra;
    uint32_t code;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = (unsigned char)in[i + k];
      if ((d & 0xC0) != 0x80) return false;
      code = code << 6 | (d & 0x3F);
    }
    if (code > 0xFF) {
      *bad_line = line;
      *out = "";
      return true;
    }
    result += (char)code;
    i += extra + 1;
  }
  if (!non_ascii) return false;
  *out = result;
  *bad_line = 0;
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quorvel-help: %s\n", message.c_str());
  return 1;
}

void put16(std::string* out, uint16_t v) {
  out->push_back((char)(v & 0xFF));
  out->push_back((char)(v >> 8));
}

void put32(std::string* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back((char)((v >> (8 * k)) & 0xFF));
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += (size_t)n;
  }
  return true;
}

// Writes beside the target and renames; the target is replaced whole or not at all.
int write_atomically(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return fail("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
  bool ok = write_all(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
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
    return fail("cannot write " + path + ": " + std::strerror(saved));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: quorvel-help SOURCE OUTPUT\n"
        "       quorvel-help -h | --help | --version\n"
        "Compiles help pages (plain text, pages separated by a line holding only a\n"
        "form feed, at most %d lines of at most %d characters each) into a help file.\n"
        "example: quorvel-help help/quorvel.txt hlpidx.dat\n",
        max_lines, max_columns);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorvel-help %s\n", QUORVEL_VERSION);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel-help SOURCE OUTPUT\n");
    return 2;
  }
  const std::string source_path = argv[1], output_path = argv[2];

  std::error_code ec;
  if (std::filesystem::is_directory(source_path, ec)) return fail(source_path + " is a directory, not a help source");
  std::ifstream in(source_path, std::ios::binary);
  if (!in) return fail("cannot open " + source_path + ": " + std::strerror(errno));
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return fail("cannot read " + source_path);
  std::string text = buffer.str();

  std::string decoded;
  int bad_line = 0;
  if (utf8_to_latin1(text, &decoded, &bad_line)) {
    if (bad_line != 0)
      return fail(source_path + ":" + std::to_string(bad_line) +
                  ": a character that the screen cannot show (outside Latin-1)");
    text = decoded;
  }

  // Split into lines; a carriage return before a line feed is dropped.
  std::vector<std::vector<source_line>> pages(1);
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\f") {
      pages.emplace_back();
      continue;
    }
    std::string where = source_path + ":" + std::to_string(number) + ": ";
    for (unsigned char c : line)
      if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", c);
        return fail(where + "control character " + code +
                    (c == '\f' ? " (a page break must stand alone on its line)" : "") +
                    (c == '\t' ? " (tabs are not expanded; use blanks)" : ""));
      }
    if ((int)line.size() > max_columns)
      return fail(where + "line of " + std::to_string(line.size()) + " characters; at most " +
                  std::to_string(max_columns) + " fit on a help page");
    pages.back().push_back({line, number});
    if ((int)pages.back().size() > max_lines)
      return fail(where + "page " + std::to_string(pages.size()) + " has more than " +
                  std::to_string(max_lines) + " lines");
  }
  // A page break at the very end starts no page.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  for (size_t p = 0; p < pages.size(); ++p)
    if (pages[p].empty()) return fail(source_path + ": page " + std::to_string(p + 1) + " is empty");
  if ((int)pages.size() > max_pages)
    return fail(source_path + ": " + std::to_string(pages.size()) + " pages; at most " +
                std::to_string(max_pages));

  std::string body;
  std::vector<uint32_t> offsets;
  for (const auto& page : pages) {
    offsets.push_back((uint32_t)body.size());
    for (const auto& line : page) body += line.text + "\n";
    for (size_t k = page.size(); k < max_lines; ++k) body += "\n";
  }
  std::string out;
  put16(&out, (uint16_t)pages.size());
  for (uint32_t o : offsets) put32(&out, o);
  out += body;
  return write_atomically(output_path, out);
}
