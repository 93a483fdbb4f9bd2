// PNG snapshots in the web build: the framebuffer put on a canvas of its own
// size and written with the canvas's own PNG export into the page's file
// system (the web build has no libpng). The colours are the mode's palette;
// the file is RGB rather than indexed.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/snapshot.h"

// clang-format off
EM_JS(int, web_write_png, (const uint8_t* rgba, int width, int height, const char* path), {
  if (typeof document === 'undefined') return 0;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(width, height);
  image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  context.putImageData(image, 0, 0);
  const base64 = canvas.toDataURL('image/png').split(',')[1];
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  try {
    FS.writeFile(UTF8ToString(path), bytes);
  } catch (e) {
    return -1;
  }
  return 1;
});
// clang-format on

bool platform_snapshot_png(const std::string& path, std::string* error) {
  snapshot_picture picture;
  if (!platform_snapshot_picture(&picture)) {
    if (error) *error = path + ": no snapshot in the text mode";
    return false;
  }
  std::vector<uint8_t> rgba(picture.pixels.size() * 4);
  for (size_t i = 0; i < picture.pixels.size(); i++) {
    for (int c = 0; c < 3; c++) rgba[4 * i + c] = picture.palette[3 * picture.pixels[i] + c];
    rgba[4 * i + 3] = 255;
  }
  const int written = web_write_png(rgba.data(), picture.width, picture.height, path.c_str());
  if (written == 1) return true;
  if (error) *error = path + (written == 0 ? ": no canvas to write a PNG with" : ": cannot create");
  return false;
}
