// The platform as a whole: command-line options, start and end of the program.
#pragma once
#include <string>
#include <vector>

#include "platform/exit.h"

// Parses the platform's options (those starting with "--") and applies them.
// The remaining arguments are returned in `positional`. Prints usage or the
// version and throws program_exit_request(0) for --help and --version; an
// unknown option or a bad value prints a message and throws status 2.
void platform_init(int argc, char** argv, std::vector<std::string>* positional);
// Closes the window and releases the platform; main() then returns `status`.
// (In the web build main's return reaches no one: the page is told here.)
void platform_shutdown(int status = 0);
