// The tools' error type and main() wrapper.
#include "tool.h"

#include <cstdio>
#include <new>

namespace {
const char* program_name = "";
}

void tool_fail(const std::string& message) { throw tool_error(message, tool_status_failure); }

void tool_usage_error(const std::string& message) { throw tool_error(message, tool_status_usage); }

const char* tool_program_name() { return program_name; }

int tool_main(const char* program, int argc, char** argv, int (*body)(int argc, char** argv)) {
  program_name = program;
  int status = tool_status_failure;
  std::string message;
  try {
    status = body(argc, argv);
  } catch (const tool_error& e) {
    status = e.status;
    message = e.what();
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (std::fflush(stdout) != 0 && message.empty() && status == 0) {
    message = "cannot write standard output";
    status = tool_status_failure;
  }
  if (!message.empty() || status != 0) {
    if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    if (status == tool_status_usage) std::fprintf(stderr, "(see %s --help)\n", program);
  }
  return status;
}
