// Start-up of the planner as a process, headless, on the largest network the
// files hold (32761 nodes, 65535 links): from starting the program to its
// first map. The script passes the start screen with a click; the planner
// then loads and draws the map and ends at its next request for input
// ("script ended"), so the time is that of start-up, loading, the first map
// and the exit, without a snapshot.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "bench_network.h"

extern char** environ;

namespace {
// Runs a program with its standard output and error on /dev/null, in
// `directory` unless that is null, and waits for it; its exit status, or -1.
int run_quietly(const char* const argv[], const char* directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_planner(const std::string& dir, const std::string& script) {
  const std::string qvl = dir + "/net.qvl";
  const char* argv[] = {QUORVEL_BIN, "--headless", "--script", script.c_str(), qvl.c_str(), nullptr};
  return run_quietly(argv, dir.c_str());
}

void BM_startup_to_first_map(benchmark::State& state) {
  const std::string dir = maximal_network_directory();
  const std::string script = dir + "/first-map.txt";
  std::ofstream(script) << "click left\n";
  for (auto _ : state) {
    if (run_planner(dir, script) != 3) {
      state.SkipWithError("the planner did not end at the script's end");
      break;
    }
  }
}

// The planner answering --version: the fixed cost of starting the process,
// for comparison.
void BM_process_without_network(benchmark::State& state) {
  const char* argv[] = {QUORVEL_BIN, "--version", nullptr};
  for (auto _ : state) run_quietly(argv, nullptr);
}
}  // namespace

BENCHMARK(BM_startup_to_first_map)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_process_without_network)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
