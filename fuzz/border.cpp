// The BORDER loader on arbitrary files.
#include <cstdint>

#include "fuzz_support.h"
#include "network/files.h"
#include "network/network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  parameter_lines[parameter_border] = fuzz_file("BORDER", data, size);
  fuzz_guarded([] { load_border(); });
  // Every segment read is readable.
  volatile uint32_t sum = 0;
  for (uint32_t i = 0; i < border_count; i++) sum = sum + border_segments[i].x1 + border_segments[i].y2;
  free_border_segments();
  return 0;
}
