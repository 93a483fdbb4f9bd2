// The DOS file services and the memory wrapper, on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/memory.h"
#include "support.h"

namespace {

// Runs the DOS-style file search, path splitting and opening on real files, and the counting
// allocator on the real heap. Each file test that needs files builds its own directory, with names
// that differ in case or kind, and compares results and errno. The heap limit and the count of
// bytes in use are process-wide, so the memory test measures from a base taken at its start and
// lifts the limit again before its last allocations.
TEST(DosFindFirst, CaseInsensitivePatternFirstMatchInByteOrder) {
  const std::string dir = make_test_dir();
  for (const char* name :
       {"zeta.qvl", "Beta.QVL", "alpha.qvl", "gamma.txt", ".hidden.qvl", "b1.qvl", "b12.qvl"})
    write_file(dir + "/" + name, "x");
  mkdir((dir + "/Adir.qvl").c_str(), 0755);  // a directory never matches
  struct row {
    const char* pattern;
    const char* first;  // nullptr: no match
  };
  // The expected name is the lowest in byte order of those that match. "*a.q*" fits alpha.qvl,
  // zeta.qvl and Beta.QVL and gives the last; "*" passes over .hidden.qvl, although a dot sorts
  // before B.
  const row table[] = {
      {"*.qvl", "Beta.QVL"},  // "Adir.qvl" is a directory; "B" (0x42) sorts before "a"
      {"*.QVL", "Beta.QVL"},      {"a*", "alpha.qvl"},        {"b?.qvl", "b1.qvl"}, {"b??.qvl", "b12.qvl"},
      {"*.txt", "gamma.txt"},     {"*a.q*", "Beta.QVL"},      {"*.dat", nullptr},   {"hidden*", nullptr},
      {"gamma.txt", "gamma.txt"}, {"GAMMA.TXT", "gamma.txt"}, {"*", "Beta.QVL"},
  };
  for (const row& r : table) {
    SCOPED_TRACE(r.pattern);
    // A failed search must leave the caller's string alone, so it starts with a value no file has.
    std::string name = "unchanged";
    EXPECT_EQ(dos_find_first(r.pattern, &name, dir), r.first != nullptr);
    EXPECT_EQ(name, r.first ? r.first : "unchanged");
  }
  std::string name;
  EXPECT_TRUE(dos_find_first(dir + "/z*", &name));
  EXPECT_EQ(name, "zeta.qvl");
  EXPECT_FALSE(dos_find_first("*", &name, dir + "/absent"));
}

TEST(DosSplitPath, GivesDriveDirectoryNameAndExtension) {
  struct row {
    const char *path, *drive, *directory, *name, *extension;
  };
  // The directory keeps its final separator, of either kind. The extension starts at the last dot
  // after that separator: map.tar.gz splits into map.tar and .gz, while the dot in dir.v2/map
  // belongs to the directory.
  const row table[] = {
      {"MAP.QVL", "", "", "MAP", ".QVL"},
      {"C:\\NET\\MAP.QVL", "C:", "\\NET\\", "MAP", ".QVL"},
      {"data/nets/map.qvl", "", "data/nets/", "map", ".qvl"},
      {"/abs/map", "", "/abs/", "map", ""},
      {"d:map.tar.gz", "d:", "", "map.tar", ".gz"},
      {"dir.v2/map", "", "dir.v2/", "map", ""},
      {"", "", "", "", ""},
      {"             ", "", "", "             ", ""},
  };
  for (const row& r : table) {
    SCOPED_TRACE(r.path);
    std::string drive, directory, name, extension;
    dos_split_path(r.path, &drive, &directory, &name, &extension);
    EXPECT_EQ(drive, r.drive);
    EXPECT_EQ(directory, r.directory);
    EXPECT_EQ(name, r.name);
    EXPECT_EQ(extension, r.extension);
  }
}

TEST(DosOpen, ExactThenCaseInsensitiveAndRefusesDirectories) {
  const std::string dir = make_test_dir();
  write_file(dir + "/Links.BIN", "exact");
  write_file(dir + "/nodes.bin", "0123456789");
  // This needs a file system that tells case apart. Both files are 10 bytes long, so only their
  // contents show which one was opened.
  write_file(dir + "/Nodes.bin", "other case");
  mkdir((dir + "/sub").c_str(), 0755);

  auto contents = [](FILE* f) {
    char buffer[64] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    return std::string(buffer, n);
  };
  FILE* f = dos_open(dir + "/Links.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents(f), "exact");
  std::fclose(f);
  f = dos_open(dir + "/LINKS.bin", "rb");
  ASSERT_NE(f, nullptr) << "another case finds the file";
  EXPECT_EQ(contents(f), "exact");
  std::fclose(f);
  // No file has exactly this name, so the search by case decides: N (0x4E) comes before n (0x6E).
  f = dos_open(dir + "/NODES.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents(f), "other case") << "of two matches the first in byte order";
  EXPECT_EQ(dos_file_length(f), 10);
  // The first length was taken at the end of the file, after the read; this one is taken from the
  // middle.
  std::fseek(f, 3, SEEK_SET);
  EXPECT_EQ(dos_file_length(f), 10);
  EXPECT_EQ(std::ftell(f), 3) << "the position is kept";
  std::fclose(f);

  errno = 0;
  // On Linux fopen opens a directory for reading and only the read fails, so the refusal has to
  // come from dos_open itself.
  EXPECT_EQ(dos_open(dir + "/sub", "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(dos_open(dir + "/SUB", "rb"), nullptr);
  EXPECT_EQ(dos_open(dir + "/missing.bin", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dos_open("", "rb"), nullptr);
  EXPECT_EQ(dos_file_length(nullptr), -1);
}

// A named pipe or a device opens at once as a failure: open() of a pipe
// without a writer would otherwise wait for ever.
TEST(DosOpen, RefusesNamedPipesAndDevicesWithoutWaiting) {
  const std::string dir = make_test_dir();
  ASSERT_EQ(mkfifo((dir + "/pipe.bin").c_str(), 0644), 0);
  for (const char* mode : {"rb", "r", "r+b"}) {
    errno = 0;
    EXPECT_EQ(dos_open(dir + "/pipe.bin", mode), nullptr) << mode;
    EXPECT_EQ(errno, ENXIO) << mode;
  }
  EXPECT_EQ(dos_open(dir + "/PIPE.BIN", "rb"), nullptr) << "nor by another case";
  errno = 0;
  EXPECT_EQ(dos_open("/dev/null", "rb"), nullptr);
  EXPECT_EQ(errno, ENXIO);
  // A link to a regular file is a regular file.
  write_file(dir + "/target.bin", "linked");
  // The target is relative, so it is looked up in the link's own directory.
  ASSERT_EQ(symlink("target.bin", (dir + "/link.bin").c_str()), 0);
  FILE* f = dos_open(dir + "/link.bin", "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 6u);
  std::fclose(f);
}

TEST(Memory, HeapLimitMakesAllocationsFail) {
  const uint64_t base = platform_heap_in_use();
  // The count is of bytes asked for, without overhead: 600 + 400 fill the limit, shrinking a to
  // 100 leaves 500, and growing b to 900 fills it again.
  platform_set_heap_limit(base + 1000);
  void* a = platform_alloc(600);
  ASSERT_NE(a, nullptr);
  std::memset(a, 1, 600);
  EXPECT_EQ(platform_heap_in_use(), base + 600);
  EXPECT_EQ(platform_alloc(401), nullptr) << "beyond the limit";
  void* b = platform_alloc(400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform_heap_in_use(), base + 1000);
  // A failed realloc must leave the old block valid, as b is grown again further down.
  EXPECT_EQ(platform_realloc(b, 401), nullptr) << "growing beyond the limit";
  void* shrunk = platform_realloc(a, 100);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(shrunk)[99], 1) << "contents are kept";
  EXPECT_EQ(platform_heap_in_use(), base + 500);
  void* grown = platform_realloc(b, 900);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(platform_heap_in_use(), base + 1000);
  // Added to the bytes in use, SIZE_MAX wraps round in 64 bits to base + 999, which a plain sum
  // would take as within the limit.
  EXPECT_EQ(platform_alloc(SIZE_MAX), nullptr);

  void* empty = platform_alloc(0);
  EXPECT_NE(empty, nullptr) << "a block of no bytes";
  // Size 0 gives a real block that counts no bytes and still has to be freed.
  void* zero = platform_realloc(shrunk, 0);
  EXPECT_NE(zero, nullptr);
  EXPECT_EQ(platform_heap_in_use(), base + 900);
  platform_free(zero);
  platform_free(empty);
  platform_free(grown);
  platform_free(nullptr);
  EXPECT_EQ(platform_heap_in_use(), base);

  // A limit of 0 means none, not that nothing may be allocated.
  platform_set_heap_limit(0);
  void* big = platform_alloc(1 << 20);
  EXPECT_NE(big, nullptr) << "no limit";
  platform_free(big);
  void* fresh = platform_realloc(nullptr, 16);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % alignof(std::max_align_t), 0u);
  platform_free(fresh);
}

}  // namespace
