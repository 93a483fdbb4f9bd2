// Names for the planner's files: one byte per character, Latin-1.
#include "import.h"
#include "latin1.h"

namespace importer {

std::string to_latin1(const std::string& s) {
  std::string out = utf8_to_latin1(s);
  // Control characters (line ends, 0x1A) would break the files.
  for (char& c : out)
    if (latin1_is_control(static_cast<unsigned char>(c))) c = ' ';
  return out;
}

std::string fit(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

}  // namespace importer
