// The help file made page by page (help_file.h).
#include "help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "latin1.h"
#include "tool.h"

namespace {

void put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void put32(std::string* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// One write may take only part of the bytes, so the loop goes on from `done`; a call interrupted
// by a signal is tried again. On false, errno still holds the cause for help_write.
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

// Needs lines_on_page from 0 to 21: a page of 3 lines gets 18 line feeds, but a negative
// difference would become a huge size_t. The caller resets the count.
void pad_page(help_pages& pages) {
  pages.body.append(static_cast<size_t>(help_max_lines - pages.lines_on_page), '\n');
}

}  // namespace

void help_add_line(help_pages& pages, const std::string& line, size_t length, const std::string& where) {
  for (unsigned char c : line)
    if (latin1_is_control(c)) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", c);
      tool_fail(where + ": control character " + code +
                (c == '\f' ? " (a page break must stand alone on its line)" : "") +
                (c == '\t' ? " (tabs are not expanded; use blanks)" : ""));
    }
  // A token cut short by the line's end fails the size test before its characters are read. Entry
  // 0 stands for no digits: "[#07]" gives 7 and passes, "[#7]", "[#00]" and "[#41]" fail.
  for (size_t at = line.find("[#"); at != std::string::npos; at = line.find("[#", at + 2)) {
    const std::string token = line.substr(at, 5);
    const bool digits = token.size() == 5 && token[2] >= '0' && token[2] <= '9' && token[3] >= '0' &&
                        token[3] <= '9' && token[4] == ']';
    const int entry = digits ? (token[2] - '0') * 10 + (token[3] - '0') : 0;
    if (entry < 1 || entry > help_max_colour_entry)
      tool_fail(where + ": \"" + token + "\" is no colour swatch: write [#NN], NN from 01 to 40");
  }
  if (length > static_cast<size_t>(help_max_columns))
    tool_fail(where + ": line of " + std::to_string(length) + " characters; at most " +
              std::to_string(help_max_columns) + " fit on a help page");
  // The page being filled is counted too. Page 32768 may be begun but not given a line, so a page
  // break after the last allowed page still passes and help_end drops it.
  if (pages.offsets.size() > static_cast<size_t>(help_max_pages))
    tool_fail(where + ": more than " + std::to_string(help_max_pages) + " pages");
  if (++pages.lines_on_page > help_max_lines)
    tool_fail(where + ": page " + std::to_string(pages.offsets.size()) + " has more than " +
              std::to_string(help_max_lines) + " lines");
  pages.body += line + "\n";
}

void help_next_page(help_pages& pages, const std::string& source) {
  if (pages.lines_on_page == 0)
    tool_fail(source + ": page " + std::to_string(pages.offsets.size()) + " is empty");
  // Padding comes first, because the body's size is then the new page's offset.
  pad_page(pages);
  pages.offsets.push_back(static_cast<uint32_t>(pages.body.size()));
  pages.lines_on_page = 0;
}

void help_end(help_pages& pages, const std::string& source) {
  // A page break at the very end starts no page.
  if (pages.lines_on_page == 0 && pages.offsets.size() > 1) {
    pages.offsets.pop_back();
  } else if (pages.lines_on_page == 0) {
    tool_fail(source + ": page 1 is empty");
  } else {
    pad_page(pages);
    // With the count at 0, a second call would take this page for an empty one and drop its
    // offset: end the pages just once.
    pages.lines_on_page = 0;
  }
}

help_pages help_read(const std::string& path) {
  tool_check_input(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) tool_fail("cannot open " + path + ": " + std::strerror(errno));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) tool_fail("cannot read " + path);
  // Goes through unsigned char, as a plain char may be signed: 0xE5 would widen to 0xFFFFFFE5 and
  // spoil the number's other bytes.
  auto byte = [&bytes](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])); };
  if (bytes.size() < 2) tool_fail(path + ": no help file: no page count");
  const uint32_t count = byte(0) | byte(1) << 8;
  if (count < 1 || count > static_cast<uint32_t>(help_max_pages))
    tool_fail(path + ": no help file: page count " + std::to_string(count));
  // Two bytes of count and four per page: with 3 pages the text starts at byte 14. The size test
  // below keeps the index loop within the bytes.
  const size_t text = 2 + 4 * static_cast<size_t>(count);
  if (bytes.size() < text)
    tool_fail(path + ": no help file: index of " + std::to_string(count) + " pages cut short");
  help_pages pages;
  // A new help_pages already holds offset 0, which would count as a page beyond the file's own.
  pages.offsets.clear();
  pages.body = bytes.substr(text);
  for (uint32_t p = 0; p < count; ++p) {
    const size_t at = 2 + 4 * static_cast<size_t>(p);
    const uint32_t o = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    if (o > pages.body.size())
      tool_fail(path + ": no help file: page " + std::to_string(p + 1) + " starts outside the file");
    pages.offsets.push_back(o);
  }
  // The last page padded (a file made elsewhere may end it short), then a
  // new page begun.
  if (!pages.body.empty() && pages.body.back() != '\n') pages.body += '\n';
  int lines = 0;
  // Counts the line feeds from the last page's start: a page of 5 lines gets 16 more, one of 21 or
  // more gets none.
  for (size_t i = pages.offsets.back(); i < pages.body.size(); ++i) lines += pages.body[i] == '\n';
  if (lines < help_max_lines) pages.body.append(static_cast<size_t>(help_max_lines - lines), '\n');
  // The page begun below needs a place of its own, so a file of 32767 pages is refused here
  // although its count is valid.
  if (pages.offsets.size() >= static_cast<size_t>(help_max_pages))
    tool_fail(path + ": holds " + std::to_string(help_max_pages) + " pages: no more can be added");
  pages.offsets.push_back(static_cast<uint32_t>(pages.body.size()));
  return pages;
}

void help_write(const std::string& path, const help_pages& pages, bool synced) {
  std::string header;
  put16(&header, static_cast<uint16_t>(pages.offsets.size()));
  for (uint32_t o : pages.offsets) put32(&header, o);
  std::string temp = path + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) tool_fail("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
  // Stops at the first failure, so errno belongs to that step. mkstemp makes the file for its
  // owner alone; fchmod lets others read it.
  bool ok = write_all(fd, header) && write_all(fd, pages.body) && ::fchmod(fd, 0644) == 0 &&
            (!synced || ::fsync(fd) == 0);
  // Kept now because close and unlink may change errno. The file is closed in any case, but an
  // error of close counts only when the steps before succeeded.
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
