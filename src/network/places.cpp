// The optional BORDER file and the place list.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "network/files.h"
#include "network/network.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "state/messages.h"
#include "state/parameters.h"

// BORDER: 8-byte records x1, y1, x2, y2, stored plain. A block that cannot
// be allocated means a map without border, not an error; a file of more
// than max_border_segments records is refused before anything is read.
void load_border() {
  border_count = 0;
  const std::string& name = parameter_lines[parameter_border];
  if (!name.empty() && name[0] == '*') return;
  FILE* file = open_named_file(name, "rb");
  if (!file) fatal_errorf("Failed to open file BORDER: %s", named_file_places(name).c_str());
  long length = dos_file_length(file);
  uint64_t records = length < 0 ? 0 : static_cast<uint64_t>(length) / sizeof(border_segment);
  if (records > max_border_segments)
    fatal_errorf("Error in file BORDER: %llu segments, at most %u", static_cast<unsigned long long>(records),
                 max_border_segments);
  border_segments = nullptr;
  if (records > 0) border_segments = platform_alloc_array<border_segment>(static_cast<size_t>(records));
  if (border_segments) {
    border_count = static_cast<uint32_t>(records);
    if (std::fread(border_segments, sizeof(border_segment), border_count, file) != border_count)
      fatal_errorf("Error in read file BORDER");
  }
  std::fclose(file);
}

// The place list: entries "%26c %5u %5u " (a 26-character name, x, y),
// appended to pointer_plaats after entry 0. A number that does not convert
// keeps the value of the entry before; a number above 65535 is refused
// (entries are counted from 1 in the message), and so is an entry after the
// first max_place_list_entries. An unreadable place list is ignored.
void load_place_list() {
  place_count = 0;
  const std::string& name = parameter_lines[parameter_place_list];
  if (!name.empty() && name[0] == '*') return;
  FILE* file = open_named_file(name, "r");
  if (!file) return;
  char text[26];
  std::memset(text, ' ', sizeof text);
  unsigned x = 0, y = 0;
  for (;;) {
    int converted = place_list_read_entry(file, text, &x, &y);
    if (converted < 1) break;
    if (place_count == max_place_list_entries)
      fatal_errorf("Error in file place list: more than %ld places",
                   static_cast<long>(max_place_list_entries));
    if (x > 65535 || y > 65535)
      fatal_errorf("Error in file place list entry %ld: coordinate %u above 65535",
                   static_cast<long>(place_count) + 1, x > 65535 ? x : y);
    place_count++;
    place_entry* grown = platform_realloc_array(pointer_plaats, static_cast<size_t>(place_count) + 1);
    if (!grown) fatal_errorf("Not enough memory to reallocate  pointer_plaats");
    pointer_plaats = grown;
    place_entry& entry = pointer_plaats[place_count];
    std::memcpy(entry.name, text, sizeof entry.name);
    entry.x = static_cast<uint16_t>(x);
    entry.y = static_cast<uint16_t>(y);
  }
  std::fclose(file);
}
