// What every tool shares: one error type, and one main() wrapper that writes
// "program: message" to standard error and ends with the error's status.
//
//   int run(int argc, char** argv) { ... tool_fail("input.osm: no such file"); ... }
//   int main(int argc, char** argv) { return tool_main("quorvel-import", argc, argv, run); }
//
// Exit statuses: 0 success, 1 a failure (bad input, nothing to answer),
// 2 a bad command line.
#pragma once
#include <stdexcept>
#include <string>

constexpr int tool_status_failure = 1;
constexpr int tool_status_usage = 2;

struct tool_error : std::runtime_error {
  tool_error(const std::string& message, int status) : std::runtime_error(message), status(status) {}
  int status;
};

// Ends the run with `message` and status 1.
[[noreturn]] void tool_fail(const std::string& message);
// Ends the run with `message`, a hint at --help and status 2.
[[noreturn]] void tool_usage_error(const std::string& message);

// Refuses an input that cannot be read, before a reader meets it: one
// that does not exist, that may not be read ("permission denied"), and
// anything but a regular file (or a directory, where `directory_allowed`):
// a FIFO would block the reader for ever. The message starts with `path`.
void tool_check_input(const std::string& path, bool directory_allowed = false);

// Runs `body`; a tool_error (or any other exception) becomes
// "program: message" on standard error and its status. Standard output is
// flushed before returning, and a failure to write it is an error too.
int tool_main(const char* program, int argc, char** argv, int (*body)(int argc, char** argv));

// For a run that has done its work: flushes standard output as tool_main
// does and ends the process there and then, with status 0 (1, with the
// message, where standard output cannot be written). The memory is not
// given back structure by structure nor the threads ended one by one: the
// kernel takes all of it back at once. Builds with a leak checker return
// instead, and the run ends as usual so that the checker runs.
void tool_end_now(const char* program);
