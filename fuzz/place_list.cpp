// The place-list loader on arbitrary files.
#include <cstdint>

#include "fuzz_support.h"
#include "network/files.h"
#include "network/network.h"
#include "platform/memory.h"

// Loads the bytes as a place list through a real file, then reads back part of every counted
// entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  parameter_lines[parameter_place_list] = fuzz_file("PLACELST", data, size);
  pointer_plaats = static_cast<place_entry*>(platform_alloc(sizeof(place_entry)));
  fuzz_guarded([] { load_place_list(); });
  volatile uint32_t sum = 0;
  // Entries count from 1: a place_count of 2 reads entries 1 and 2, not 0.
  for (int32_t i = 1; i <= place_count; i++)
    sum = sum + pointer_plaats[i].x + static_cast<uint8_t>(pointer_plaats[i].name[25]);
  platform_free(pointer_plaats);
  pointer_plaats = nullptr;
  return 0;
}
