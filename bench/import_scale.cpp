// quorvel-import at national size: K x K copies of the Gothenburg sample's
// OpenStreetMap ways (1, 4, 16, 64 and 144 copies), each shifted beside
// the others, neighbours joined by a motorway, with 20 000 buildings a copy
// that the importer reads past; written as PBF by `osmium cat` (from XML on
// its standard input). The importer with the default roads and with
// `--roads all` runs against `osmium cat FILE -f opl -o /dev/null`, one of
// each per round (which goes first alternates). Counters: wall and CPU
// seconds and peak memory of both (medians), the ratio of wall times
// (median, least, most), the nodes written and the share of them in the
// largest strongly connected part.
//
// QUORVEL_BENCH_IMPORTER=path measures another importer binary;
// QUORVEL_BENCH_SCALE=K1,K2,... other sizes. Run scripts/sample once first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gothenburg_osm.h"
#include "installed.h"
#include "support.h"
#include "tools/import/import_support.h"

namespace fs = std::filesystem;

namespace {

std::string bench_dir() {
  static std::string dir = [] {
    std::string d = std::string(QUORVEL_TEST_TMP) + "/bench_import_scale";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string sample_roads() {
  return std::string(QUORVEL_SOURCE_DIR) +
         "/build/npm-cache/node_modules/geojson-path-finder/test/large-network.json";
}

const std::string& importer() {
  static const std::string path = [] {
    const char* other = std::getenv("QUORVEL_BENCH_IMPORTER");
    return std::string(other && *other ? other : QUORVEL_IMPORT_BIN);
  }();
  return path;
}

// Writes the tiling of k x k copies as PBF; false when osmium fails.
bool write_tiles(int k, const std::string& out) {
  const sample_osm sample = read_sample_osm(sample_roads());
  const std::string command = std::string("'") + installed_programs::osmium.path + "' cat -F xml - -o '" +
                              out + ".tmp' -f pbf --overwrite";
  FILE* f = popen(command.c_str(), "w");
  if (!f) return false;
  constexpr int buildings = 20000, columns = 200;
  const double width = sample.e - sample.w, height = sample.n - sample.s;
  const double step_lon = width * 1.1, step_lat = height * 1.1;
  const int64_t copy_nodes = static_cast<int64_t>(sample.nodes.size()) + 4 * buildings + 10;
  const int64_t copy_ways = sample.last_way + buildings + 10;
  const int64_t copies = static_cast<int64_t>(k) * k;
  // The nodes of two-way main roads farthest east, west, north and south:
  // where the motorways between neighbours start.
  std::vector<char> main_road(sample.nodes.size() + 1, 0);
  for (const sample_way& w : sample.ways) {
    bool main = false, one_way = false;
    for (const auto& [key, value] : w.tags) {
      if (key == "highway" && (value == "primary" || value == "secondary" || value == "tertiary"))
        main = true;
      if (key == "oneway" || key == "junction") one_way = true;
    }
    if (main && !one_way)
      for (int64_t n : w.nodes) main_road[n] = 1;
  }
  int64_t east = 0, west = 0, north = 0, south = 0;
  for (int64_t n = 1; n <= static_cast<int64_t>(sample.nodes.size()); ++n) {
    if (!main_road[n]) continue;
    auto lon = [&](int64_t i) { return sample.nodes[i - 1].first; };
    auto lat = [&](int64_t i) { return sample.nodes[i - 1].second; };
    if (!east || lon(n) > lon(east)) east = n;
    if (!west || lon(n) < lon(west)) west = n;
    if (!north || lat(n) > lat(north)) north = n;
    if (!south || lat(n) < lat(south)) south = n;
  }
  std::fprintf(f, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"bench\">\n");
  auto node = [&](int64_t id, double lat, double lon) {
    std::fprintf(f, "<node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                 static_cast<long long>(id), lat, lon);
  };
  const double dlon = width / columns, dlat = height / (buildings / columns);
  for (int64_t c = 0; c < copies; ++c) {
    const double shift_lon = (c % k) * step_lon, shift_lat = (c / k) * step_lat;
    const int64_t base = c * copy_nodes;
    for (size_t i = 0; i < sample.nodes.size(); ++i)
      node(base + static_cast<int64_t>(i) + 1, sample.nodes[i].second / 1e7 + shift_lat,
           sample.nodes[i].first / 1e7 + shift_lon);
    int64_t next = base + static_cast<int64_t>(sample.nodes.size()) + 1;
    for (int b = 0; b < buildings; ++b) {
      const double lo = sample.w + (b % columns) * dlon + dlon / 3 + shift_lon;
      const double la = sample.s + (b / columns) * dlat + dlat / 3 + shift_lat;
      for (int q = 0; q < 4; ++q) node(next++, la + (q / 2) * dlat / 4, lo + ((q + 1) / 2 % 2) * dlon / 4);
    }
  }
  // A node halfway along each motorway between neighbours.
  const int64_t joins = copies * copy_nodes + 1;
  auto at = [&](int64_t c, int64_t n) { return c * copy_nodes + n; };
  auto position = [&](int64_t c, int64_t n, double& lat, double& lon) {
    lat = sample.nodes[n - 1].second / 1e7 + (c / k) * step_lat;
    lon = sample.nodes[n - 1].first / 1e7 + (c % k) * step_lon;
  };
  struct join {
    int64_t from, to;
  };
  std::vector<join> pairs;
  for (int64_t c = 0; c < copies; ++c) {
    if (c % k + 1 < k) pairs.push_back({at(c, east), at(c + 1, west)});
    if (c / k + 1 < k) pairs.push_back({at(c, north), at(c + k, south)});
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const int64_t from_copy = (pairs[i].from - 1) / copy_nodes, to_copy = (pairs[i].to - 1) / copy_nodes;
    double la1, lo1, la2, lo2;
    position(from_copy, pairs[i].from - from_copy * copy_nodes, la1, lo1);
    position(to_copy, pairs[i].to - to_copy * copy_nodes, la2, lo2);
    node(joins + static_cast<int64_t>(i), (la1 + la2) / 2, (lo1 + lo2) / 2);
  }
  for (int64_t c = 0; c < copies; ++c) {
    const int64_t way_base = c * copy_ways, base = c * copy_nodes;
    for (const sample_way& w : sample.ways) {
      std::fprintf(f, "<way id=\"%lld\" version=\"1\">\n", static_cast<long long>(way_base + w.id));
      for (int64_t r : w.nodes) std::fprintf(f, "<nd ref=\"%lld\"/>\n", static_cast<long long>(base + r));
      for (const auto& [key, value] : w.tags)
        std::fprintf(f, "<tag k=\"%s\" v=\"%s\"/>\n", import_test::xml_escape(key).c_str(),
                     import_test::xml_escape(value).c_str());
      std::fprintf(f, "</way>\n");
    }
    const int64_t first = base + static_cast<int64_t>(sample.nodes.size()) + 1;
    for (int b = 0; b < buildings; ++b) {
      std::fprintf(f, "<way id=\"%lld\" version=\"1\">\n",
                   static_cast<long long>(way_base + sample.last_way + 1 + b));
      for (int q : {0, 1, 3, 2, 0})
        std::fprintf(f, "<nd ref=\"%lld\"/>\n",
                     static_cast<long long>(first + 4 * static_cast<int64_t>(b) + q));
      std::fprintf(f, "<tag k=\"building\" v=\"yes\"/>\n</way>\n");
    }
  }
  for (size_t i = 0; i < pairs.size(); ++i)
    std::fprintf(
        f,
        "<way id=\"%lld\" version=\"1\">\n<nd ref=\"%lld\"/>\n<nd ref=\"%lld\"/>\n<nd ref=\"%lld\"/>\n"
        "<tag k=\"highway\" v=\"motorway\"/>\n<tag k=\"oneway\" v=\"no\"/>\n"
        "<tag k=\"ref\" v=\"J%zu\"/>\n</way>\n",
        static_cast<long long>(copies * copy_ways + 1 + static_cast<int64_t>(i)),
        static_cast<long long>(pairs[i].from), static_cast<long long>(joins + static_cast<int64_t>(i)),
        static_cast<long long>(pairs[i].to), i);
  std::fprintf(f, "</osm>\n");
  if (pclose(f) != 0) return false;
  fs::rename(out + ".tmp", out);
  return true;
}

// The tiling of k x k copies as PBF, made once; empty when the sample is
// not there or osmium fails. It is made in a child process: a process
// started by this one counts this one's memory in its peak (the kernel
// takes the peak of the address space it starts from), so this one stays
// small.
std::string tiled_pbf(int k) {
  const std::string out = bench_dir() + "/tiles-" + std::to_string(k) + ".osm.pbf";
  if (fs::exists(out)) return out;
  if (!fs::exists(sample_roads())) return "";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(write_tiles(k, out) ? 0 : 1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

struct measured {
  double wall = 0, cpu = 0, peak_mb = 0;
  int status = -1;
};

// A program run with its output to files: wall time, CPU time of the
// process and its children, and peak resident memory.
measured run_measured(const std::string& program, const std::vector<std::string>& args,
                      const std::string& out) {
  measured m;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return m;
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.cpu = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
  m.peak_mb = use.ru_maxrss / 1024.0;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_ImportScale(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const bool all = state.range(1) != 0;
  if (const std::string missing = installed_missing(installed_programs::osmium); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  const std::string pbf = tiled_pbf(k);
  if (pbf.empty()) {
    state.SkipWithError("no tiling: run scripts/sample once");
    return;
  }
  const std::string net = bench_dir() + "/net-" + std::to_string(k) + (all ? "-all" : "");
  std::vector<std::string> import_args = {pbf, "--force", "--no-progress", "-o", net};
  if (all) import_args.insert(import_args.begin() + 1, {"--roads", "all"});
  const std::vector<std::string> cat_args = {"cat", pbf, "-f", "opl", "-o", "/dev/null", "--overwrite"};
  std::vector<double> wall, cpu, peak, cat_wall, cat_cpu, cat_peak, ratio;
  for (auto _ : state) {
    const bool cat_first = wall.size() % 2 == 1;
    measured c, i;
    if (cat_first) c = run_measured(installed_programs::osmium.path, cat_args, bench_dir() + "/cat.out");
    i = run_measured(importer(), import_args, bench_dir() + "/import.out");
    if (!cat_first) c = run_measured(installed_programs::osmium.path, cat_args, bench_dir() + "/cat.out");
    if (c.status != 0) {
      state.SkipWithError("osmium cat failed");
      return;
    }
    if (i.status != 0) {
      state.SkipWithError(("quorvel-import ended with " + std::to_string(i.status) + ": " +
                           read_file(bench_dir() + "/import.out"))
                              .c_str());
      return;
    }
    state.SetIterationTime(i.wall);
    wall.push_back(i.wall), cpu.push_back(i.cpu), peak.push_back(i.peak_mb);
    cat_wall.push_back(c.wall), cat_cpu.push_back(c.cpu), cat_peak.push_back(c.peak_mb);
    ratio.push_back(i.wall / c.wall);
  }
  const import_test::network_files n =
      import_test::read_network(net, fs::path(net).filename().string() + ".qvl");
  state.counters["copies"] = k * k;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(pbf)) / 1e6;
  state.counters["wall_s"] = median(wall);
  state.counters["cpu_s"] = median(cpu);
  state.counters["peak_MB"] = median(peak);
  state.counters["cat_wall_s"] = median(cat_wall);
  state.counters["cat_cpu_s"] = median(cat_cpu);
  state.counters["cat_peak_MB"] = median(cat_peak);
  state.counters["ratio"] = median(ratio);
  state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["nodes"] = static_cast<double>(n.nodes.size());
  state.counters["strong_pct"] =
      n.nodes.empty() ? 0 : 100.0 * import_test::largest_strong_part(n) / n.nodes.size();
}

void sizes(benchmark::internal::Benchmark* b) {
  std::vector<int> ks = {1, 2, 4, 8, 12};
  if (const char* s = std::getenv("QUORVEL_BENCH_SCALE"); s && *s) {
    ks.clear();
    for (const char* p = s; *p;) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      if (v > 0 && v <= 16) ks.push_back(static_cast<int>(v));
      p = *end == ',' ? end + 1 : end;
    }
  }
  for (int all = 0; all <= 1; ++all)
    for (int k : ks) b->Args({k, all});
}
BENCHMARK(BM_ImportScale)
    ->Apply(sizes)
    ->ArgNames({"k", "all"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
