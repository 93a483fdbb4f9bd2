/*
 * Turns a dependency left unfound at configure time, marked by an empty path, into a test failure
 * naming the package to install.
 */
#include "installed.h"

#include <gtest/gtest.h>

std::string installed_missing(const installed& thing) {
  // Reads the first character, so path must not be null.
  if (*thing.path) return "";
  return std::string(thing.name) + " was not found when the build was configured: install the package " +
         thing.package + " (scripts/setup installs it) and configure again";
}

std::string installed_path(const installed& thing) {
  const std::string missing = installed_missing(thing);
  if (missing.empty()) return thing.path;
  ADD_FAILURE() << missing;
  return thing.name;
}

bool installed_all(std::initializer_list<installed> things) {
  bool all = true;
  // Goes on after a miss, so one run reports everything absent.
  for (const installed& thing : things) {
    const std::string missing = installed_missing(thing);
    if (missing.empty()) continue;
    ADD_FAILURE() << missing;
    all = false;
  }
  return all;
}

run_result run_program(const installed& program, const std::vector<std::string>& args,
                       const std::string& directory, const std::vector<std::string>& env) {
  const std::string missing = installed_missing(program);
  if (missing.empty()) return run_program(std::string(program.path), args, directory, env);
  ADD_FAILURE() << missing;
  // 127 is the shell's status for a command not found; ADD_FAILURE does not stop the test, so
  // callers still get a result.
  return {127, "", missing + "\n"};
}
