// A reader of indexed PNG files, for checking the planner's snapshots.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "support.h"

namespace {

// The error pointer given to png_create_read_struct is the caller's message string, so libpng's
// text is saved there before the jump. libpng does not allow an error handler to return, hence the
// jump to the setjmp in read_rows.
void on_error(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Fills `image`; the rows are read into its vector, which is sized before
// any libpng call that may jump out.
bool read_rows(FILE* file, indexed_png* image, std::string* message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // A failure in any libpng call below comes back here with a non-zero value, so this one branch
  // frees both structs for all of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    *message = "not an indexed (palette) image";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    *message = "implausible size";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The palette memory belongs to libpng and goes away with `info`, so the colours are copied out
  // before the structs are destroyed.
  png_colorp palette = nullptr;
  int colours = 0;
  png_get_PLTE(png, info, &palette, &colours);
  png_set_packing(png);  // one byte per pixel whatever the bit depth
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.assign(static_cast<size_t>(width) * height, 0);
  image->palette.clear();
  for (int i = 0; i < colours; i++) {
    image->palette.push_back(palette[i].red);
    image->palette.push_back(palette[i].green);
    image->palette.push_back(palette[i].blue);
  }
  unsigned char* rows = image->pixels.data();
  // An interlaced image takes several passes over the same rows, each filling in more pixels, so
  // the rows must keep their contents between passes.
  for (int pass = 0; pass < passes; pass++)
    for (png_uint_32 y = 0; y < height; y++)
      png_read_row(png, rows + static_cast<size_t>(y) * width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_indexed_png(const std::string& path, indexed_png* image, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = path + ": cannot open";
    return false;
  }
  // This text stands when read_rows fails before on_error can replace it, as when a libpng struct
  // cannot be allocated.
  std::string message = "out of memory";
  *image = indexed_png{};
  const bool ok = read_rows(file, image, &message);
  std::fclose(file);
  // A failure part way through can leave a size and half-read pixels, so the caller gets an empty
  // image instead.
  if (!ok) {
    *image = indexed_png{};
    if (error) *error = path + ": " + message;
  }
  return ok;
}
