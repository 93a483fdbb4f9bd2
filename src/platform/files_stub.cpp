// Placeholder definitions until the DOS file services and memory wrapper land.
#include <cstdlib>
#include "platform/dos.h"
#include "platform/memory.h"
// File opening and memory calls go straight to the C library, while searches find nothing and the
// heap limit is ignored.
bool dos_find_first(const std::string&, std::string*, const std::string&) { return false; }
void dos_split_path(const std::string& path, std::string* d, std::string* dir, std::string* n, std::string* e) {
  *d = ""; *dir = ""; *n = path; *e = "";
}
FILE* dos_open(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
// Seeks to the end to measure, then returns to the saved position so the caller's next read is
// undisturbed.
long dos_file_length(FILE* f) { long p = std::ftell(f); std::fseek(f, 0, SEEK_END); long n = std::ftell(f); std::fseek(f, p, SEEK_SET); return n; }
void* platform_alloc(size_t size) { return std::malloc(size ? size : 1); }
// Size 0 becomes 1 because realloc to zero may free the block and return null, which looks like
// failure.
void* platform_realloc(void* b, size_t size) { return std::realloc(b, size ? size : 1); }
void platform_free(void* b) { std::free(b); }
void platform_set_heap_limit(uint64_t) {}
uint64_t platform_heap_in_use() { return 0; }
