// The importer's files, written with stdio and every failure reported.
#include <cerrno>
#include <cstring>
#include <mutex>

#include "import.h"

namespace importer {

std::mutex& output_directory_lock() {
  static std::mutex lock;
  return lock;
}

output_file::output_file(const std::string& path) : path_(path) {
  int error = 0;
  {
    std::lock_guard<std::mutex> hold(output_directory_lock());
    f_ = std::fopen(path_.c_str(), "wb");
    error = errno;
  }
  if (!f_) tool_fail(path_ + ": cannot be written: " + std::strerror(error));
}

output_file::~output_file() {
  if (f_) std::fclose(f_);
}

void output_file::put(const void* data, size_t n) {
  if (n && std::fwrite(data, 1, n, f_) != n) tool_fail(path_ + ": write failed: " + std::strerror(errno));
}

// Buffered data reaches the disk only here, so a full disk may show first here.
void output_file::close() {
  FILE* f = f_;
  f_ = nullptr;
  if (std::fclose(f) != 0) tool_fail(path_ + ": write failed: " + std::strerror(errno));
}

}  // namespace importer
