// Draws the application icon at build time: the line figure of the planner's
// own title screen (a square map, its ring road, a route to a flag), taken as
// a snapshot of the headless planner, cut out and written as an RGBA PNG with
// a transparent background.
//
//   make_icon OUTPUT.png [SIZE]
//
// Without SIZE the icon is the figure's own 172 x 172 pixels; with SIZE it
// is resampled from them to SIZE x SIZE (each icon pixel the area-weighted
// mean of the figure's pixels it covers, colours weighted by their alpha),
// so that every size the desktop looks up comes from the same drawing.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/platform.h"
#include "platform/snapshot.h"

namespace {

// The figure's square on the title screen (VGA, 640 x 480), with a margin.
constexpr int left = 94, top = 94, size = 172;

// The figure's RGBA pixels resampled to n x n.
std::vector<uint8_t> resample(const std::vector<uint8_t>& rgba, int n) {
  std::vector<uint8_t> out(static_cast<size_t>(n) * n * 4, 0);
  const double step = static_cast<double>(size) / n;
  for (int oy = 0; oy < n; oy++) {
    for (int ox = 0; ox < n; ox++) {
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (int y = static_cast<int>(y0); y < y1 && y < size; y++) {
        const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < size; x++) {
          const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * h;
          const uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
          const double a = p[3] / 255.0;
          for (int c = 0; c < 3; c++) sum[c] += w * a * p[c];
          sum[3] += w * a;
          area += w;
        }
      }
      uint8_t* q = &out[(static_cast<size_t>(oy) * n + ox) * 4];
      if (sum[3] <= 0) continue;
      for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>(std::lround(sum[c] / sum[3]));
      q[3] = static_cast<uint8_t>(std::lround(255 * sum[3] / area));
    }
  }
  return out;
}

bool write_png(const char* path, const std::vector<uint8_t>& rgba, int side) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A fixed encoding and no time chunk: the same icon gives the same bytes.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < side; y++) png_write_row(png, rgba.data() + static_cast<size_t>(y) * side * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int icon_size = argc == 3 ? std::atoi(argv[2]) : size;
  if (argc < 2 || argc > 3 || icon_size < 1 || icon_size > 1024) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.png [SIZE]\n");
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
  if (!write_png(argv[1], icon_size == size ? rgba : resample(rgba, icon_size), icon_size)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
