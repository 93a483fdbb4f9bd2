// The tools' error type and main() wrapper.
#include "tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The end of every run: standard output flushed (a failure to write it is
// one too, where nothing else failed) and the message with its hint on
// standard error; the status to end with.
int finish(const char* program, int status, std::string message) {
  // The flush comes first in the condition so that it runs whatever the status. An earlier error
  // keeps its own message and status.
  if (std::fflush(stdout) != 0 && message.empty() && status == 0) {
    message = "cannot write standard output";
    status = tool_status_failure;
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  if (status == tool_status_usage) std::fprintf(stderr, "(see %s --help)\n", program);
  return status;
}
}  // namespace

void tool_fail(const std::string& message) { throw tool_error(message, tool_status_failure); }

void tool_usage_error(const std::string& message) { throw tool_error(message, tool_status_usage); }

// Looks at the path without opening it, so a FIFO cannot block here either. stat follows symbolic
// links, so a link is judged by its target.
void tool_check_input(const std::string& path, bool directory_allowed) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) tool_fail(path + ": no such file");
    tool_fail(path + ": cannot be read: " + std::strerror(errno));
  }
  const bool directory = S_ISDIR(st.st_mode);
  if (!S_ISREG(st.st_mode) && !(directory && directory_allowed)) {
    const char* kind = directory              ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "not a file";
    tool_fail(path + ": not a regular file (" + kind + "); only files are read");
  }
  // A directory needs search permission besides read permission: without it its names could be
  // listed but the files in it not reached.
  if (access(path.c_str(), directory ? R_OK | X_OK : R_OK) != 0) {
    if (errno == EACCES) tool_fail(path + ": permission denied");
    tool_fail(path + ": cannot be read: " + std::strerror(errno));
  }
}

int tool_main(const char* program, int argc, char** argv, int (*body)(int argc, char** argv)) {
  // Stays in force for exceptions that carry no status, so their handlers below set only the
  // message. tool_error and std::bad_alloc derive from std::exception and must be caught before
  // it.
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
  return finish(program, status, message);
}

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LEAK_CHECKER 1
#endif
#endif

void tool_end_now(const char* program) {
#ifdef QUORVEL_LEAK_CHECKER
  (void)program;
#else
  // An empty message and status 0 leave a failed flush of standard output as the only error finish
  // can report here.
  const int status = finish(program, 0, "");
  std::fflush(stderr);
  // _Exit runs no destructors and no atexit handlers, and pending stdio output may be lost, so
  // both standard streams are flushed before it. A caller must have closed or flushed its other
  // files by then.
  std::_Exit(status);
#endif
}
