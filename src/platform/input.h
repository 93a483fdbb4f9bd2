// Input for the emulated services: what the mouse driver and the BIOS
// keyboard call to have their input brought up to date. It runs the script's
// next step (script.h) and the display's pump (display.h); both post what
// comes into the input queue (events.h), where the services take it.
#pragma once
#include "platform/script.h"

// One poll of the program: the script's step (when a script is active), then
// the display's pump. Every mouse status query and keyboard query calls it.
void input_poll(poll_source source);
// A blocking key read: returns once a key waits in the queue. With a script
// the script runs until it has typed one; with a window the display waits
// for the window's events. Without either the program ends with status 3.
void input_wait_key();
