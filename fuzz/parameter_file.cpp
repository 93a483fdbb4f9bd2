// The parameter-file reader on arbitrary files.
#include <cstdint>

#include "fuzz_support.h"

// Passes the bytes through a real file and reads the resulting globals back even when the guarded
// parse fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  parameter_file_name = fuzz_file("params.qvl", data, size);
  fuzz_guarded([] { read_parameter_file(); });
  // Being volatile, the sum keeps these reads from being optimised away.
  volatile size_t total = 0;
  for (int i = 0; i < parameter_slots; i++) total = total + parameter_lines[i].size();
  total = total + static_cast<size_t>(time_percentage) + static_cast<size_t>(distance_factor) +
          static_cast<size_t>(coordinate_factor);
  return 0;
}
