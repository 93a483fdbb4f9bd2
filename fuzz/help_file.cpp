// The planner's help file reader and page display on arbitrary bytes as
// hlpidx.dat: any page count (negative, zero, larger than the index), any
// offsets (outside the file, at its very end, out of order), any text (NULs,
// carriage returns, lines far wider than the screen, no line feeds); the
// pages are turned with the help bar's buttons.
//
// Input: the first byte is the number of button presses, the next ones the
// presses, the rest the help file.
#include <unistd.h>

#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_help_screen();
  if (size < 1) return 0;
  const size_t presses = fuzz_help_presses(data, size);
  fuzz_file("hlpidx.dat", data + 1 + presses, size - 1 - presses);
  fuzz_show_help(data + 1, presses);
  return 0;
}
