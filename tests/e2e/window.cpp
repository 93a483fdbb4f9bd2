// A real window under Xvfb, driven by the window system's own input
// (xdotool): the pointer moves to " Quit  " and clicks; the planner ends
// with status 0 and the exit notice.
#include "session.h"

namespace {

bool have(const char* program) {
  return run_program("/bin/sh", {"-c", std::string("command -v ") + program}).status == 0;
}

TEST(WindowSession, QuitWithTheWindowSystemsMouse) {
  if (!have("Xvfb") || !have("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool missing (scripts/setup installs them)";
  std::string dir = make_test_dir();
  write_network(dir, session_network());
  // Xvfb picks a free display number and writes it to descriptor 3.
  std::string script =
      "set -u\n"
      "Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>xvfb.display >xvfb.log 2>&1 &\n"
      "xvfb=$!\n"
      "trap 'kill $xvfb 2>/dev/null' EXIT\n"
      "for i in $(seq 300); do [ -s xvfb.display ] && break; sleep 0.1; done\n"
      "export DISPLAY=:$(head -n 1 xvfb.display)\n"
      "for i in $(seq 150); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done\n"
      // The system's display libraries keep a few blocks to the end; a
      // sanitizer build must not count them as the planner's leaks.
      "ASAN_OPTIONS=detect_leaks=0 timeout 120 '" QUORVEL_BIN
      "' --scale 1 net.qvl >planner.out 2>planner.err &\n"
      "planner=$!\n"
      "window=''\n"
      "for i in $(seq 300); do\n"
      "  window=$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1)\n"
      "  [ -n \"$window\" ] && break; sleep 0.1\n"
      "done\n"
      "[ -n \"$window\" ] || { echo 'no window' >&2; kill $planner; exit 90; }\n"
      "sleep 1\n"
      // A button ends the wait after loading (held a while, as a person's
      // click is); then the pointer goes to the middle of \" Quit  \"
      // (framebuffer pixel 532, 8) and clicks. On a busy machine the
      // planner may not have reached its wait or its menu yet: the click on
      // \" Quit  \" is repeated until the planner has ended (a click that
      // lands on the start pause only ends that pause).
      "xdotool mousemove --window $window 300 300 mousedown 1 sleep 0.2 mouseup 1\n"
      "for i in $(seq 20); do\n"
      "  sleep 1\n"
      "  kill -0 $planner 2>/dev/null || break\n"
      "  xdotool mousemove --window $window 532 8 sleep 0.5 mousemove --window $window 533 8 \\\n"
      "    mousedown 1 sleep 0.2 mouseup 1 2>/dev/null\n"
      "done\n"
      "wait $planner\n"
      "status=$?\n"
      "cat planner.out\n"
      "exit $status\n";
  write_file(dir + "/window.sh", script);
  run_result r = run_program("/bin/sh", {"window.sh"}, dir);
  EXPECT_EQ(r.status, 0) << r.err << read_file(dir + "/planner.err") << read_file(dir + "/xvfb.log");
  EXPECT_EQ(r.out, exit_notice());
}

}  // namespace
