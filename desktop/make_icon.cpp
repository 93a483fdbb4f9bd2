// Draws the application icon at build time: the line figure of the planner's
// own title screen (a square map, its ring road, a route to a flag), taken as
// a snapshot of the headless planner, cut out and written as an RGBA PNG with
// a transparent background.
//
//   make_icon OUTPUT.png
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/platform.h"
#include "platform/snapshot.h"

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
  // A fixed encoding and no time chunk: the same icon gives the same bytes.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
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
  snapshot_picture picture;
  try {
    // The planner's own command line: headless, on a VGA.
    std::string words[] = {"make_icon", "--headless", "--adapter", "vga"};
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    std::vector<std::string> positional;
    platform_init(static_cast<int>(args.size()), args.data(), &positional);
    title_screen("ICON.QVL");
  } catch (const program_exit_request& request) {
    std::fprintf(stderr, "make_icon: the title screen could not be drawn (status %d)\n", request.status);
    return 1;
  }
  if (!platform_snapshot_picture(&picture) || picture.width < left + size || picture.height < top + size) {
    std::fprintf(stderr, "make_icon: the title screen shows no picture\n");
    return 1;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const uint8_t index = picture.pixels[static_cast<size_t>(top + y) * picture.width + left + x];
      if (index == 0) continue;  // the black background stays transparent
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; c++) out[c] = picture.palette[3 * index + c];
      out[3] = 255;
    }
  }
  if (!write_png(argv[1], rgba)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
