// Ending the program: program_exit throws a program_exit_request, which
// main() catches; it returns the status after the platform has closed the
// window. No other code calls std::exit.
#pragma once

struct program_exit_request {
  int status;
};
[[noreturn]] inline void program_exit(int status) { throw program_exit_request{status}; }
