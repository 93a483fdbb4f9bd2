// What tests ask of the SDL2 window back end (window.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/backend.h"

// Where the picture lies in the window's output (pixels): its output size and
// the picture's rectangle. False when no window is open.
bool display_get_geometry(display_geometry* geometry);
// The picture presented last at framebuffer resolution (0xAARRGGBB, rows from
// the top), the mouse cursor drawn in; empty before the first present.
const std::vector<uint32_t>& display_presented_picture();
