// The default palette of the networks Quorvel writes (the importer's and the
// build's tiny network): the colour number of every entry of a SPEED/COLOR
// file, for 16-colour screens (COLOURS) and for two-colour ones (COLOURBW),
// and the reading of a user's own COLOURS file.
#pragma once
#include <array>
#include <stdexcept>
#include <string>

#include "network/network.h"

namespace palette {

constexpr int entry_count = 40;  // lines of a SPEED/COLOR file
// Entries 1 to 16 are the road kinds, numbered as the importer numbers them:
// motorway, motorway_link, trunk, trunk_link, primary, primary_link,
// secondary, secondary_link, tertiary, tertiary_link, unclassified,
// residential, living_street, service, track, ferry.
constexpr int kind_count = 16;

// The entries after the road kinds are those of the planner's colour_table
// (colour_entry in network/network.h: colour_route, colour_blocked, ...).

struct entry {
  const char* what;  // the description written into the file: a letter first, at most 20 characters
  int colour;        // colour number on a 16-colour screen
  int mono;          // colour number on a two-colour screen (0 black, 1 white)
};
// Entry n (1 to 40) of the default palette.
const entry& default_entry(int n);

// Colour numbers of entries 1 to 40 (index 0 is not used).
using colours = std::array<int, entry_count + 1>;
colours default_colours(bool two_colours);

// The text of a SPEED/COLOR file: 40 lines of "%5u%5u" and a description of
// exactly 20 characters; speed[1..16] are the road kinds' speeds (km/h), the
// other entries carry speed 0.
std::string colour_file_text(const colours& c, const std::array<int, kind_count + 1>& speed);

// A user's COLOURS file: 40 lines, each with a speed and a colour number
// (0 to 15), each of up to five digits after optional blanks, and then any
// description, as the importer writes them; blank lines may follow. Only
// the colours are taken. A file that does not fit throws bad_file
// with a message that names the file and the line.
struct bad_file : std::runtime_error {
  using std::runtime_error::runtime_error;
};
colours read_colours_file(const std::string& path);

}  // namespace palette
