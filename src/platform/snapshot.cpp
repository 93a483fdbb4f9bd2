// PNG snapshots of the framebuffer, written with libpng: an indexed image of
// the mode's palette, 1 bit per pixel in two-colour modes, 4 bits in the others.
// The encoding is fixed (no row filter, zlib level 1, no time or text chunk),
// so that the same picture always gives the same bytes, and a file that
// already holds the picture is left as it is: a snapshot taken again writes
// nothing unless a pixel changed.
#include "platform/snapshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

void on_png_error(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Writes the rows; false with libpng's message on failure. Kept free of C++
// objects with destructors, because libpng reports errors with longjmp.
bool write_png(FILE* file, const uint8_t* pixels, int width, int height, const png_color* palette,
               int colours, std::string* message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               colours == 2 ? 1 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  // Fast settings: rows without filters (an indexed picture of lines and
  // text gains little from them) and zlib's fastest level, which keeps a
  // dense map's file within a few per cent of the default level's size.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_set_packing(png);  // rows are given one byte per pixel
  for (int y = 0; y < height; y++) png_write_row(png, pixels + static_cast<size_t>(y) * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Whether `path` is a PNG of exactly this picture (size and colour of every
// pixel); false when it is not, or cannot be read.
bool holds_picture(const std::string& path, const snapshot_picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width != static_cast<png_uint_32>(picture.width) ||
      image.height != static_cast<png_uint_32>(picture.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  for (size_t i = 0; i < picture.pixels.size(); i++)
    if (std::memcmp(&rgb[3 * i], &picture.palette[3 * static_cast<size_t>(picture.pixels[i])], 3) != 0)
      return false;
  return true;
}

}  // namespace

bool platform_snapshot_png(const std::string& path, std::string* error) {
  snapshot_picture picture;
  if (!platform_snapshot_picture(&picture)) {
    set_error(error, path + ": no snapshot in the text mode");
    return false;
  }
  const int width = picture.width, height = picture.height, colours = picture.colours();
  std::vector<png_color> palette(static_cast<size_t>(colours));
  const uint8_t* rgb = picture.palette.data();
  for (int i = 0; i < colours; i++) palette[i] = png_color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  std::vector<uint8_t>& pixels = picture.pixels;
  if (holds_picture(path, picture)) return true;

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    set_error(error, path + ": cannot create (" + std::strerror(errno) + ")");
    return false;
  }
  std::string message = "out of memory";
  const bool written = write_png(file, pixels.data(), width, height, palette.data(), colours, &message);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    set_error(error, path + ": cannot write the PNG (" +
                         (written ? std::string(std::strerror(errno)) : message) + ")");
    std::remove(path.c_str());
    return false;
  }
  return true;
}
