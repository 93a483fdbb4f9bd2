// Draws the application icon at build time: the line figure of the planner's
// own title screen (a square map, its ring road, a route to a flag), cut from
// the framebuffer and written as an RGBA PNG with a transparent background.
//
//   make_icon OUTPUT.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "frame/frame.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace {

// The figure's square on the title screen (VGA, 640 x 480), with a margin.
constexpr int left = 94, top = 94, size = 172;

bool write_png(const char* path, const std::vector<uint8_t>& rgba) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; y++) png_write_row(png, rgba.data() + static_cast<size_t>(y) * size * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
    return 2;
  }
  try {
    display_options options;
    options.headless = true;
    display_configure(options);
    gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
    title_screen("ICON.QVL");
  } catch (const program_exit_request& request) {
    std::fprintf(stderr, "make_icon: the title screen could not be drawn (status %d)\n", request.status);
    return 1;
  }
  const uint8_t* pixels = gfx_framebuffer();
  const uint8_t* palette = gfx_palette();
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const uint8_t index = pixels[static_cast<size_t>(top + y) * gfx_width() + left + x];
      if (index == 0) continue;  // the black background stays transparent
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; c++) out[c] = palette[3 * index + c];
      out[3] = 255;
    }
  }
  if (!write_png(argv[1], rgba)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
