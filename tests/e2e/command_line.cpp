// Every program answers -h, --help and --version with status 0 on standard
// output; the planner refuses a bad --scale with status 2 and a clear message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

// Runs the built programs with run_program and compares their exit status and captured output with
// exact expectations. Help and version go through one table of path and name pairs, where the
// import and query tools join only if the build defines their paths; the other tests run the
// planner alone.
TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
  std::vector<std::pair<std::string, std::string>> programs = {{QUORVEL_BIN, "quorvel"},
                                                               {QUORVEL_HELP_BIN, "quorvel-help"}};
#if defined(QUORVEL_IMPORT_BIN)
  programs.emplace_back(QUORVEL_IMPORT_BIN, "quorvel-import");
#endif
#if defined(QUORVEL_QUERY_BIN)
  programs.emplace_back(QUORVEL_QUERY_BIN, "quorvel-query");
#endif
  for (const auto& [path, name] : programs) {
    SCOPED_TRACE(name);
    const run_result help = run_program(path, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("sage: " + name), std::string::npos) << help.out;  // usage or Usage
    const run_result short_help = run_program(path, {"-h"});
    EXPECT_EQ(short_help.status, 0) << short_help.err;
    // Both spellings must print the same text, byte for byte.
    EXPECT_EQ(short_help.out, help.out);
    const run_result version = run_program(path, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, name + " " + QUORVEL_VERSION + "\n");
  }
}

// The script name is relative, so it is looked up from the tiny directory given as the third
// argument. Any text on standard error fails the test, even with status 0.
TEST(CommandLine, TheHelpExamplesScriptRunsInTheTinyNetwork) {
  const run_result run = run_program(QUORVEL_BIN, {"--headless", "--script", "quit.txt"},
                                     std::string(QUORVEL_BUILD_DIR) + "/tiny");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(CommandLine, ABadScaleEndsWithStatusTwo) {
  // 0 and -2 are whole but below 1, while two and 2.5 are not whole numbers; each value must come
  // back quoted in the same message.
  for (const char* scale : {"0", "-2", "two", "2.5", ""}) {
    SCOPED_TRACE(scale);
    const run_result r = run_program(QUORVEL_BIN, {"--scale", scale});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("quorvel: bad value \"") + scale +
                         "\" for --scale (a whole number from 1 to 16) (see --help)\n");
  }
}

}  // namespace
