// Input for the emulated services: the script's step and the display's pump.
#include "platform/input.h"

#include <cstdio>

#include "platform/display.h"
#include "platform/events.h"
#include "platform/exit.h"

void input_poll(poll_source source) {
  script_poll(source);
  display_pump();
}

void input_wait_key() {
  while (events_keys_waiting() == 0) {
    if (script_active()) {
      script_until_key();
    } else if (!display_wait_input()) {
      std::fprintf(stderr, "quorvel: keyboard input was asked for, but there is no window to read it from\n");
      program_exit(3);
    }
  }
}
