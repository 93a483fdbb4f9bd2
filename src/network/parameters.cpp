// The parameter file: eleven whitespace-separated tokens naming the
// network's files and holding the three numeric settings; and the one
// sequence that loads the network it names.
#include "state/parameters.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "network/files.h"
#include "network/network.h"
#include "platform/dos.h"
#include "state/messages.h"

// Reads the parameter file's tokens into parameter_lines, the shared state that the later steps
// take their names and numbers from, then loads the network. Reading therefore comes first, then
// joining names to a directory, converting the numbers and limiting the percentages, and last the
// loading. Opening a file, choosing its path and wording a failure message share one list of
// candidate places, so they agree on what was tried.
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
  // Stops at the first character that is not a digit: "12.5" gives 12, and a token without digits
  // gives 0.
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; i++) {
    value = (value * 10 + static_cast<uint32_t>(token[i] - '0')) & 0xFFFFu;
  }
  // Two's complement negation: "-1" becomes 65535, which the casts below turn into -1. The mask
  // brings 65536 back to 0 when the value is 0.
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

namespace {

// The directory of the parameter file, with its separator; "" for the
// current directory.
std::string parameter_directory() {
  std::string drive, directory, base, extension;
  dos_split_path(parameter_file_name, &drive, &directory, &base, &extension);
  return drive + directory == "./" ? "" : drive + directory;
}

// The places to try, in order. The list always has at least one entry, which named_file_path
// relies on when it takes the last.
std::vector<std::string> named_file_candidates(const std::string& name) {
  const std::string beside = parameter_directory();
  if (beside.empty() || name.empty() || name[0] == '/') return {name};
  return {beside + name, name};
}

}  // namespace

FILE* open_named_file(const std::string& name, const char* mode) {
  for (const std::string& path : named_file_candidates(name))
    if (FILE* file = dos_open(path, mode)) return file;
  return nullptr;
}

std::string named_file_path(const std::string& name) {
  const std::vector<std::string> candidates = named_file_candidates(name);
  for (const std::string& path : candidates) {
    // Opening is the test for existence, so the file is closed again at once.
    if (FILE* file = dos_open(path, "rb")) {
      std::fclose(file);
      return path;
    }
  }
  return candidates.back();
}

std::string named_file_places(const std::string& name) {
  std::string places;
  for (const std::string& path : named_file_candidates(name)) places += (places.empty() ? "" : " or ") + path;
  return places;
}

void read_parameter_file() {
  FILE* file = dos_open(parameter_file_name, "r");
  if (file == nullptr)
    fatal_errorf("Parameter file %s is not in this directory", parameter_file_name.c_str());

  // Tokens of any length; those after the eleventh are not needed and ignored.
  parameter_count = 0;
  // A second load must not keep tokens of the one before.
  for (std::string& line : parameter_lines) line.clear();
  std::string token;
  // An int, so that EOF stays distinct from every byte value.
  int c;
  bool reading = true;
  while (reading) {
    c = std::fgetc(file);
    // The end of the file also ends a token, so a last one without a newline after it is still
    // stored.
    const bool end = c == EOF;
    if (end || std::isspace(static_cast<unsigned char>(c))) {
      if (!token.empty()) {
        if (parameter_count < parameter_slots) parameter_lines[parameter_count++] = token;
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
  time_percentage = convert_parameter_number(parameter_lines[parameter_time_percentage]);
  distance_factor = convert_parameter_number(parameter_lines[parameter_distance_factor]);
  coordinate_factor = convert_parameter_number(parameter_lines[parameter_coordinate_factor]);
}

void limit_percentages() {
  if (time_percentage > 100) time_percentage = 100;
  if (time_percentage < 0) time_percentage = 0;
  // Computed after the limits, so the two always add up to 100: a setting of 130 gives 100 and 0,
  // one of -5 gives 0 and 100.
  distance_percentage = 100 - time_percentage;
}

void resolve_parameter_names(const std::string& directory) {
  if (directory.empty()) return;
  for (parameter_slot slot : parameter_file_slots) {
    std::string& name = parameter_lines[slot];
    // A leading "*" must stay the first character, because load_border and load_place_list test
    // for it there.
    if (name.empty() || name[0] == '*' || std::filesystem::path(name).is_absolute()) continue;
    name = (std::filesystem::path(directory) / name).string();
  }
}

void read_network_parameters(const std::string& path, bool names_in_place) {
  parameter_file_name = path;
  read_parameter_file();
  if (!names_in_place) resolve_parameter_names(std::filesystem::path(path).parent_path().string());
  convert_parameter_lines();
  limit_percentages();
}

void load_parameter_network() {
  load_network();
  places_file = open_named_file(parameter_lines[parameter_places], "r");
  if (places_file == nullptr)
    fatal_errorf("Failed to open file PLACES: %s",
                 named_file_places(parameter_lines[parameter_places]).c_str());
  load_border();
  load_place_list();
  // Added places follow the place list's entries, which have just been read anew.
  added_place_count = 0;
}

void load_network_from(const std::string& path) {
  read_network_parameters(path);
  load_parameter_network();
}
