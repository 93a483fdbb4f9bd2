// The headless back end: the framebuffer lives in memory only. Nothing is
// shown, nothing is waited for, and the input comes from the script.
#include "platform/backend.h"

namespace {

bool open(int, int, bool, int, std::string*) { return true; }
bool show(const display_frame&) { return false; }
int poll() { return 0; }
int wait(int) { return 0; }
void warp(int16_t, int16_t, int, int) {}
void fullscreen(bool) {}
void close(bool) {}

const display_backend backend = {false, open, show, poll, wait, warp, fullscreen, close};

}  // namespace

const display_backend& headless_backend() { return backend; }
