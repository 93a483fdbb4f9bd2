// The script player on arbitrary text: every script is checked line by line
// (unknown commands, bad numbers, long lines, control characters, words of
// any length), and a script that checks is played through polls, key reads
// and shift-flag queries until it ends or a bound of polls is reached.
// Scripts that could write a snapshot are checked but not played, so that
// the fuzzer writes no file outside its directory.
#include "platform/script.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {
bool mentions_snap(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("snap") != std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_directory();
    gfx_set_video_mode(GFX_MODE_VGA_16);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Half the inputs as a file (the real reader), half from memory.
  std::string error;
  bool loaded;
  if (size > 0 && data[0] & 1) {
    loaded = script_load(fuzz_file("SCRIPT", data, size), &error);
  } else {
    loaded = script_load_text("fuzz", text, &error);
  }
  if (!loaded) {
    if (error.empty() || script_active()) std::abort();
    // A message quotes at most 80 characters of a word (each at most a
    // four-character code), whatever the length of the line.
    if (error.size() > 700) std::abort();
    return 0;
  }
  if (mentions_snap(text)) {
    script_unload();
    return 0;
  }
  mouse_set_installed(true);
  mouse_reset();
  keyboard_clear();
  fuzz_guarded([&] {
    keyboard_clear();  // fuzz_guarded's Enter is not the script's
    for (int poll = 0; poll < 4000; poll++) {
      uint16_t buttons;
      int16_t x, y;
      switch (poll % 5) {
        case 0:
        case 1:
          mouse_get_status(&buttons, &x, &y);
          break;
        case 2:
          bios_key_peek();
          break;
        case 3:
          bios_shift_flags();
          break;
        default:
          if (keyboard_key_waiting()) bios_key_read();
          break;
      }
    }
    if (data[size - 1] & 1) console_getch();
  });
  script_unload();
  keyboard_clear();
  return 0;
}
