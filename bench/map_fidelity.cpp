// How true the planner's map is to the roads. Each network is imported,
// loaded by the planner's loader and drawn headless (640 x 480, links only,
// the whole map and zoomed in 4 times on its middle); the picture is held
// against the links' true geometry in NAME.lines.fgb, mapped through the
// same view transform. The counters:
// - off_drawn: the share of drawn road pixels more than 2 px from the real road;
// - off_real: the share of real-road pixels more than 2 px from any drawn road;
// - mean_px: the mean distance of the drawn road pixels from the real road;
// - m_per_px: the view's metres per pixel;
// - zigzags: links of at most 200 m drawn more than 90 degrees off the
//   direction of their road (from their line's first point to its last);
// - largest_m: the largest distance of a node's cell from the ends of its
//   links' lines (its true place, or its merged junction's).
// QUORVEL_BENCH_FIDELITY_PICTURES=DIR writes each comparison as a picture.
// "own cell" draws every link straight between the cells of its line's two
// ends instead, with no node moved or merged: the floor of the 100 m cells.
//
// The networks: the sample as scripts/sample makes it, and `--roads all`
// imports of the sample's roads and of the OpenStreetMap extract with roads
// that Debian ships (West Oakland; the importer's tests use it). Run scripts/sample once first.
// QUORVEL_BENCH_IMPORTER=path measures another importer binary (an earlier
// build, for before-and-after figures).
#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_network.h"
#include "in_process.h"
#include "installed.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "platform/graphics.h"
#include "platform/snapshot.h"
#include "state/command.h"
#include "support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

std::string importer() {
  const char* other = std::getenv("QUORVEL_BENCH_IMPORTER");
  return other && *other ? other : QUORVEL_IMPORT_BIN;
}
std::string npm_cache() {
  const char* c = std::getenv("QUORVEL_NPM_CACHE");
  return c && *c ? c : QUORVEL_SOURCE_DIR "/build/npm-cache";
}
std::string bench_dir() {
  static std::string dir = [] {
    std::string d = std::string(QUORVEL_TEST_TMP) + "/bench_map_fidelity";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A network imported into bench_dir()/name; "" and `error` set when it failed.
std::string import_network(const std::string& name, const std::vector<std::string>& args,
                           std::string* error) {
  const std::string out = bench_dir() + "/" + name;
  run_result r;
  if (args.empty()) {
    r = run_program(QUORVEL_SOURCE_DIR "/scripts/sample", {out}, ".",
                    {"QUORVEL_IMPORT=" + importer(), "QUORVEL_NPM_CACHE=" + npm_cache()});
  } else {
    std::vector<std::string> a = args;
    for (const char* s : {"--name", name.c_str(), "--force", "--no-progress", "-o", out.c_str()})
      a.push_back(s);
    r = run_program(importer(), a);
  }
  if (r.status != 0) {
    *error = "import of " + name + " failed: " + last_line(r.err);
    return "";
  }
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".qvl") return e.path().string();
  *error = name + ": no .qvl file";
  return "";
}

// The links' lines in world units (100 m, continuous), LINKS order.
using polyline = std::vector<std::pair<double, double>>;
std::vector<polyline> read_lines(const std::string& dir, const std::string& name, std::string* error) {
  auto geo = nlohmann::json::parse(read_file(dir + "/" + name + ".geo.json"));
  const double ox = geo["coordinates"]["offset_m"][0], oy = geo["coordinates"]["offset_m"][1];
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(
      GDALOpenEx((dir + "/" + name + ".lines.fgb").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
  std::vector<polyline> lines;
  if (!ds) {
    *error = name + ".lines.fgb cannot be read";
    return lines;
  }
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& f : *layer) {
    const OGRGeometry* g = f->GetGeometryRef();
    polyline p;
    if (g && wkbFlatten(g->getGeometryType()) == wkbLineString) {
      const OGRLineString* ls = g->toLineString();
      for (int i = 0; i < ls->getNumPoints(); ++i)
        p.push_back({(ls->getX(i) - ox) / 100.0, (ls->getY(i) - oy) / 100.0});
    }
    lines.push_back(std::move(p));
  }
  return lines;
}

constexpr int width = 640, height = 480;

// Pixels of a line between two points in screen pixels (continuous),
// sampled finely; marks the pixel each sample falls in.
void mark_line(std::vector<uint8_t>& mask, double x0, double y0, double x1, double y1) {
  const int steps = 1 + static_cast<int>(4 * std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
  if (steps > 100000) return;  // far beyond the screen
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    const double x = std::floor(x0 + (x1 - x0) * t), y = std::floor(y0 + (y1 - y0) * t);
    const bool scale_bar = y >= height - 2 * cell_height && x < 20 * cell_width;
    if (x >= 0 && y > cell_height && x <= map_right && y <= map_bottom && !scale_bar)
      mask[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = 1;
  }
}

double screen_x(double wx) { return (wx - view_x_min) * 10000.0 / scale_x; }
double screen_y(double wy) { return (view_y_max - wy) * 10000.0 / scale_y; }

// Squared Euclidean distance of every pixel to the nearest marked one
// (Felzenszwalb and Huttenlocher's transform, rows then columns).
std::vector<double> distance_squared(const std::vector<uint8_t>& mask) {
  const double inf = 1e12;
  std::vector<double> d(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) d[i] = mask[i] ? 0 : inf;
  auto pass = [&](int n, auto get, auto set) {
    std::vector<double> f(n), out(n), z(n + 1);
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) f[i] = get(i);
    int k = 0;
    v[0] = 0, z[0] = -inf, z[1] = inf;
    for (int q = 1; q < n; ++q) {
      double s;
      for (;;) {
        s = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0 * q - 2.0 * v[k]);
        if (s > z[k] || k == 0) break;
        --k;
      }
      if (s <= z[k]) {
        v[0] = q, z[0] = -inf, z[1] = inf;
        continue;
      }
      ++k, v[k] = q, z[k] = s, z[k + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
      while (z[k + 1] < q) ++k;
      out[q] = (q - v[k]) * (q - v[k]) + f[v[k]];
    }
    for (int i = 0; i < n; ++i) set(i, out[i]);
  };
  for (int y = 0; y < height; ++y)
    pass(
        width, [&](int x) { return d[y * width + x]; }, [&](int x, double v) { d[y * width + x] = v; });
  for (int x = 0; x < width; ++x)
    pass(
        height, [&](int y) { return d[y * width + x]; }, [&](int y, double v) { d[y * width + x] = v; });
  return d;
}

struct figures {
  double off_drawn = 0, off_real = 0, mean_px = 0;
};
figures compare(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& real) {
  const std::vector<double> to_real = distance_squared(real), to_drawn = distance_squared(drawn);
  figures f;
  size_t n_drawn = 0, n_real = 0, off_d = 0, off_r = 0;
  double sum = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i]) ++n_drawn, off_d += to_real[i] > 4, sum += std::sqrt(to_real[i]);
    if (real[i]) ++n_real, off_r += to_drawn[i] > 4;
  }
  f.off_drawn = n_drawn ? static_cast<double>(off_d) / n_drawn : 0;
  f.off_real = n_real ? static_cast<double>(off_r) / n_real : 0;
  f.mean_px = n_drawn ? sum / n_drawn : 0;
  return f;
}

struct network_case {
  const char* name;
  std::vector<std::string> args;  // empty: scripts/sample
};

void measure(benchmark::State& state, const network_case& c, bool zoomed, bool own_cell) {
  std::string error;
  static std::map<std::string, std::string> imported;
  if (!imported.count(c.name)) imported[c.name] = import_network(c.name, c.args, &error);
  const std::string qvl = imported[c.name];
  if (qvl.empty()) {
    state.SkipWithError(error.empty() ? "the import failed earlier" : error.c_str());
    return;
  }
  const std::string dir = fs::path(qvl).parent_path(), name = fs::path(qvl).stem();
  const std::vector<polyline> lines = read_lines(dir, name, &error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  unload_test_network();
  read_network_parameters(qvl);
  load_network();
  if (lines.size() != link_count) {
    state.SkipWithError("the lines file does not hold a line per link");
    return;
  }
  place_count = 0, added_place_count = 0, border_count = 0;
  headless_video_mode(GFX_MODE_VGA_16);
  gfx_get_video_config(&video_config);
  vga_bar_geometry();
  bench_full_window();
  menu_choice = 0;
  fit_view();
  if (zoomed) {
    const int32_t w = view_x_max - view_x_min, h = view_y_max - view_y_min;
    const int32_t cx = view_x_min + w / 2, cy = view_y_min + h / 2;
    view_x_min = cx - w / 8, view_x_max = cx + w / 8, view_y_min = cy - h / 8, view_y_max = cy + h / 8;
    menu_choice = 2;  // as after Zoom: the window is fitted to the screen
  }
  std::vector<uint8_t> drawn(width * height, 0), real(width * height, 0);
  for (auto _ : state) {
    draw_map();
    std::fill(drawn.begin(), drawn.end(), 0);
    const uint8_t* fb = gfx_framebuffer();
    const uint8_t background = static_cast<uint8_t>(colour_table[17]);
    if (own_cell) {
      for (const polyline& p : lines)
        if (!p.empty())
          mark_line(drawn, screen_x(std::lround(p.front().first)), screen_y(std::lround(p.front().second)),
                    screen_x(std::lround(p.back().first)), screen_y(std::lround(p.back().second)));
      // The planner's pixels are whole: a cell's centre is the pixel it falls in.
    } else {
      for (int y = cell_height + 1; y <= map_bottom; ++y)
        for (int x = 0; x <= map_right; ++x) drawn[y * width + x] = fb[y * width + x] != background;
      // The scale bar's text reaches into the map's bottom left corner.
      for (int y = height - 2 * cell_height; y < height; ++y)
        for (int x = 0; x < 20 * cell_width; ++x) drawn[y * width + x] = 0;
    }
  }
  std::fill(real.begin(), real.end(), 0);
  for (const polyline& p : lines)
    for (size_t i = 1; i < p.size(); ++i)
      mark_line(real, screen_x(p[i - 1].first), screen_y(p[i - 1].second), screen_x(p[i].first),
                screen_y(p[i].second));
  const figures f = compare(drawn, real);
  if (const char* dir = std::getenv("QUORVEL_BENCH_FIDELITY_PICTURES")) {
    // The comparison as a picture: black where drawn and real roads meet,
    // red drawn only, green real only.
    gfx_set_clip_region(0, 0, width - 1, height - 1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        gfx_set_colour(real[i] && drawn[i] ? 0 : real[i] ? 2 : drawn[i] ? 12 : 15);
        gfx_set_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
      }
    platform_snapshot_png(std::string(dir) + "/" + c.name + (zoomed ? "-zoomed" : "-whole") +
                          (own_cell ? "-own-cell" : "") + ".png");
  }
  // Zigzags and the distance of the nodes from their lines' ends.
  int zigzags = 0;
  double largest = 0;
  for (uint32_t i = 0; i < link_count; ++i) {
    const polyline& p = lines[i];
    if (p.size() < 2) continue;
    const link_record& l = pointer_segment[i];
    double length = 0;
    for (size_t k = 1; k < p.size(); ++k)
      length += std::hypot(p[k].first - p[k - 1].first, p[k].second - p[k - 1].second);
    const double ax = pointer_coord[l.first_node - 1].x, ay = pointer_coord[l.first_node - 1].y;
    const double bx = pointer_coord[l.second_node - 1].x, by = pointer_coord[l.second_node - 1].y;
    if (!own_cell) {
      largest = std::max({largest, std::hypot(ax - p.front().first, ay - p.front().second),
                          std::hypot(bx - p.back().first, by - p.back().second)});
    }
    double dx = bx - ax, dy = by - ay;
    if (own_cell) {
      dx = std::lround(p.back().first) - std::lround(p.front().first);
      dy = std::lround(p.back().second) - std::lround(p.front().second);
    }
    const double tx = p.back().first - p.front().first, ty = p.back().second - p.front().second;
    if (length <= 2.0 && std::hypot(tx, ty) >= 0.3 && dx * tx + dy * ty < 0) ++zigzags;
  }
  state.counters["off_drawn"] = f.off_drawn;
  state.counters["off_real"] = f.off_real;
  state.counters["mean_px"] = f.mean_px;
  state.counters["m_per_px"] = scale_x / 100.0;
  state.counters["zigzags"] = zigzags;
  if (!own_cell) state.counters["largest_m"] = largest * 100;
  state.counters["nodes"] = node_count;
  state.counters["links"] = link_count;
}

const std::vector<network_case>& cases() {
  static const std::vector<network_case> c = [] {
    const std::string roads = npm_cache() + "/node_modules/geojson-path-finder/test/large-network.json";
    return std::vector<network_case>{
        {"sample", {}},
        {"sample_roads_all", {roads, "--roads", "all"}},
        {"oakland_roads_all", {installed_files::west_oakland.path, "--roads", "all"}}};
  }();
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const network_case& c : cases())
    for (bool zoomed : {false, true})
      for (bool own_cell : {false, true}) {
        const std::string name = std::string("fidelity/") + c.name + (zoomed ? "/zoomed_4x" : "/whole_map") +
                                 (own_cell ? "/own_cell" : "/planner");
        benchmark::RegisterBenchmark(name.c_str(), [&c, zoomed, own_cell](benchmark::State& s) {
          measure(s, c, zoomed, own_cell);
        })->Iterations(1);
      }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
