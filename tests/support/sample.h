// The sample network (Gothenburg), built by scripts/sample for the running
// test program into a directory of its own (ctest runs the programs in
// parallel), its data from the npm cache of the build. A test that needs it
// starts with NEED_SAMPLE(), which skips the test where the data cannot be
// had.
#pragma once
#include <filesystem>
#include <string>

#include "support.h"

struct sample_network {
  std::string dir, modules, error;
};

inline const sample_network& the_sample() {
  static sample_network s = [] {
    sample_network r;
    r.dir = make_test_dir() + "/sample";
    std::string cache = std::filesystem::path(QUORVEL_SOURCE_DIR) / "build" / "npm-cache";
    auto run =
        run_program(QUORVEL_SOURCE_DIR "/scripts/sample", {r.dir}, ".",
                    {std::string("QUORVEL_IMPORT=") + QUORVEL_IMPORT_BIN, "QUORVEL_NPM_CACHE=" + cache});
    if (run.status != 0) r.error = "scripts/sample failed (no npm registry?): " + run.err;
    r.modules = cache + "/node_modules";
    return r;
  }();
  return s;
}

#define NEED_SAMPLE()                     \
  const sample_network& s = the_sample(); \
  if (!s.error.empty()) GTEST_SKIP() << s.error;
