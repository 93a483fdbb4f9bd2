// Progress bars on standard error, drawn only when it is a terminal.
#include <unistd.h>

#include <cstdio>

#include "import.h"

namespace importer {

progress_bar::progress_bar(const options& opt, const char* phase, uint64_t total)
    : active_(opt.progress && !opt.quiet && isatty(2)), phase_(phase), total_(total) {
  update(0);
}

progress_bar::~progress_bar() { done(); }

void progress_bar::update(uint64_t done) {
  if (!active_) return;
  // A zero total gives 0, and a count past the total is held at 100.
  int percent = total_ ? static_cast<int>(done >= total_ ? 100 : done * 100 / total_) : 0;
  // However often this is called, the terminal is written only when the whole percentage changes.
  if (percent == shown_) return;
  shown_ = percent;
  constexpr int width = 40;
  int filled = percent * width / 100;
  std::fprintf(stderr, "\r%-10s [", phase_);
  for (int i = 0; i < width; ++i) std::fputc(i < filled ? '#' : ' ', stderr);
  std::fprintf(stderr, "] %3d%%", percent);
  std::fflush(stderr);
}

void progress_bar::done() {
  if (!active_) return;
  update(total_);
  // Returns to column one and erases the bar, so later messages start on an empty line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  // Makes the destructor's call do nothing after an explicit done().
  active_ = false;
}

}  // namespace importer
