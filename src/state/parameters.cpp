// The parameter file: eleven whitespace-separated tokens naming the
// network's files and holding the three numeric settings.
#include "state/parameters.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "state/messages.h"

int16_t convert_parameter_number(const std::string& token) {
  size_t i = 0;
  while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) i++;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
    negative = token[i] == '-';
    i++;
  }
  // Only the low 16 bits are kept, so the sum is taken modulo 65536 as it grows.
  uint32_t value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; i++) {
    value = (value * 10 + static_cast<uint32_t>(token[i] - '0')) & 0xFFFFu;
  }
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void read_parameter_file() {
  FILE* file = dos_open(parameter_file_name, "r");
  if (file == nullptr)
    fatal_errorf("Parameter file %s is not in this directory", parameter_file_name.c_str());

  // Tokens of any length; those after the eleventh are not needed and ignored.
  parameter_count = 0;
  for (std::string& line : parameter_lines) line.clear();
  std::string token;
  int c;
  bool reading = true;
  while (reading) {
    c = std::fgetc(file);
    const bool end = c == EOF;
    if (end || std::isspace(static_cast<unsigned char>(c))) {
      if (!token.empty()) {
        if (parameter_count < 11) parameter_lines[parameter_count++] = token;
        token.clear();
      }
      reading = !end;
    } else {
      token.push_back(static_cast<char>(c));
    }
  }
  std::fclose(file);

  if (parameter_count <= 10) fatal_errorf("Parameter file has not enough parameters");
}

void convert_parameter_lines() {
  time_percentage = convert_parameter_number(parameter_lines[5]);
  distance_factor = convert_parameter_number(parameter_lines[6]);
  coordinate_factor = convert_parameter_number(parameter_lines[7]);
}

void limit_percentages() {
  if (time_percentage > 100) time_percentage = 100;
  if (time_percentage < 0) time_percentage = 0;
  distance_percentage = 100 - time_percentage;
}
