// The platform as a whole: command-line options, start and end of the program.
#pragma once
#include <string>
#include <vector>

// Ending the program: program_exit throws a program_exit_request, which
// main() catches; it returns the status after the platform has closed the
// window. No other code calls std::exit.
struct program_exit_request {
  int status;
};
[[noreturn]] void program_exit(int status);

// Parses the platform's options (those starting with "--") and applies them.
// The remaining arguments are returned in `positional`. Prints usage or the
// version and throws program_exit_request(0) for --help and --version; an
// unknown option or a bad value prints a message and throws status 2.
void platform_init(int argc, char** argv, std::vector<std::string>* positional);
// Closes the window and releases the platform.
void platform_shutdown();
