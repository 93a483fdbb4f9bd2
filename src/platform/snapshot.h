// PNG snapshots of the framebuffer: indexed, one pixel per framebuffer pixel,
// in the current mode's palette.
#pragma once
#include <string>

bool platform_snapshot_png(const std::string& path, std::string* error = nullptr);
