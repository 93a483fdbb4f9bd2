// Writes the benchmarks' maximal road-like network (32761 nodes, 65535
// links; see bench_network.h) into a directory, with the help file, so that
// whole programs can be timed on it (bench/web_compare).
//
//   bench_write_network DIR
#include <cstdio>
#include <filesystem>

#include "network_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_write_network DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  network_description net = road_like_network(1, 181, 181, 375);
  std::printf("%s\n", write_network(argv[1], net).c_str());
  return 0;
}
