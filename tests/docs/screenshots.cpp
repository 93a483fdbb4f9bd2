// The README's screenshots stay true: each docs/NAME.script is played by
// scripts/screenshots on the network it names, and the picture it makes must
// be the committed docs/NAME.png pixel for pixel. After a change that is
// meant to change them, `scripts/screenshots` refreshes the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> docs_scripts() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "docs"))
    if (e.path().extension() == ".script") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The environment of scripts/screenshots for a test working in `dir`.
std::vector<std::string> screenshots_env(const std::string& dir) {
  return {
      std::string("QUORVEL_BIN=") + QUORVEL_BIN,
      "QUORVEL_TINY_DIR=" + (fs::path(QUORVEL_HELP_FILE).parent_path() / "tiny").string(),
      // A sample network of this test's own (ctest runs the tests in parallel),
      // from the npm data the other tests use.
      "QUORVEL_SAMPLE_DIR=" + dir + "/sample",
#ifdef QUORVEL_IMPORT_BIN
      std::string("QUORVEL_IMPORT=") + QUORVEL_IMPORT_BIN,
#endif
      "QUORVEL_NPM_CACHE=" + (fs::path(QUORVEL_SOURCE_DIR) / "build" / "npm-cache").string(),
  };
}

class Screenshot : public ::testing::TestWithParam<std::string> {};

TEST_P(Screenshot, MatchesCommittedPng) {
  const std::string name = GetParam();
  const std::string docs = std::string(QUORVEL_SOURCE_DIR) + "/docs/";
  const std::string dir = make_test_dir();
  const std::vector<std::string> env = screenshots_env(dir);
  run_result r = run_program(QUORVEL_SOURCE_DIR "/scripts/screenshots",
                             {"--out", dir, docs + name + ".script"}, ".", env);
  if (r.status == 3) GTEST_SKIP() << "the sample network cannot be built here (no npm data?): " << r.err;
  ASSERT_EQ(r.status, 0) << r.err;

  indexed_png made, committed;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/" + name + ".png", &made, &error)) << error;
  ASSERT_TRUE(read_indexed_png(docs + name + ".png", &committed, &error)) << error;
  const std::string refresh = "; scripts/screenshots refreshes docs/" + name + ".png";
  ASSERT_EQ(made.width, committed.width) << refresh;
  ASSERT_EQ(made.height, committed.height) << refresh;
  EXPECT_EQ(made.palette, committed.palette) << refresh;
  int differ = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x)
      if (made.at(x, y) != committed.at(x, y) && differ++ == 0) first_x = x, first_y = y;
  EXPECT_EQ(differ, 0) << differ << " pixels differ, the first at (" << first_x << ", " << first_y << ")"
                       << refresh;
}

// A picture whose pixels did not change is not written: run on files that
// hold the committed pictures (in whatever encoding they were committed),
// twice over, scripts/screenshots leaves every byte as it was.
TEST(Screenshots, RunTwiceChangesNoFile) {
  const std::string docs = std::string(QUORVEL_SOURCE_DIR) + "/docs/";
  const std::string dir = make_test_dir();
  std::vector<std::string> args = {"--out", dir};
  for (const std::string& name : docs_scripts()) {
    if (name.rfind("tiny-", 0) != 0 && name.rfind("help-", 0) != 0) continue;  // the tiny network's
    fs::copy_file(docs + name + ".png", dir + "/" + name + ".png");
    args.push_back(docs + name + ".script");
  }
  ASSERT_GT(args.size(), 2u);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    run_result r = run_program(QUORVEL_SOURCE_DIR "/scripts/screenshots", args, ".", screenshots_env(dir));
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 2; i < args.size(); ++i) {
      const std::string name = fs::path(args[i]).stem().string();
      EXPECT_EQ(read_file(dir + "/" + name + ".png"), read_file(docs + name + ".png")) << name;
      EXPECT_NE(r.out.find(name + ".png (unchanged)"), std::string::npos) << r.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, Screenshot, ::testing::ValuesIn(docs_scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
