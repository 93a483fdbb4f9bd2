// quorvel-help on arbitrary text (Latin-1, UTF-8 valid or not, characters
// beyond Latin-1, control characters, page breaks anywhere, long lines and
// pages); what it writes must read back in the planner's help pages.
//
// Input: the first byte is the number of button presses, the next ones the
// presses, the rest the help source.
#include <unistd.h>

#include <cstdint>

#include "fuzz_support.h"

int quorvel_help_main(int argc, char** argv);  // tools/help/main.cpp, renamed in this build

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_help_screen();
  if (size < 1) return 0;
  const size_t presses = fuzz_help_presses(data, size);
  fuzz_file("help.txt", data + 1 + presses, size - 1 - presses);
  std::remove("hlpidx.dat");
  char program[] = "quorvel-help", source[] = "help.txt", output[] = "hlpidx.dat";
  char* argv[] = {program, source, output, nullptr};
  int status = -1;
  fuzz_guarded([&] { status = quorvel_help_main(3, argv); });
  if (status != 0 && status != 1) std::abort();
  // A help file the compiler wrote is one the planner shows without complaint.
  if (status == 0 && !fuzz_show_help(data + 1, presses)) std::abort();
  return 0;
}
