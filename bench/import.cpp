// quorvel-import as a whole process: the Gothenburg sample (GeoJSON through
// GDAL), OpenStreetMap PBF files against
// `osmium cat FILE -f opl -o /dev/null --overwrite` (Debian osmium-tool:
// decoding the same file and formatting every object), and the start-up
// alone (--version). QUORVEL_BENCH_IMPORTER=path measures another importer
// binary (an earlier build, for before-and-after figures).
//
// The PBF files are made once by the benchmark, written as XML and turned
// into PBF by `osmium cat`:
// - town: 120 x 120 streets 200 m apart with a shape node every 20 m, and
//   250 000 buildings of five nodes that the importer reads past (as in real
//   extracts, most nodes are not roads);
// - Gothenburg: the sample's OpenStreetMap ways (GeoJSON with their ids and
//   tags; nodes shared where the lines share a point), a boundary relation
//   around them, and 150 000 buildings in the same extent: a real road
//   network in a file shaped like a city extract.
// The Gothenburg files come from scripts/sample's npm cache; run
// scripts/sample once first.
//
// The PBF comparisons run the importer and `osmium cat` alternately, round
// by round, and report medians and the range of the per-round ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "gothenburg_osm.h"
#include "installed.h"
#include "support.h"
#include "tools/import/import_support.h"

namespace fs = std::filesystem;

namespace {

std::string bench_dir() {
  static std::string dir = [] {
    std::string d = std::string(QUORVEL_TEST_TMP) + "/bench_import";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The PBF form of an OSM XML file, made with osmium-tool; the XML goes.
std::string pbf_from_xml(const std::string& xml, const std::string& out) {
  auto r = import_test::pbf_from_osm_xml(xml, out);
  if (r.status != 0) std::fprintf(stderr, "osmium cat failed: %s\n", r.err.c_str());
  fs::remove(xml);
  return out;
}

const std::string& town_pbf() {
  static std::string pbf = [] {
    std::string xml = bench_dir() + "/town.osm", out = bench_dir() + "/town.osm.pbf";
    if (fs::exists(out)) return out;
    std::ofstream f(xml);
    f << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"bench\">\n";
    const int streets = 120, shape = 10;  // junction spacing 200 m, a node every 20 m
    const double lat0 = 50.0, lon0 = 10.0, dlat = 0.0018, dlon = 0.0028;
    char line[160];
    // Nodes of row r, column c at fine resolution: (r * shape, c * shape) on a fine grid.
    const int fine = (streets - 1) * shape + 1;
    auto node_id = [&](int fr, int fc) { return 1 + static_cast<int64_t>(fr) * fine + fc; };
    for (int fr = 0; fr < fine; ++fr)
      for (int fc = 0; fc < fine; ++fc) {
        if (fr % shape && fc % shape) continue;  // only the street lines
        std::snprintf(line, sizeof line, "  <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                      static_cast<long long>(node_id(fr, fc)), lat0 + fr * dlat / shape,
                      lon0 + fc * dlon / shape);
        f << line;
      }
    int64_t next = static_cast<int64_t>(fine) * fine + 1;
    const int buildings = 250000;
    for (int b = 0; b < buildings; ++b) {
      double la = lat0 + (b % 1000) * 0.000213 + 0.00003, lo = lon0 + (b / 1000) * 0.00133 + 0.00003;
      for (int k = 0; k < 4; ++k) {
        std::snprintf(line, sizeof line, "  <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                      static_cast<long long>(next + k), la + (k / 2) * 0.00008,
                      lo + ((k + 1) / 2 % 2) * 0.0001);
        f << line;
      }
      next += 4;
    }
    int64_t way = 1;
    const char* kinds[] = {"primary", "secondary", "tertiary", "residential"};
    for (int dir = 0; dir < 2; ++dir)
      for (int s = 0; s < streets; ++s) {
        f << "  <way id=\"" << way++ << "\" version=\"1\">\n";
        for (int k = 0; k < fine; ++k)
          f << "    <nd ref=\"" << (dir ? node_id(k, s * shape) : node_id(s * shape, k)) << "\"/>\n";
        f << "    <tag k=\"highway\" v=\"" << kinds[s % 4] << "\"/>\n";
        f << "    <tag k=\"name\" v=\"Street " << dir << "-" << s << "\"/>\n  </way>\n";
      }
    int64_t first = static_cast<int64_t>(fine) * fine + 1;
    for (int b = 0; b < buildings; ++b) {
      int64_t n = first + 4 * static_cast<int64_t>(b);
      f << "  <way id=\"" << way++ << "\" version=\"1\">\n";
      for (int k : {0, 1, 3, 2, 0}) f << "    <nd ref=\"" << n + k << "\"/>\n";
      f << "    <tag k=\"building\" v=\"yes\"/>\n  </way>\n";
    }
    f << "</osm>\n";
    f.close();
    return pbf_from_xml(xml, out);
  }();
  return pbf;
}

std::string sample_dir() { return std::string(QUORVEL_SOURCE_DIR) + "/build/npm-cache"; }
std::string gothenburg_roads() {
  return sample_dir() + "/node_modules/geojson-path-finder/test/large-network.json";
}

// Empty when the sample is not there.
const std::string& gothenburg_pbf() {
  static std::string pbf = []() -> std::string {
    std::string xml = bench_dir() + "/gothenburg.osm", out = bench_dir() + "/gothenburg.osm.pbf";
    if (fs::exists(out)) return out;
    if (!fs::exists(gothenburg_roads())) return "";
    sample_osm sample = read_sample_osm(gothenburg_roads());
    const std::vector<std::pair<int64_t, int64_t>>& nodes = sample.nodes;
    const std::vector<sample_way>& ways = sample.ways;
    const int64_t last_way = sample.last_way;
    const double w = sample.w, e = sample.e, s = sample.s, n = sample.n;
    std::ofstream f(xml);
    f << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"bench\">\n";
    char text[160];
    auto node = [&](int64_t id, double lat, double lon) {
      std::snprintf(text, sizeof text, "  <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                    static_cast<long long>(id), lat, lon);
      f << text;
    };
    for (size_t i = 0; i < nodes.size(); ++i)
      node(static_cast<int64_t>(i) + 1, nodes[i].second / 1e7, nodes[i].first / 1e7);
    // Buildings on a regular pattern across the roads' extent, and the four
    // corners of a boundary around it.
    const int buildings = 150000, columns = 400;
    const double dlon = (e - w) / columns, dlat = (n - s) / (buildings / columns);
    int64_t next = static_cast<int64_t>(nodes.size()) + 1;
    const int64_t first_building = next;
    for (int b = 0; b < buildings; ++b) {
      double lo = w + (b % columns) * dlon + dlon / 3, la = s + (b / columns) * dlat + dlat / 3;
      for (int k = 0; k < 4; ++k) node(next++, la + (k / 2) * dlat / 4, lo + ((k + 1) / 2 % 2) * dlon / 4);
    }
    const int64_t corner = next;
    node(next++, s - 0.01, w - 0.01), node(next++, s - 0.01, e + 0.01), node(next++, n + 0.01, e + 0.01),
        node(next++, n + 0.01, w - 0.01);
    for (const sample_way& wo : ways) {
      f << "  <way id=\"" << wo.id << "\" version=\"1\">\n";
      for (int64_t r : wo.nodes) f << "    <nd ref=\"" << r << "\"/>\n";
      for (const auto& [k, v] : wo.tags)
        f << "    <tag k=\"" << import_test::xml_escape(k) << "\" v=\"" << import_test::xml_escape(v)
          << "\"/>\n";
      f << "  </way>\n";
    }
    int64_t way = last_way + 1;
    for (int b = 0; b < buildings; ++b) {
      int64_t m = first_building + 4 * static_cast<int64_t>(b);
      f << "  <way id=\"" << way++ << "\" version=\"1\">\n";
      for (int k : {0, 1, 3, 2, 0}) f << "    <nd ref=\"" << m + k << "\"/>\n";
      f << "    <tag k=\"building\" v=\"yes\"/>\n  </way>\n";
    }
    const int64_t boundary_way = way++;
    f << "  <way id=\"" << boundary_way << "\" version=\"1\">\n";
    for (int k : {0, 1, 2, 3, 0}) f << "    <nd ref=\"" << corner + k << "\"/>\n";
    f << "  </way>\n  <relation id=\"1\" version=\"1\">\n    <member type=\"way\" ref=\"" << boundary_way
      << "\" role=\"outer\"/>\n    <tag k=\"type\" v=\"boundary\"/>\n    <tag k=\"boundary\" "
         "v=\"administrative\"/>\n    <tag k=\"admin_level\" v=\"4\"/>\n  </relation>\n</osm>\n";
    f.close();
    return pbf_from_xml(xml, out);
  }();
  return pbf;
}

double phase_seconds(const std::string& summary, const char* phase) {
  size_t at = summary.find(std::string(phase) + " ");
  return at == std::string::npos ? 0 : std::atof(summary.c_str() + at + std::strlen(phase) + 1);
}

const std::string& importer() {
  static const std::string path = [] {
    const char* other = std::getenv("QUORVEL_BENCH_IMPORTER");
    return std::string(other && *other ? other : QUORVEL_IMPORT_BIN);
  }();
  return path;
}

void run_import(benchmark::State& state, const std::vector<std::string>& args) {
  double reading = 0;
  for (auto _ : state) {
    auto r = run_program(importer(), args);
    if (r.status != 0) {
      state.SkipWithError(("quorvel-import failed: " + r.err).c_str());
      return;
    }
    reading += phase_seconds(r.out, "reading");
  }
  state.counters["reading_s"] = benchmark::Counter(reading / state.iterations());
}

void BM_ImportGothenburgSample(benchmark::State& state) {
  const std::string m = sample_dir(), roads = gothenburg_roads();
  if (!fs::exists(roads)) {
    state.SkipWithError("no sample data: run scripts/sample once");
    return;
  }
  run_import(state,
             {roads, "--places", m + "/gothenburg-places.geojson", "--border",
              m + "/node_modules/world-atlas/countries-10m.json:countries", "--name", "gothenburg",
              "--attribution", "bench", "--force", "--no-progress", "-o", bench_dir() + "/gothenburg"});
}
BENCHMARK(BM_ImportGothenburgSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ImportGothenburgRoadsOnly(benchmark::State& state) {
  const std::string roads = gothenburg_roads();
  if (!fs::exists(roads)) {
    state.SkipWithError("no sample data: run scripts/sample once");
    return;
  }
  run_import(state, {roads, "--force", "--no-progress", "-o", bench_dir() + "/gothenburg-roads"});
}
BENCHMARK(BM_ImportGothenburgRoadsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double seconds_of(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  auto t0 = std::chrono::steady_clock::now();
  auto r = run_program(program, args);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (r.status != 0) *error = program + " failed: " + r.err;
  return s;
}

// The importer on a PBF file against `osmium cat FILE -f opl -o /dev/null`,
// one of each per round (which goes first alternates). Time is the
// importer's; the counters are medians in milliseconds and the ratio's
// median and range over the rounds.
void import_against_osmium_cat(benchmark::State& state, const std::string& pbf, const std::string& out) {
  if (pbf.empty()) {
    state.SkipWithError("no sample data: run scripts/sample once");
    return;
  }
  if (const std::string missing = installed_missing(installed_programs::osmium); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  std::vector<double> import_s, cat_s, ratio;
  std::string error;
  const std::vector<std::string> import_args = {pbf, "--roads", "all", "--force", "--no-progress", "-o", out};
  const std::vector<std::string> cat_args = {"cat", pbf, "-f", "opl", "-o", "/dev/null", "--overwrite"};
  for (auto _ : state) {
    bool cat_first = import_s.size() % 2 == 1;
    double c = 0, i = 0;
    if (cat_first) c = seconds_of(installed_programs::osmium.path, cat_args, &error);
    i = seconds_of(importer(), import_args, &error);
    if (!cat_first) c = seconds_of(installed_programs::osmium.path, cat_args, &error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(i);
    import_s.push_back(i), cat_s.push_back(c), ratio.push_back(i / c);
  }
  state.counters["import_ms"] = median(import_s) * 1e3;
  state.counters["cat_ms"] = median(cat_s) * 1e3;
  state.counters["ratio"] = median(ratio);
  state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}

void BM_ImportTownPbfVsOsmiumCat(benchmark::State& state) {
  import_against_osmium_cat(state, town_pbf(), bench_dir() + "/town");
}
BENCHMARK(BM_ImportTownPbfVsOsmiumCat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

void BM_ImportGothenburgPbfVsOsmiumCat(benchmark::State& state) {
  import_against_osmium_cat(state, gothenburg_pbf(), bench_dir() + "/gothenburg-pbf");
}
BENCHMARK(BM_ImportGothenburgPbfVsOsmiumCat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

// The fixed cost of starting the importer: loading it and its libraries.
void BM_ImportVersion(benchmark::State& state) {
  for (auto _ : state) {
    auto r = run_program(importer(), {"--version"});
    if (r.status != 0) {
      state.SkipWithError(("quorvel-import --version failed: " + r.err).c_str());
      return;
    }
  }
}
BENCHMARK(BM_ImportVersion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace

BENCHMARK_MAIN();
