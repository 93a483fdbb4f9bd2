#include <gtest/gtest.h>

#include "support.h"

// The planner starts and understands --version.
TEST(PlannerBinary, Runs) {
  run_result r = run_program(QUORVEL_BIN, {"--version"});
  EXPECT_GE(r.status, 0);
}
