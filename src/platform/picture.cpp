// The framebuffer as a picture, for snapshots and the build's icon.
#include "platform/graphics.h"
#include "platform/snapshot.h"

bool platform_snapshot_picture(snapshot_picture* picture) {
  const int width = gfx_width(), height = gfx_height();
  if (width <= 0 || height <= 0) return false;
  const int colours = gfx_palette_size();
  picture->width = width;
  picture->height = height;
  picture->palette.assign(gfx_palette(), gfx_palette() + 3 * colours);
  picture->pixels.assign(gfx_framebuffer(), gfx_framebuffer() + static_cast<size_t>(width) * height);
  // Indices above the palette cannot occur; reduce them anyway so the picture is always valid.
  for (uint8_t& p : picture->pixels)
    if (p >= colours) p = static_cast<uint8_t>(colours - 1);
  return true;
}
