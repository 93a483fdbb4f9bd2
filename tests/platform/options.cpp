// The command line: options, their values, usage and version, bad options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "support.h"

namespace {

// Runs platform_init inside the test process with a made-up command line and checks what comes
// back: the exit status, the positional arguments, the captured output, and the adapter, mouse,
// display and script state it leaves behind. init() does each run and turns a program_exit_request
// into a plain status, so one test can make several runs, good and bad. The state set by a run
// outlives it, which some tests rely on by making a second run, and the fixture puts script, mouse
// and adapter back after each test. The last test starts the real executable instead.
struct init_result {
  int status = -1;  // -1: platform_init returned
  std::vector<std::string> positional;
  std::string out, err;
};

// Takes the arguments by value because argv needs writable char pointers into strings that live
// until platform_init is done.
init_result init(std::vector<std::string> args) {
  args.insert(args.begin(), "quorvel");
  std::vector<char*> argv;
  // The pointers are taken only after the program name is inserted, since the insertion can move
  // the strings. From here on args must not change.
  for (std::string& a : args) argv.push_back(a.data());
  // argv ends with a null pointer as it does for main, and the count passed below leaves it out:
  // {"--help"} gives a count of 2 and three entries.
  argv.push_back(nullptr);
  init_result result;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // An exit request is caught here so that both captures are still ended below and the output
  // written before the exit can be checked.
  try {
    platform_init(static_cast<int>(args.size()), argv.data(), &result.positional);
  } catch (const program_exit_request& request) {
    result.status = request.status;
  }
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

class Options : public ::testing::Test {
 protected:
  void TearDown() override {
    script_unload();
    mouse_set_installed(true);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
  }
};

TEST_F(Options, HelpListsEveryOptionWithAnExample) {
  init_result r = init({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--adapter", "--no-mouse", "--scale", "--fullscreen", "--headless", "--script",
                             "--heap-limit", "--help", "--version"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  EXPECT_NE(r.out.find("example: --adapter ega-mono"), std::string::npos);
  EXPECT_NE(r.out.find("example: --heap-limit 65536"), std::string::npos);
  EXPECT_NE(r.out.find("(0: no limit"), std::string::npos) << "--heap-limit 0 sets no limit";
  EXPECT_EQ(r.err, "");
}

TEST_F(Options, VersionPrintsTheVersion) {
  init_result r = init({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("quorvel ") + QUORVEL_VERSION + "\n");
}

TEST_F(Options, BadOptionsAndValuesEndWithStatusTwoNamingThem) {
  struct bad_case {
    std::vector<std::string> args;
    const char* message;
  };
  // Both spellings of a value are covered, "--adapter svga" and "--adapter=VGA"; the second also
  // shows that adapter names are case-sensitive. In "--scale -1" the word after the option is
  // taken as its value although it starts with a dash. The long heap limit has 23 digits, more
  // than 64 bits can hold. "--script=" has a value, but an empty one, so its message differs from
  // that of a bare "--script".
  const bad_case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"--adapter", "svga"}, "unknown adapter \"svga\" for --adapter"},
      {{"--adapter=VGA"}, "unknown adapter \"VGA\" for --adapter"},
      {{"--adapter"}, "option --adapter needs a value"},
      {{"--scale", "0"}, "bad value \"0\" for --scale"},
      {{"--scale", "17"}, "bad value \"17\" for --scale"},
      {{"--scale=2x"}, "bad value \"2x\" for --scale"},
      {{"--scale", "-1"}, "bad value \"-1\" for --scale"},
      {{"--heap-limit", "lots"}, "bad value \"lots\" for --heap-limit"},
      {{"--heap-limit", "99999999999999999999999"}, "bad value \"99999999999999999999999\" for --heap-limit"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--script"}, "option --script needs a value"},
      {{"--script="}, "option --script needs a file name"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    init_result r = init(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Options, AdapterNamesChooseAdapterAndMonitor) {
  struct adapter_case {
    const char* name;
    int16_t adapter;
    int16_t monitor;
  };
  const adapter_case cases[] = {
      {"vga", GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR},
      {"mcga", GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR},
      {"ega", GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED},
      {"ega-color", GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR},
      {"ega-mono", GFX_ADAPTER_EGA, GFX_MONITOR_MONO},
      {"cga", GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR},
      {"hercules", GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO},
      {"mono", GFX_ADAPTER_MONO_TEXT, GFX_MONITOR_MONO},
  };
  for (const adapter_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name is tried as two arguments and then joined with "=".
    for (bool joined : {false, true}) {
      init_result r = joined ? init({std::string("--adapter=") + c.name, "--headless"})
                             : init({"--adapter", c.name, "--headless"});
      EXPECT_EQ(r.status, -1) << r.err;
      gfx_video_config config;
      gfx_get_video_config(&config);
      EXPECT_EQ(config.adapter, c.adapter);
      EXPECT_EQ(config.monitor, c.monitor);
    }
  }
  // The last case left the mono adapter selected, so finding VGA here shows that a run without
  // --adapter sets the default again instead of keeping the earlier choice.
  init({"--headless"});
  gfx_video_config config;
  gfx_get_video_config(&config);
  EXPECT_EQ(config.adapter, GFX_ADAPTER_VGA);
}

TEST_F(Options, PositionalArgumentsAndFlagsAreKeptApart) {
  // Options may follow a positional argument, and "--" ends them: "--odd-name.qvl" after it is
  // kept as a positional argument, not refused as an unknown option.
  init_result r = init({"--headless", "net.qvl", "--no-mouse", "--scale=3", "--", "--odd-name.qvl"});
  EXPECT_EQ(r.status, -1) << r.err;
  EXPECT_EQ(r.positional, (std::vector<std::string>{"net.qvl", "--odd-name.qvl"}));
  EXPECT_TRUE(display_headless());
  EXPECT_EQ(mouse_reset(), 0);  // --no-mouse: no driver answers
  // Headless without a script: the first request for input ends the program.
  EXPECT_TRUE(script_active());
  // A second run without --headless and --no-mouse undoes both: the display is no longer headless,
  // no script is active and the mouse driver answers again.
  init_result window = init({"--fullscreen"});
  EXPECT_FALSE(display_headless());
  EXPECT_FALSE(script_active());
  EXPECT_EQ(mouse_reset(), -1);
}

TEST_F(Options, ScriptIsCheckedBeforeTheProgramStarts) {
  const std::string dir = make_test_dir();
  write_file(dir + "/good.txt", "move 1 2\nwait 3\n");
  write_file(dir + "/bad.txt", "move 1 2\nwiat 3\n");
  init_result good = init({"--headless", "--script", dir + "/good.txt"});
  EXPECT_EQ(good.status, -1) << good.err;
  EXPECT_TRUE(script_active());
  init_result bad = init({"--script=" + dir + "/bad.txt", "--headless"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "quorvel: script " + dir + "/bad.txt, line 2: unknown command \"wiat\"\n");
  init_result missing = init({"--script", dir + "/missing.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "quorvel: cannot open the script " + dir + "/missing.txt\n");
}

// The real program answers the same way before it starts anything else.
TEST_F(Options, PlannerBinaryAnswersVersionHelpAndBadOptions) {
  // Here the status is that of a separate process, so this also checks that the exit request
  // reaches the caller as a real exit code.
  run_result version = run_program(QUORVEL_BIN, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quorvel ") + QUORVEL_VERSION + "\n");
  run_result help = run_program(QUORVEL_BIN, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--heap-limit"), std::string::npos);
  run_result bad = run_program(QUORVEL_BIN, {"--adapter", "tandy"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown adapter \"tandy\" for --adapter"), std::string::npos) << bad.err;
}

}  // namespace
