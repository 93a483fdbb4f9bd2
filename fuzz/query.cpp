// quorvel-query's command line and its node names on arbitrary words: any
// options and values (--format, --block A-B, --by, unknown ones, values after
// '='), any command, and FROM/TO/VIA/ORIGIN given as numbers (0, beyond the
// network, many digits) or names (UTF-8 or not, partial, ambiguous, matched
// against the place list and PLACES records of arbitrary bytes), on valid
// networks. Every run must end with status 0, 1 or 2.
//
// Input: a network description (see fuzz_write_network), then the words,
// separated by NUL bytes. A word "@" stands for the parameter file; without
// one the parameter file is the first word.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "network/network.h"

int quorvel_query_main(int argc, char** argv);  // tools/query/main.cpp, renamed in this build

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz_reader in{data, size};
  fuzz_write_network(in, 40, 80, true);
  parameter_file_contents qvl;
  qvl.links = parameter_lines[parameter_links];
  qvl.nodes = parameter_lines[parameter_nodes];
  qvl.speed_colour = parameter_lines[parameter_speed_colour];
  qvl.places = parameter_lines[parameter_places];
  qvl.road_types = parameter_lines[parameter_road_types];
  qvl.time_percentage = 50;
  qvl.place_list = parameter_lines[parameter_place_list];
  qvl.border = parameter_lines[parameter_border];
  qvl.sidecar = "*";
  const std::string parameter_file = fuzz_file("Q.QVL", parameter_file_text(qvl));

  std::vector<std::string> words;
  std::string word;
  bool any = false;
  for (size_t i = in.at; i < size && words.size() < 16; i++) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
    any = true;
  }
  if (any && words.size() < 16) words.push_back(word);
  bool named = false;
  for (std::string& w : words)
    if (w == "@") w = parameter_file, named = true;
  if (!named) words.insert(words.begin(), parameter_file);

  std::vector<char*> argv;
  static char program[] = "quorvel-query";
  argv.push_back(program);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int status = -1;
  fuzz_guarded([&] { status = quorvel_query_main(static_cast<int>(argv.size() - 1), argv.data()); });
  if (status < 0 || status > 2) std::abort();

  fuzz_unload_network();
  return 0;
}
