// Snapshots of the framebuffer: the picture as it is now, and that picture
// written as a PNG (indexed, one pixel per framebuffer pixel, in the current
// mode's palette; in the web build the canvas's own PNG export writes it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The framebuffer as palette indices (rows from the top) and its palette
// (RGB, 3 bytes a colour). Every index lies within the palette.
struct snapshot_picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  int colours() const { return static_cast<int>(palette.size() / 3); }
};
// False in the text mode, which has no picture.
bool platform_snapshot_picture(snapshot_picture* picture);

bool platform_snapshot_png(const std::string& path, std::string* error = nullptr);
