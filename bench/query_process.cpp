// Whole-process cost of quorvel-query: one route query against loading the
// network alone (the `info` command), on the sample network when it has been
// built (build/sample) and on the largest network the files can hold.
// The search should be a small part of a route query. The band polygons of
// isochrones --bands at three buffers, on the sample.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support.h"

namespace {

// Runs args[0] as a child process, waits for it and returns its exit code, or -1 when it did not
// exit normally, such as when a signal ended it.
int run_quiet(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the call to execv; execv also needs
    // the closing null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit ends the child without running the exit handlers it
    // inherited from the benchmark process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string maximal_network() {
  static std::string path;
  // The first call writes the files and later ones return the stored path. Callers evaluate this
  // before run_case starts its loop, so the writing stays out of the timing.
  if (path.empty()) {
    std::string dir = std::string(QUORVEL_TEST_TMP) + "/bench_query_process";
    std::filesystem::create_directories(dir);
    // 181 x 181 gives the 32761 nodes.
    network_description net = road_like_network(7, 181, 181, 375);
    path = write_network(dir, net);
  }
  return path;
}

std::string sample_network() {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(QUORVEL_SOURCE_DIR) / "build" / "sample";
  if (!fs::exists(dir)) return "";
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Takes the first match in directory order, which the standard library leaves unspecified. An
    // empty result tells the callers to skip.
    if (entry.path().extension() == ".qvl" && name.find("BW") == std::string::npos)
      return entry.path().string();
  }
  return "";
}

void run_case(benchmark::State& state, const std::string& qvl, bool route) {
  if (qvl.empty()) {
    state.SkipWithError("network not built (run scripts/sample build/sample)");
    return;
  }
  std::vector<std::string> args = {QUORVEL_QUERY_BIN, qvl, "info"};
  // Node 30000 exists in the maximal network, which has 32761 nodes.
  if (route) args = {QUORVEL_QUERY_BIN, qvl, "route", "1", "30000"};
  for (auto _ : state) {
    if (run_quiet(args) != 0) {
      state.SkipWithError("quorvel-query failed");
      return;
    }
  }
}

void BM_MaximalLoadOnly(benchmark::State& state) { run_case(state, maximal_network(), false); }
void BM_MaximalRoute(benchmark::State& state) { run_case(state, maximal_network(), true); }
void BM_SampleLoadOnly(benchmark::State& state) { run_case(state, sample_network(), false); }
// Has its own loop because run_case fixes the destination at node 30000, while this route goes
// from 1 to 2.
void BM_SampleRoute(benchmark::State& state) {
  std::string qvl = sample_network();
  if (qvl.empty()) {
    state.SkipWithError("network not built (run scripts/sample build/sample)");
    return;
  }
  std::vector<std::string> args = {QUORVEL_QUERY_BIN, qvl, "route", "1", "2"};
  for (auto _ : state) run_quiet(args);
}

// The sample's four bands of five minutes as GeoJSON polygons, widened by
// state.range(0) metres: the polygons' cost should follow the network, not
// the buffer's area.
void BM_SampleBands(benchmark::State& state) {
  std::string qvl = sample_network();
  if (qvl.empty()) {
    state.SkipWithError("network not built (run scripts/sample build/sample)");
    return;
  }
  std::vector<std::string> args = {QUORVEL_QUERY_BIN,
                                   "--format",
                                   "geojson",
                                   "--buffer",
                                   std::to_string(state.range(0)),
                                   qvl,
                                   "isochrones",
                                   "--by",
                                   "time",
                                   "--bands",
                                   "5,10,15,20",
                                   "15"};
  for (auto _ : state) {
    if (run_quiet(args) != 0) {
      state.SkipWithError("quorvel-query failed");
      return;
    }
  }
}

}  // namespace

BENCHMARK(BM_SampleBands)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaximalLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaximalRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleRoute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
