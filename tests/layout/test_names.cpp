// The tests' names fit a terminal of 100 columns in everything ctest prints:
// its listing (ctest -N) and the progress and summary lines of a run. ctest
// pads every progress line to the longest name of the run:
// "  1/488 Test #171: NAME ...   Passed    0.02 sec", that is the name, 38
// columns, and the test count's digits twice (the index and the number).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr size_t columns = 100;

size_t digits(size_t n) { return std::to_string(n).size(); }

}  // namespace

TEST(TestNames, CtestLinesFitInAHundredColumns) {
  run_result r = run_program(QUORVEL_CTEST, {"-N", "--test-dir", QUORVEL_BUILD_DIR});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex test_line(R"(^ *Test +#[0-9]+: (.+)$)");
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), columns) << line;
    std::smatch m;
    if (std::regex_match(line, m, test_line)) names.push_back(m[1]);
  }
  ASSERT_GT(names.size(), 100U) << "ctest -N lists no tests:\n" << r.out;
  EXPECT_NE(std::find(names.begin(), names.end(), "TestNames.CtestLinesFitInAHundredColumns"), names.end());

  const size_t overhead = 38 + 2 * digits(names.size());
  const size_t longest_allowed = columns - overhead;
  for (const std::string& name : names)
    EXPECT_LE(name.size(), longest_allowed)
        << name << ": " << name.size() << " characters; with " << names.size()
        << " tests ctest's progress lines are " << name.size() + overhead << " columns wide";
}
