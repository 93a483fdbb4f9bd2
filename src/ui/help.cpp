// The help pages: pages of plain text from "hlpidx.dat", shown below a bar
// of five buttons that works like the menu bar.
//
// The file holds the page count (16 bits), one 32-bit offset per page
// counted from the start of the text, then the text, lines ended by a line
// feed. A page is the 21 lines from its offset, or fewer at the file's end.
//
// A legend swatch: the five characters "[#NN]" in a line (NN two digits, an
// entry of colour_table from 01 to 40) are shown as a box in that entry's
// colour over their first four cells, outlined in the text's colour so that
// a colour as dark as the background still shows. So the legend shows the
// colours of the network loaded, whatever its SPEED/COLOR file says. On a
// two-colour screen, where every colour but 0 shows white, a box of colour
// 0 is hatched (one pixel in three along its diagonals), so that what the
// map draws black (closed roads, the dotted route) stands apart from the
// background; the box of Block's pick is black with a dashed line across, as
// Block draws the pick there.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "network/network.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/screen.h"
#include "ui/ui.h"

namespace {

// The buttons of the help bar.
enum help_button : int16_t {
  next_page = 0,
  previous_page = 1,
  first_page = 2,
  last_page = 3,
  quit_button = 4
};
constexpr int16_t button_count = quit_button + 1;
constexpr int16_t page_lines = 21;
constexpr int16_t help_text_colour = 7;  // the colour number itself, not an entry

void* help_rectangle;

int32_t little_endian_32(const unsigned char* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Reads the page count and the index. The text must hold every page's
// first byte; a page may start at the very end (it shows no lines).
void read_index(FILE* file) {
  std::rewind(file);
  unsigned char count[2];
  if (std::fread(count, 1, 2, file) != 2) fatal_errorf("Error in read file hlpidx.dat: no page count");
  page_count = static_cast<int16_t>(count[0] | count[1] << 8);
  if (page_count < 1) fatal_errorf("Error in file hlpidx.dat: page count %i", page_count);

  page_offsets = platform_alloc_array<int32_t>(static_cast<size_t>(page_count));
  if (page_offsets == nullptr) fatal_errorf("Not enough memory to allocate  page_offsets");
  // The offsets are read into the array and then turned in place from the
  // file's byte order into numbers.
  unsigned char* raw = reinterpret_cast<unsigned char*>(page_offsets);
  if (std::fread(raw, 4, static_cast<size_t>(page_count), file) != static_cast<size_t>(page_count))
    fatal_errorf("Error in read file hlpidx.dat: index of %i pages", page_count);
  for (int16_t p = 0; p < page_count; ++p) page_offsets[p] = little_endian_32(raw + 4 * p);

  long length = dos_file_length(file);
  long text_length = length - 2 - 4L * page_count;
  for (int16_t p = 0; p < page_count; ++p)
    if (page_offsets[p] < 0 || page_offsets[p] > text_length)
      fatal_errorf("Error in file hlpidx.dat: page %i starts outside the file", p + 1);
}

void show_bar() {
  gfx_set_text_colour(colour_of(colour_bar_text));
  gfx_set_text_position(1, 1);
  std::snprintf(message_buffer, sizeof message_buffer, "%s", page_labels);
  gfx_output_text(message_buffer);
  gfx_set_text_colour(colour_of(colour_bar_highlight));
  gfx_set_text_position(1, 50);
  std::snprintf(message_buffer, sizeof message_buffer, " Page %2i/%2i ", current_page + 1, page_count);
  gfx_output_text(message_buffer);
  gfx_set_text_position(1, 71);
  gfx_output_text(maker_notice);
}

void go_to_page(int16_t page, FILE* file) {
  current_page = page;
  show_help_page(page, file, page_offsets, page_count);
}

void press_button(int16_t button, FILE* file) {
  switch (button) {
    case next_page:
      if (current_page < page_count - 1) go_to_page(static_cast<int16_t>(current_page + 1), file);
      break;
    case previous_page:
      if (current_page > 0) go_to_page(static_cast<int16_t>(current_page - 1), file);
      break;
    case first_page:
      if (current_page != 0) go_to_page(0, file);
      break;
    case last_page:
      if (current_page < page_count - 1) go_to_page(static_cast<int16_t>(page_count - 1), file);
      break;
    default:
      break;
  }
}

// One cycle of the button bar; ends with menu_choice on the button that
// was under the pointer when a button came down.
void help_cycle(FILE* file) {
  show_bar();
  bar_enter(button_count);
  bool right_button = bar_choose(button_count, help_rectangle) != 0;

  // A right button only draws the bar again, unless it ended on " Quit  ".
  // Its release is awaited here: a button still held when the help closes
  // would open it again from the menu bar at once.
  if (right_button) {
    while (right_button_down() != 0) {
    }
  }
  if (left_button_down() != 0) {
    while (left_button_down() != 0) {
    }
    abort_flag = 0;
    press_button(menu_choice, file);
  }
}

// The entry of a swatch token at line[i], or 0 when there is none.
int swatch_entry(const char* line, int i, int length) {
  if (i + 5 > length || line[i] != '[' || line[i + 1] != '#' || line[i + 4] != ']') return 0;
  const char a = line[i + 2], b = line[i + 3];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  const int entry = (a - '0') * 10 + (b - '0');
  return entry >= 1 && entry < static_cast<int>(std::size(colour_table)) ? entry : 0;
}

// The swatch of `entry` whose token starts at text (row, column).
void draw_swatch(int16_t row, int16_t column, int entry) {
  const int16_t x1 = static_cast<int16_t>((column - 1) * cell_width + 1);
  const int16_t x2 = static_cast<int16_t>((column + 3) * cell_width - 2);
  const int16_t y1 = static_cast<int16_t>((row - 1) * cell_height + cell_height / 8 + 1);
  const int16_t y2 = static_cast<int16_t>(row * cell_height - cell_height / 8 - 2);
  // The token's own characters go first.
  gfx_set_colour(0);
  gfx_rectangle(
      true, static_cast<int16_t>((column - 1) * cell_width), static_cast<int16_t>((row - 1) * cell_height),
      static_cast<int16_t>((column + 4) * cell_width - 1), static_cast<int16_t>(row * cell_height - 1));
  const int16_t colour = colour_of(entry);
  gfx_set_colour(colour);
  gfx_rectangle(true, x1, y1, x2, y2);
  gfx_set_colour(help_text_colour);
  gfx_rectangle(false, x1, y1, x2, y2);
  if (video_config.colours == 2 && colour == 0)
    for (int16_t y = static_cast<int16_t>(y1 + 1); y < y2; ++y)
      for (int16_t x = static_cast<int16_t>(x1 + 1); x < x2; ++x)
        if ((x + y) % 3 == 0) gfx_set_pixel(x, y);
  if (video_config.colours == 2 && colour != 0 && entry == colour_block_pick) {
    // Black with a dashed line across, as Block draws its pick there.
    gfx_set_colour(0);
    gfx_rectangle(true, static_cast<int16_t>(x1 + 1), static_cast<int16_t>(y1 + 1),
                  static_cast<int16_t>(x2 - 1), static_cast<int16_t>(y2 - 1));
    gfx_set_colour(colour);
    gfx_set_line_style(0xF0F0);
    const int16_t middle = static_cast<int16_t>((y1 + y2) / 2);
    gfx_move_to(static_cast<int16_t>(x1 + 1), middle);
    gfx_line_to(static_cast<int16_t>(x2 - 1), middle);
    gfx_set_line_style(0xFFFF);
  }
}

}  // namespace

void show_help_page(int16_t page, FILE* file, const int32_t* offsets, int16_t count) {
  int16_t right = static_cast<int16_t>(video_config.x_pixels - 1),
          bottom = static_cast<int16_t>(video_config.y_pixels - 1);
  gfx_set_clip_region(0, cell_height, right, bottom);
  gfx_set_colour(colour_of(colour_background));
  gfx_rectangle(true, 0, cell_height, right, bottom);
  gfx_set_colour(colour_of(colour_bar_highlight));
  gfx_rectangle(false, 0, static_cast<int16_t>(cell_height + 1), right, bottom);

  if (std::fseek(file, 2 + 4L * count + offsets[page], SEEK_SET) != 0)
    fatal_errorf("Error in seek file hlpidx.dat");
  gfx_set_text_colour(help_text_colour);

  // A line is shown from column 2 as a blank and its characters; what does
  // not fit before the screen's last column is cut.
  int width = video_config.text_columns - 2;
  if (width < 0) width = 0;
  char line[256];
  line[0] = ' ';
  int length = 0;
  int16_t shown = 0;
  while (shown < page_lines) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    if (c != '\n') {
      if (length < width && length < static_cast<int>(sizeof line) - 2)
        line[1 + length] = c == 0 ? ' ' : static_cast<char>(c);
      ++length;
      continue;
    }
    int kept = length < width ? length : width;
    if (kept > static_cast<int>(sizeof line) - 2) kept = static_cast<int>(sizeof line) - 2;
    // A carriage return before the line feed is not shown.
    if (kept == length && kept > 0 && line[kept] == '\r') --kept;
    line[1 + kept] = '\0';
    const int16_t row = static_cast<int16_t>(4 + shown);
    gfx_set_text_position(row, 2);
    gfx_output_text(line);
    for (int i = 1; i <= kept; ++i)
      if (int entry = swatch_entry(line, i, kept + 1)) draw_swatch(row, static_cast<int16_t>(2 + i), entry);
    ++shown;
    length = 0;
  }
}

void help_pages() {
  // Beside the parameter file first, as the network's files.
  FILE* file = open_named_file("hlpidx.dat", "rb");
  if (file == nullptr)
    fatal_errorf("Unable to open file hlpidx.dat: %s\n", named_file_places("hlpidx.dat").c_str());
  read_index(file);

  current_page = 0;
  show_help_page(0, file, page_offsets, page_count);

  help_rectangle = make_highlight_image();
  menu_choice = 0;
  while (menu_choice != quit_button) help_cycle(file);

  platform_free(help_rectangle);
  help_rectangle = nullptr;
  platform_free(page_offsets);
  page_offsets = nullptr;
  std::fclose(file);
  gfx_set_colour(colour_of(colour_bar_highlight));
}
