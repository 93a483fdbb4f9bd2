// The default palette. Colours are numbers of the 16-colour palette: 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark
// grey, 9 light blue, 10 light green, 11 light cyan, 12 light red, 13 light
// magenta, 14 yellow, 15 white.
//
// The choice, on the black background: the route (light magenta) and closed
// roads (light red) have hues that no road has, at least 40 CIELAB units
// from every road colour and from the background; the more important a road,
// the brighter its colour (white, light cyan, light green, light grey, cyan
// for motorway to tertiary; the minor kinds darker); the border is dark grey,
// dimmer than any road, so that a coast never looks like a motorway; place
// names are yellow. The link that Block is about to toggle is brown, apart
// from the roads, closed roads, the route and the names alike. The test of
// the palette holds these figures.
//
// On two-colour screens the roads are white on black. The planner draws every
// road as a solid line and only a route preview in colour 0 as a dotted one
// (one pixel in three), so the route colour is 0: the preview shows as a
// broken line over the white roads. A solid route in white would vanish into
// them, and on a white background it would only erase them. Block draws its
// pick there as a dashed line in the pick colour on black, so that it shows
// over a white road and over a closed (black) one.
#include "write/palette.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "network/files.h"
#include "text.h"

namespace palette {

namespace {

const entry entries[entry_count + 1] = {
    {"", 0, 0},                       // (entries count from 1)
    {"motorway", 15, 1},              // 1: white, the brightest road
    {"motorway_link", 15, 1},         // 2: links as their roads
    {"trunk", 11, 1},                 // 3: light cyan
    {"trunk_link", 11, 1},            // 4
    {"primary", 10, 1},               // 5: light green
    {"primary_link", 10, 1},          // 6
    {"secondary", 7, 1},              // 7: light grey
    {"secondary_link", 7, 1},         // 8
    {"tertiary", 3, 1},               // 9: cyan, the dimmest of the main roads
    {"tertiary_link", 3, 1},          // 10
    {"unclassified", 2, 1},           // 11: green: the minor kinds darker still
    {"residential", 2, 1},            // 12
    {"living_street", 9, 1},          // 13: light blue: streets and tracks
    {"service", 9, 1},                // 14
    {"track", 9, 1},                  // 15
    {"ferry", 9, 1},                  // 16: light blue too, over water
    {"background", 0, 0},             // 17: black, of the map and the bar
    {"route", 13, 0},                 // 18: light magenta; in two colours 0: dotted over the roads
    {"trip totals", 15, 1},           // 19: white, after the leg's figures in the route colour
    {"rubber band", 15, 1},           // 20: white, Zoom's rectangle
    {"place names", 14, 1},           // 21: yellow
    {"blocked links", 12, 0},         // 22: light red; in two colours 0: closed roads leave the map
    {"menu labels", 7, 1},            // 23: light grey, also the node number line
    {"highlight and notice", 15, 1},  // 24: white: bar highlight, node name, Coord, help frame
    {"band to 400 km/4 h", 10, 1},    // 25: isochrone bands, near to far: light green,
    {"band to 1000 km/10 h", 2, 0},   // 26: green,
    {"band to 1600 km/16 h", 14, 1},  // 27: yellow,
    {"band to 2200 km/22 h", 6, 0},   // 28: brown,
    {"band to 2800 km/28 h", 12, 1},  // 29: light red,
    {"band to 4000 km/40 h", 4, 0},   // 30: red,
    {"band beyond 4000 km", 5, 1},    // 31: magenta; in two colours every other band is unpainted
    {"scale bar and labels", 14, 1},  // 32: yellow: scale bar, added places, node label
    {"border", 8, 1},                 // 33: dark grey, dimmer than any road
    {"pointer", 15, 1},               // 34: white, the keyboard's arrow
    {"block pick", 6, 1},             // 35: brown; in two colours dashed white on black
    {"not used", 0, 0},               // 36
    {"not used", 0, 0},               // 37
    {"not used", 0, 0},               // 38
    {"not used", 0, 0},               // 39
    {"not used", 0, 0},               // 40
};

// A number of up to five digits after optional blanks, from `at` on; -1
// when there is none or it has more digits.
long number(const std::string& line, size_t& at) {
  at = line.find_first_not_of(" \t", at);
  if (at == std::string::npos) return at = line.size(), -1;
  size_t end = at;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  if (end == at || end - at > 5) return -1;
  long value = std::stol(line.substr(at, end - at));
  at = end;
  return value;
}

[[noreturn]] void bad(const std::string& path, int line, const std::string& what) {
  throw bad_file(path + ": line " + std::to_string(line) + ": " + what);
}

}  // namespace

const entry& default_entry(int n) { return entries[n >= 1 && n <= entry_count ? n : 0]; }

colours default_colours(bool two_colours) {
  colours c{};
  for (int n = 1; n <= entry_count; ++n) c[n] = two_colours ? entries[n].mono : entries[n].colour;
  return c;
}

std::string colour_file_text(const colours& c, const std::array<int, kind_count + 1>& speed) {
  std::string text;
  for (int n = 1; n <= entry_count; ++n) {
    // The description starts right after the colour's digits (a letter
    // first), so that the planner's reading stays in step.
    text += speed_colour_line(static_cast<unsigned>(n <= kind_count ? speed[n] : 0),
                              static_cast<unsigned>(c[n]), entries[n].what);
  }
  return text;
}

colours read_colours_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw bad_file(path + ": cannot be read: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw bad_file(path + ": is not a regular file");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) throw bad_file(path + ": cannot be read: " + std::strerror(errno));
  colours c{};
  int entries_read = 0, line_number = 0;
  std::string line;
  for (int got; (got = tool_read_line(in.get(), line)) != 0;) {
    ++line_number;
    if (got < 0) bad(path, line_number, "line longer than " + std::to_string(tool_line_bytes) + " bytes");
    if (entries_read == entry_count) {
      if (line.find_first_not_of(" \t") != std::string::npos) bad(path, line_number, "more than 40 entries");
      continue;
    }
    // As the planner reads an entry: up to five digits for the speed, then
    // up to five for the colour, each after optional blanks.
    if (line.find_first_not_of(" \t") == std::string::npos)
      bad(path, line_number, "empty line; 40 entries are needed");
    size_t at = 0;
    if (number(line, at) < 0) bad(path, line_number, "no speed (up to 5 digits) at the start of the line");
    long colour = number(line, at);
    if (colour < 0) bad(path, line_number, "no colour number (up to 5 digits) after the speed");
    if (colour > 15) bad(path, line_number, "colour " + std::to_string(colour) + " is not 0 to 15");
    c[++entries_read] = static_cast<int>(colour);
  }
  if (std::ferror(in.get())) throw bad_file(path + ": read failed: " + std::strerror(errno));
  if (entries_read < entry_count)
    throw bad_file(path + ": " + std::to_string(entries_read) + " entries, 40 are needed (one a line)");
  return c;
}

}  // namespace palette
