// Entry point of the planner: the platform's options, then the program.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/platform.h"

// Runs the planner with at most one positional argument and returns the status of the
// program_exit_request that ended it, after platform_shutdown.
int main(int argc, char** argv) {
  int status = 0;
  try {
    std::vector<std::string> positional;
    platform_init(argc, argv, &positional);
    if (positional.size() > 1) {
      std::fprintf(stderr, "quorvel: only one parameter file may be given (see --help)\n");
      program_exit(2);
    }
    // planner_main never returns, so platform_shutdown is reached through the catch.
    planner_main(positional.empty() ? nullptr : positional[0].c_str());
  } catch (const program_exit_request& request) {
    status = request.status;
  }
  platform_shutdown(status);
  return status;
}
