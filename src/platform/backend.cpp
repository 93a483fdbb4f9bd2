// What the back ends share: the picture's place in the output, the cursor's shape.
#include "platform/backend.h"

#include <algorithm>

// Holds the arrow cursor's picture and works out where the framebuffer's picture lies in the
// output.
const char* const display_cursor_shape[] = {
    "X           ", "XX          ", "X*X         ", "X**X        ", "X***X       ", "X****X      ",
    "X*****X     ", "X******X    ", "X*******X   ", "X********X  ", "X*****XXXXX ", "X**X**X     ",
    "X*X X**X    ", "XX  X**X    ", "X    X**X   ", "     X**X   ", "      XX    ",
};
const int display_cursor_rows =
    static_cast<int>(sizeof display_cursor_shape / sizeof display_cursor_shape[0]);

display_geometry display_fit(int output_width, int output_height, int fb_width, int fb_height) {
  display_geometry fit;
  fit.output_width = output_width;
  fit.output_height = output_height;
  // Without a usable size the rectangle stays empty, and the divisions below are never reached
  // with zero.
  if (fb_width <= 0 || fb_height <= 0 || output_width <= 0 || output_height <= 0) return fit;
  // The second term is the height's limit, as the picture is 3/4 as high as wide. For 640x350 in
  // 1920x1080, min(3, 2) gives 1280x960 at (320, 60).
  const int scale = std::min(output_width / fb_width, 4 * output_height / (3 * fb_width));
  if (scale >= 1) {
    fit.width = fb_width * scale;
    fit.height = fit.width * 3 / 4;
  } else {
    fit.width = std::min(output_width, output_height * 4 / 3);
    fit.height = fit.width * 3 / 4;
  }
  fit.x = (output_width - fit.width) / 2;
  fit.y = (output_height - fit.height) / 2;
  return fit;
}
