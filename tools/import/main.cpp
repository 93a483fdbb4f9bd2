// quorvel-import: builds a network directory for the planner from
// OpenStreetMap files or any line source GDAL reads.
#include <chrono>
#include <cstdio>

#include "import.h"

namespace importer {
namespace {

struct timings {
  double reading = 0, projecting = 0, building = 0, writing = 0, total = 0;
};

void print_summary(const options& opt, const network& net, const data& d, const projection& proj,
                   const timings& t, const std::vector<std::string>& recovered) {
  std::printf("quorvel-import: wrote %s (%s.qvl, %sBW.QVL)\n", opt.output.c_str(), opt.name.c_str(),
              opt.name.c_str());
  std::printf("  nodes      %zu (at most %d)\n", net.nodes.size(), opt.max_nodes);
  std::printf("  links      %zu (at most %d)\n", net.links.size(), opt.max_links);
  std::printf("  kinds     ");
  for (int k = 1; k <= kind_count; ++k)
    if (net.links_per_kind[k])
      std::printf(" %s %llu (%.0f km, %d km/h);", kind_of(k).name,
                  static_cast<unsigned long long>(net.links_per_kind[k]), net.km_per_kind[k], net.speed[k]);
  std::printf("\n");
  if (!net.notes.empty())
    for (const std::string& n : net.notes) std::printf("  fitted     %s\n", n.c_str());
  std::printf("  dropped    %llu self-loops, %llu links of small pieces, %llu links cut off from the "
              "strongly connected part, %llu ways closed to cars, %llu areas or non-lines\n",
              static_cast<unsigned long long>(net.self_loops), static_cast<unsigned long long>(net.small_components),
              static_cast<unsigned long long>(net.cut_off),
              static_cast<unsigned long long>(d.stats.skipped_access), static_cast<unsigned long long>(d.stats.skipped_geometry));
  if (!d.stats.unmapped_classes.empty()) {
    std::printf("  no kind   ");
    int shown = 0;
    for (const auto& [v, n] : d.stats.unmapped_classes)
      if (shown++ < 10) std::printf(" '%s' %llu;", v.c_str(), static_cast<unsigned long long>(n));
    std::printf("%s\n", shown > 10 ? " ..." : "");
  }
  uint16_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
  for (const net_node& n : net.nodes)
    x0 = std::min(x0, n.x), x1 = std::max(x1, n.x), y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
  std::printf("  extent     %.1f km by %.1f km: x %u to %u, y %u to %u (100 m units)\n",
              (x1 - x0) / 10.0, (y1 - y0) / 10.0, x0, x1, y0, y1);
  std::printf("  projection %s\n", proj.description.c_str());
  std::printf("  units      distance unit %d m (line 7 = %d); longest path about %.0f km, %.0f min; "
              "tolerance %.0f m\n",
              net.distance_factor * 10, net.distance_factor, net.longest_path_m / 1000,
              net.longest_time_min, net.tolerance);
  std::printf("  names      %zu PLACES records; %zu places listed (%llu left out: labels would "
              "overlap or be cut)\n",
              net.place_records.size(), net.place_list.size(), static_cast<unsigned long long>(net.places_hidden));
  std::printf("  border     %zu segments\n", net.border.size());
  if (net.split_links) std::printf("  split      %llu long links\n", static_cast<unsigned long long>(net.split_links));
  for (const std::string& r : recovered) std::printf("  earlier    %s\n", r.c_str());
  std::printf("  time       %.2f s (reading %.2f, projecting %.2f, building %.2f, writing %.2f)\n",
              t.total, t.reading, t.projecting, t.building, t.writing);
}

}  // namespace

int run(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  auto since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  timings t;
  options opt = parse_options(argc, argv);
  if (opt.exit_now >= 0) return opt.exit_now;
  install_signal_handlers();
  const std::vector<std::string> recovered = recover_interrupted_runs(opt);
  for (const std::string& r : recovered) std::fprintf(stderr, "quorvel-import: %s\n", r.c_str());
  check_output(opt);

  data d = read_sources(opt);
  t.reading = since(start);
  auto phase = std::chrono::steady_clock::now();
  projection proj = project_all(opt, d);
  t.projecting = since(phase);
  phase = std::chrono::steady_clock::now();
  network net = build_network(opt, d, proj);
  t.building = since(phase);
  phase = std::chrono::steady_clock::now();
  write_network(opt, net, d, proj);
  t.writing = since(phase);
  t.total = since(start);
  if (!opt.quiet) print_summary(opt, net, d, proj, t, recovered);
  return 0;
}

}  // namespace importer

int main(int argc, char** argv) { return tool_main("quorvel-import", argc, argv, importer::run); }
