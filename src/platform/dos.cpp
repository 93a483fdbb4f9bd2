// DOS file services on the host file system. DOS names are case-insensitive;
// the host's may not be, so a name that is not there exactly is looked for
// case-insensitively in its directory.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' matches any run of characters, '?' any one character; letters match
// whatever their case.
bool matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
      pattern++;
      name++;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == '\0';
}

bool equal_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The names in a directory that satisfy `accept` and are regular files
// (after following links), the first in byte order of the names.
template <typename Accept>
bool first_file(const std::string& directory, Accept accept, std::string* found) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !accept(name)) continue;
    if (any && name.compare(*found) >= 0) continue;  // std::string compares bytes as unsigned
    struct stat info;
    const std::string path = directory.empty() ? name : directory + "/" + name;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    *found = name;
    any = true;
  }
  closedir(dir);
  return any;
}

// The open(2) flags of an fopen mode ("r", "rb", "w+", "ab" ...).
int open_flags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return update ? O_RDWR : O_RDONLY;
  }
}

}  // namespace

bool dos_find_first(const std::string& pattern, std::string* name, const std::string& directory) {
  // A pattern with a directory part searches that directory.
  std::string dir = directory, bare = pattern;
  const size_t cut = pattern.find_last_of("/\\");
  if (cut != std::string::npos) {
    const std::string part = pattern.substr(0, cut + 1);
    dir = (part[0] == '/' || directory.empty() || directory == ".") ? part : directory + "/" + part;
    bare = pattern.substr(cut + 1);
  }
  std::string found;
  if (!first_file(
          dir, [&](const std::string& n) { return matches(bare.c_str(), n.c_str()); }, &found))
    return false;
  *name = found;
  return true;
}

// Opens a path that is a regular file. The open does not block (a named pipe
// would wait for a writer for ever, a device might wait too), and anything
// that is not a regular file is refused: EISDIR for a directory, ENXIO else.
FILE* dos_open_exact(const std::string& path, const char* mode) {
  const int fd = ::open(path.c_str(), open_flags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int refused = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    errno = refused;
    return nullptr;
  }
  // Reads of a regular file never block; the flag is cleared all the same.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = fdopen(fd, mode);
  if (!file) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return file;
}

void dos_split_path(const std::string& path, std::string* drive, std::string* directory, std::string* name,
                    std::string* extension) {
  size_t at = 0;
  std::string d;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    d = path.substr(0, 2);
    at = 2;
  }
  size_t last_separator = std::string::npos;
  for (size_t i = at; i < path.size(); i++)
    if (is_separator(path[i])) last_separator = i;
  const size_t name_start = last_separator == std::string::npos ? at : last_separator + 1;
  const std::string file = path.substr(name_start);
  const size_t dot = file.find_last_of('.');
  if (drive) *drive = d;
  if (directory) *directory = path.substr(at, name_start - at);
  if (name) *name = dot == std::string::npos ? file : file.substr(0, dot);
  if (extension) *extension = dot == std::string::npos ? std::string() : file.substr(dot);
}

FILE* dos_open(const std::string& path, const char* mode) {
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* file = dos_open_exact(path, mode);
  if (file || errno != ENOENT) return file;
  // Not there as written: the same name in another case, in its directory.
  const size_t cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
  const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string found;
  if (base.empty() || !first_file(
                          dir, [&](const std::string& n) { return equal_folded(n, base); }, &found)) {
    errno = ENOENT;
    return nullptr;
  }
  return dos_open_exact(dir == "/" ? "/" + found : dir + "/" + found, mode);
}

long dos_file_length(FILE* file) {
  if (!file) return -1;
  const long position = std::ftell(file);
  if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(file);
  if (std::fseek(file, position, SEEK_SET) != 0) return -1;
  return length;
}
