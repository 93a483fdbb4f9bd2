// What the planner's real window costs in CPU under Xvfb, on the maximal
// road-like network (32761 nodes, 65535 links): waiting at the menu (share
// of one core) and one pointer movement over the map (CPU milliseconds per
// move, the waiting share taken off). The planner's own CPU time is read
// from /proc; the X server's is not counted.
//
//   bench_window                       the planner of this build
//   QUORVEL_BENCH_PLANNER=path bench_window   another planner binary
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench_network.h"
#include "support.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

// User and system CPU seconds of a process so far.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; i++)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const char* planner() {
  const char* other = std::getenv("QUORVEL_BENCH_PLANNER");
  return other && other[0] ? other : QUORVEL_BIN;
}

void BM_WindowIdleAndPointer(benchmark::State& state) {
  xvfb_server server(1920, 1080);
  if (!server.ok()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  const std::string dir = maximal_network_directory();
  background_program program(planner(), {"--scale", "2", "net.qvl"}, dir,
                             {server.display_env(), "SDL_VIDEODRIVER=x11"});
  const std::string window = find_window(server, "Quorvel", 30);
  if (window.empty()) {
    state.SkipWithError("no window");
    return;
  }
  // A click ends the start screen once the network is loaded; the menu bar
  // (the top 16 framebuffer rows, black on the start screen) shows it came.
  bool menu = false;
  for (int attempt = 0; attempt < 20 && !menu; attempt++) {
    std::this_thread::sleep_for(2s);
    xdotool(server, {"mousemove", "--window", window, "640", "480", "click", "1"});
    std::this_thread::sleep_for(1s);
    x_image grab;
    std::string error;
    if (!grab_window(server, window, &grab, &error)) break;
    int lit = 0;
    for (int y = 0; y < 32 && y < grab.height; y++)
      for (int x = 0; x < grab.width; x++) lit += grab.at(x, y) != 0;
    menu = lit > 1000;
  }
  if (!menu) {
    state.SkipWithError("the menu did not come");
    return;
  }
  std::this_thread::sleep_for(2s);  // the map drawn, the menu waiting
  const pid_t pid = program.pid();
  const int moves = 200;
  double idle_share = 0, per_move_ms = 0;
  for (auto _ : state) {
    const auto idle_start = std::chrono::steady_clock::now();
    const double idle_cpu = cpu_seconds(pid);
    std::this_thread::sleep_for(5s);
    const double idle_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_start).count();
    idle_share = (cpu_seconds(pid) - idle_cpu) / idle_seconds;

    // Moves over the map, 100 a second, back and forth by a few pixels.
    std::vector<std::string> args;
    for (int i = 0; i < moves; i++) {
      const int x = 400 + (i % 2) * 6 + (i / 2) % 40, y = 500 + (i % 2) * 4;
      args.insert(args.end(),
                  {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "sleep", "0.01"});
    }
    const auto move_start = std::chrono::steady_clock::now();
    const double move_cpu = cpu_seconds(pid);
    xdotool(server, args);
    std::this_thread::sleep_for(200ms);  // the last moves handled
    const double move_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - move_start).count();
    const double spent = cpu_seconds(pid) - move_cpu - idle_share * move_seconds;
    per_move_ms = 1000.0 * spent / moves;
  }
  state.counters["idle_core_percent"] = 100.0 * idle_share;
  state.counters["cpu_ms_per_pointer_move"] = per_move_ms;
  if (!program.running()) state.SkipWithError("the planner ended");
}
BENCHMARK(BM_WindowIdleAndPointer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
