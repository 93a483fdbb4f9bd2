// The platform as a whole: the command line, the end of the program.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/script.h"

namespace {

// Printed to stdout for --help. The option names and adapter list here are plain text, so a change
// to the checks in platform_init or to the adapters table has to be repeated by hand.
const char usage_text[] =
    "usage: quorvel [options] [parameter-file]\n"
    "\n"
    "The interactive route planner. Without a parameter file it takes the first\n"
    "*.qvl file of the current directory.\n"
    "\n"
    "options (also written --option=value):\n"
    "  --adapter NAME      the display adapter to emulate: vga (default), mcga,\n"
    "                      ega (enhanced-colour monitor), ega-color, ega-mono, cga,\n"
    "                      hercules, mono (text only: the planner refuses to start)\n"
    "                        example: --adapter ega-mono\n"
    "  --no-mouse          no mouse driver answers; the keyboard drives the pointer\n"
    "                        example: --no-mouse\n"
    "  --scale N           window size: each pixel N times (1 to 16; default: fit the screen)\n"
    "                        example: --scale 2\n"
    "  --fullscreen        start in full screen (F11 or Alt+Enter toggles it)\n"
    "                        example: --fullscreen\n"
    "  --headless          no window: the picture lives in memory and input comes\n"
    "                      from --script only; without a script the first request\n"
    "                      for input ends the planner (\"script ended\", status 3)\n"
    "                        example: --headless --script quit.txt\n"
    "  --script FILE       take mouse and keyboard input from a script file, in the\n"
    "                      window or headless; snapshot paths in it are relative to\n"
    "                      the current directory\n"
    "                        example: --script quit.txt\n"
    "  --heap-limit BYTES  the planner's allocations fail beyond this many bytes\n"
    "                      (0: no limit, as without the option)\n"
    "                        example: --heap-limit 65536\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "\n"
    "The examples' quit.txt lies beside the tiny network that comes with the\n"
    "planner (share/quorvel/tiny where it is installed, build/default/tiny in the\n"
    "build tree); run them there: cd share/quorvel/tiny && quorvel --headless\n"
    "--script quit.txt\n"
    "\n"
    "exit status: 0 after Quit, 1 after a fatal error or without a window,\n"
    "2 for a bad command line or script, 3 when the script ended, 4 when a\n"
    "script's snapshot could not be written\n";

// One spelling of --adapter with the adapter and monitor pair that gfx_set_adapter receives for
// it.
struct adapter_name {
  const char* name;
  int16_t adapter;
  int16_t monitor;
};

// The first entry is the default, because platform_init starts from it when --adapter is not
// given. The three ega names share one adapter and differ only in the monitor. The error for an
// unknown name lists these names again.
const adapter_name adapters[] = {
    {"vga", GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR},         {"mcga", GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR},
    {"ega", GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED},       {"ega-color", GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR},
    {"ega-mono", GFX_ADAPTER_EGA, GFX_MONITOR_MONO},      {"cga", GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR},
    {"hercules", GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO}, {"mono", GFX_ADAPTER_MONO_TEXT, GFX_MONITOR_MONO},
};

// Does not return: program_exit leaves by an exception with status 2. The callers rely on that and
// go on as if the value were good, for example using the adapter pointer after the check for null.
[[noreturn]] void bad_usage(const std::string& message) {
  std::fprintf(stderr, "quorvel: %s (see --help)\n", message.c_str());
  program_exit(2);
}

// A whole decimal number without sign, blanks or anything after it.
bool parse_unsigned(const std::string& text, uint64_t max, uint64_t* value) {
  // The largest uint64_t, 18446744073709551615, has 20 digits. Leading zeros count towards the
  // length too.
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so that v * 10 + digit can neither pass max nor wrap. With max 16,
    // "16" reaches v = 1 and digit 6, where (16 - 6) / 10 = 1 lets it through; "17" gives (16 - 7)
    // / 10 = 0 and is refused. max must be at least 9, or max - digit could wrap.
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

}  // namespace

// Works in two passes: the loop only collects choices in locals, and they are applied after it, so
// a bad option ends the program before any setting has changed. Options act in order: --help or
// --version ends the program as soon as it is reached, leaving later arguments unchecked, and a
// repeated option takes its last value.
void platform_init(int argc, char** argv, std::vector<std::string>* positional) {
  display_options display;
  const adapter_name* adapter = &adapters[0];
  bool no_mouse = false;
  bool have_heap_limit = false;
  uint64_t heap_limit = 0;
  std::string script_path;
  bool have_script = false;

  for (int i = 1; i < argc; i++) {
    // -h is the one short option: the usual way to ask for the usage.
    const std::string arg = std::strcmp(argv[i], "-h") == 0 ? "--help" : argv[i];
    // Everything after a bare "--" is positional, even words that start with dashes.
    if (arg == "--") {
      for (i++; i < argc; i++) positional->push_back(argv[i]);
      break;
    }
    // A word with a single dash, other than -h, counts as positional too and not as an unknown
    // option.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      positional->push_back(arg);
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    // Splits at the first equals sign only, so --script=a=b.txt gives the value a=b.txt. An empty
    // value as in --scale= still counts as given, and the next argument is not taken in its place.
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    const bool takes_value =
        name == "--adapter" || name == "--scale" || name == "--script" || name == "--heap-limit";
    const bool is_flag = name == "--no-mouse" || name == "--fullscreen" || name == "--headless" ||
                         name == "--help" || name == "--version";
    if (!takes_value && !is_flag) bad_usage("unknown option " + name);
    if (is_flag && has_value) bad_usage("option " + name + " takes no value");
    if (takes_value && !has_value) {
      // The next argument is taken as the value whatever it looks like: --script --headless names
      // a script file called --headless.
      if (i + 1 >= argc) bad_usage("option " + name + " needs a value");
      value = argv[++i];
    }

    if (name == "--help") {
      std::fputs(usage_text, stdout);
      std::fflush(stdout);
      program_exit(0);
    } else if (name == "--version") {
      std::printf("quorvel %s\n", QUORVEL_VERSION);
      std::fflush(stdout);
      program_exit(0);
    } else if (name == "--no-mouse") {
      no_mouse = true;
    } else if (name == "--fullscreen") {
      display.fullscreen = true;
    } else if (name == "--headless") {
      display.headless = true;
    } else if (name == "--adapter") {
      // Null marks a name not found yet, so the earlier choice cannot hide an unknown name. The
      // comparison is exact, including case.
      adapter = nullptr;
      for (const adapter_name& a : adapters)
        if (value == a.name) adapter = &a;
      if (!adapter)
        bad_usage("unknown adapter \"" + value +
                  "\" for --adapter (vga, mcga, ega, ega-color, ega-mono, cga, hercules, mono)");
    } else if (name == "--scale") {
      uint64_t scale = 0;
      // The parser enforces only the upper bound, so 0 has to be refused separately.
      if (!parse_unsigned(value, 16, &scale) || scale < 1)
        bad_usage("bad value \"" + value + "\" for --scale (a whole number from 1 to 16)");
      display.scale = static_cast<int>(scale);
    } else if (name == "--heap-limit") {
      // The whole 64-bit range is accepted; 0 is valid and means no limit.
      if (!parse_unsigned(value, UINT64_MAX, &heap_limit))
        bad_usage("bad value \"" + value + "\" for --heap-limit (a number of bytes)");
      have_heap_limit = true;
    } else if (name == "--script") {
      if (value.empty()) bad_usage("option --script needs a file name");
      script_path = value;
      have_script = true;
    }
  }

  gfx_set_adapter(adapter->adapter, adapter->monitor);
  mouse_set_installed(!no_mouse);
  if (have_heap_limit) platform_set_heap_limit(heap_limit);
  if (have_script) {
    std::string error;
    // Loading checks every line of the script, so a mistake anywhere in it ends the program with
    // status 2 before the display is configured.
    if (!script_load(script_path, &error)) {
      std::fprintf(stderr, "quorvel: %s\n", error.c_str());
      program_exit(2);
    }
  } else if (display.headless) {
    // Headless, the script is the only input: without one, the first
    // request for input ends the program as a script that ran out does.
    script_load_text("(no script)", "", nullptr);
  } else {
    // Drops any script loaded before and turns script input off.
    script_unload();
  }
  display_configure(display);
}

// The status matters only to the web build; elsewhere the parameter goes unused and main returns
// the status itself.
void platform_shutdown([[maybe_unused]] int status) {
  display_shutdown();
#if defined(__EMSCRIPTEN__)
  // Under Asyncify main ends in a later turn of the page, where its return
  // reaches no one: the end and its status go to the page (Module.onExit).
  EM_ASM(
      {
        if (Module.onExit) Module.onExit($0);
      },
      status);
#endif
}
