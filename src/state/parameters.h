// The parameter file's tokens and the settings read from it (the reader is
// the network's: network/network.h).
#pragma once
#include <cstdint>
#include <string>

// The parameter file: the name chosen by the title screen, its tokens
// (no length limit; tokens after the eleventh are ignored) and their count.
// The slots are named by parameter_slot (network/files.h).
extern std::string parameter_file_name;
extern std::string parameter_lines[11];
extern int parameter_count;

// Settings of parameter lines 6, 7 and 8.
extern int32_t time_percentage;
extern int32_t distance_percentage;
extern int32_t distance_factor;
extern int32_t coordinate_factor;
