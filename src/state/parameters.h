// The parameter file and the settings read from it.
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

// Converts a parameter token as the parameter file's numbers are converted:
// optional blanks, sign and digits, kept to 16 bits (two's complement).
int16_t convert_parameter_number(const std::string& token);
// Opens parameter_file_name and reads its tokens; fewer than eleven is fatal.
void read_parameter_file();
// Lines 6, 7 and 8 into time_percentage, distance_factor and coordinate_factor.
void convert_parameter_lines();
// time_percentage kept within 0..100; distance_percentage = 100 - time_percentage.
void limit_percentages();
