// quorvel-import: builds a network directory for the planner from
// OpenStreetMap files or any line source GDAL reads.
#include <chrono>
#include <cstdio>

#include "import.h"
#include "modules.h"
#include "projection.h"

namespace importer {

// Carries an import from the command line to the printed summary. Data moves one way: reading
// fills a source_data, projecting adds metres to it in place, building turns it into a network,
// and writing puts that on disk. The phases therefore have to run in this order, each timed on the
// way. The printing functions take everything by const reference and draw on both the network and
// the source data, so both must live until the summary is out.
constexpr const char* program_name = "quorvel-import";

namespace {

// Seconds. Reading is measured from the start of the run, so it also holds option parsing,
// recovery and the output check; the other phases are measured from their own start. The total is
// taken before the summary is printed.
struct timings {
  double reading = 0, projecting = 0, building = 0, writing = 0, total = 0;
};

// Plain warnings about a network that routes poorly: sources whose roads
// came out mostly one-way, and a strongly connected part of less than half.
void print_warnings(const options& opt, const network& net, const source_data& d) {
  // Strictly more than half: 51 one-way roads of 100 are reported, 50 are not. The test of c.items
  // keeps the percentage from dividing by zero. The hint about options is left off for
  // OpenStreetMap sources, as those options name fields of other sources.
  for (const source_count& c : d.counts)
    if (c.role == std::string("roads") && c.items && c.one_way * 2 > c.items)
      std::printf("  one-way    %s: %.0f %% of its roads are one-way (%llu of %llu)%s\n", c.name.c_str(),
                  100.0 * c.one_way / c.items, static_cast<unsigned long long>(c.one_way),
                  static_cast<unsigned long long>(c.items),
                  c.osm ? ""
                        : "; if that is wrong, name its one-way field and values with --oneway-field "
                          "and --oneway-map");
  // Compares with the node count before --strongly-connected was applied, so the message still
  // appears when the other nodes are already gone. 499 of 1000 nodes warn (998 < 1000), 500 do
  // not.
  if (net.nodes_before_strong && net.strong_nodes * 2 < net.nodes_before_strong) {
    if (opt.strongly_connected)
      std::printf(
          "  warning    --strongly-connected kept %llu of %llu nodes: the rest cannot be reached both "
          "ways\n",
          static_cast<unsigned long long>(net.strong_nodes),
          static_cast<unsigned long long>(net.nodes_before_strong));
    else
      std::printf(
          "  warning    only %llu of %llu nodes lie in the largest part where every node reaches every "
          "other: many routes do not exist\n",
          static_cast<unsigned long long>(net.strong_nodes),
          static_cast<unsigned long long>(net.nodes_before_strong));
  }
  // Runs over sources of every role, so an empty places or border source is named too.
  for (const source_count& c : d.counts)
    if (c.items == 0)
      std::printf("  warning    %s: no features (%s)%s\n", c.name.c_str(), c.role.c_str(),
                  c.points ? ": points only, no lines" : "");
}

// The place list, why places were left out, and the largest of them.
void print_places(const network& net) {
  std::string why;
  // Appends to `why` through the reference, skipping zero counts, so the text follows the order of
  // the calls below. Counts of 3, 0 and 2 in the first three calls give "3 under a larger place's
  // label, 2 with labels cut at the map's edge".
  auto reason = [&why](uint64_t n, const char* what) {
    if (!n) return;
    why += std::string(why.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  reason(net.places_overlap, "under a larger place's label");
  reason(net.places_near_larger, "near a larger place left out");
  reason(net.places_edge, "with labels cut at the map's edge");
  reason(net.places_twice, "given twice");
  reason(net.places_not_settlement, "no settlements");
  reason(net.places_beyond_max, "beyond --max-places");
  std::printf("  names      %zu PLACES records; %zu places listed", net.place_records.size(),
              net.place_list.size());
  // The bracket depends on a reason having been collected, while the total in it is the network's
  // own count and is not summed here.
  if (!why.empty())
    std::printf(" (%llu left out: %s)", static_cast<unsigned long long>(net.places_hidden), why.c_str());
  std::printf("\n");
  if (!net.largest_unlabelled.empty()) {
    std::string list;
    for (uint32_t i : net.largest_unlabelled) {
      const named_place& p = net.named_places[i];
      // A known population wins over the kind; a place with neither is listed by its bare name.
      std::string item = p.name;
      if (p.population > 0)
        item += " (" + std::to_string(p.population) + ")";
      else if (!p.kind.empty())
        item += " (" + p.kind + ")";
      list += (list.empty() ? "" : ", ") + item;
    }
    std::printf("  unlabelled %s\n", list.c_str());
  }
}

void print_summary(const options& opt, const network& net, const source_data& d, const projection& proj,
                   const timings& t, const std::vector<std::string>& recovered) {
  std::printf("%s: wrote %s (%s.qvl, %sBW.QVL)\n", program_name, opt.output.c_str(), opt.name.c_str(),
              opt.name.c_str());
  if (opt.name_shortened_from)
    std::printf(
        "  name       the directory's name cut from %zu to %zu bytes, so that NAME.lines.fgb fits a file "
        "name\n",
        opt.name_shortened_from, opt.name.size());
  std::printf("  nodes      %zu (at most %d)\n", net.nodes.size(), opt.max_nodes);
  std::printf("  links      %zu (at most %d)\n", net.links.size(), opt.max_links);
  std::string kinds;
  // Starts at 1 because index 0 stands for no kind. The speed shown is the network's, not the
  // default in the kinds table.
  for (int k = 1; k <= kind_count; ++k)
    if (net.links_per_kind[k]) {
      char item[120];
      std::snprintf(item, sizeof item, "%s%s %llu (%.0f km, %d km/h)", kinds.empty() ? "" : "; ",
                    kind_of(k).name, static_cast<unsigned long long>(net.links_per_kind[k]),
                    net.km_per_kind[k], net.speed[k]);
      kinds += item;
    }
  std::printf("  kinds      %s\n", kinds.c_str());
  if (!net.notes.empty())
    for (const std::string& n : net.notes) std::printf("  fitted     %s\n", n.c_str());
  std::printf(
      "  dropped    %llu self-loops, %llu links of small pieces, %llu links cut off from the "
      "strongly connected part, %llu ways closed to cars, %llu areas or non-lines, %llu zero-length "
      "lines\n",
      static_cast<unsigned long long>(net.self_loops), static_cast<unsigned long long>(net.small_components),
      static_cast<unsigned long long>(net.cut_off), static_cast<unsigned long long>(d.stats.skipped_access),
      static_cast<unsigned long long>(d.stats.skipped_geometry),
      static_cast<unsigned long long>(d.stats.zero_length));
  // Each ferry brings its own trailing "; ", so the joined count can follow directly. Joined
  // ferries alone do not cause the line: one must have been kept or left out.
  std::string ferries;
  for (const std::string& f : net.ferries_kept) ferries += f + "; ";
  if (!net.ferries_kept.empty() || net.ferries_left_out)
    std::printf("  ferries    %s%s%llu joined to a road nearby, %llu that reach no two roads left out\n",
                ferries.c_str(), net.ferries_kept.empty() ? "none kept; " : "",
                static_cast<unsigned long long>(net.ferries_joined),
                static_cast<unsigned long long>(net.ferries_left_out));
  if (opt.cut.given)
    std::printf("  area       cut to %s: %llu road points outside left out\n", opt.cut.description.c_str(),
                static_cast<unsigned long long>(d.stats.outside));
  print_warnings(opt, net, d);
  if (!d.stats.unmapped_classes.empty()) {
    std::string list;
    int shown = 0;
    // The map is sorted by class value, so the ten shown are the first alphabetically, not the
    // most frequent. `shown` goes on counting past ten, which is how the "..." is decided: ten
    // classes end at 10 and print none, eleven end at 11 and do.
    for (const auto& [v, n] : d.stats.unmapped_classes)
      if (shown++ < 10) list += (list.empty() ? "'" : "; '") + v + "' " + std::to_string(n);
    std::printf("  no kind    %s%s\n", list.c_str(), shown > 10 ? "; ..." : "");
  }
  // The limits start reversed, so the first node replaces all four. Units are 100 m, hence the
  // division by 10 for kilometres: x from 120 to 870 is 75.0 km.
  uint16_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
  for (const nodes_file_record& n : net.nodes)
    x0 = std::min(x0, n.x), x1 = std::max(x1, n.x), y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
  std::printf("  extent     %.1f km by %.1f km: x %u to %u, y %u to %u (100 m units)\n", (x1 - x0) / 10.0,
              (y1 - y0) / 10.0, x0, x1, y0, y1);
  std::printf("  projection %s\n", proj.description.c_str());
  const char* unit = net.coordinate_factor == 100  ? "metres"
                     : net.coordinate_factor == 10 ? "tens of metres"
                                                   : "hundreds of metres";
  // Only a CRS given with --crs has grid values a user could look up, so the importer's own
  // projection takes the other branch even when both offsets are zero.
  if (net.offset_x == 0 && net.offset_y == 0 && !opt.crs.empty())
    std::printf("  coords     shown in %s (line 8 = %d): the grid's own values\n", unit,
                net.coordinate_factor);
  else
    std::printf(
        "  coords     shown in %s (line 8 = %d), from %.0f m east and %.0f m north of the "
        "projection's origin\n",
        unit, net.coordinate_factor, net.offset_x, net.offset_y);
  std::printf(
      "  positions  %llu nodes merged into %llu junctions, %llu moved to a free cell, %llu shape points "
      "dropped; from the true place at most %.0f m, mean %.0f m\n",
      static_cast<unsigned long long>(net.merged_nodes), static_cast<unsigned long long>(net.junctions),
      static_cast<unsigned long long>(net.moved_nodes),
      static_cast<unsigned long long>(net.dropped_shape_nodes), net.largest_distance_m, net.mean_distance_m);
  // The factor counts tens of metres: 3 is shown as a distance unit of 30 m.
  std::printf(
      "  units      distance unit %d m (line 7 = %d); longest path about %.0f km, %.0f min; "
      "tolerance %.0f m\n",
      net.distance_factor * 10, net.distance_factor, net.longest_path_m / 1000, net.longest_time_min,
      net.tolerance);
  print_places(net);
  std::printf("  border     %zu segments\n", net.border.size());
  if (net.split_links)
    std::printf("  split      %llu long links\n", static_cast<unsigned long long>(net.split_links));
  for (const std::string& r : recovered) std::printf("  earlier    %s\n", r.c_str());
  std::printf("  time       %.2f s (reading %.2f, projecting %.2f, building %.2f, writing %.2f)\n", t.total,
              t.reading, t.projecting, t.building, t.writing);
}

}  // namespace

int run(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  auto since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  timings t;
  options opt = parse_options(argc, argv);
  // exit_now is -1 for a normal run, and 0 is a valid status to end with, hence the test for >= 0.
  // Leaving here means --help and --version touch no output directory.
  if (opt.exit_now >= 0) return opt.exit_now;
  install_signal_handlers();
  // Comes before check_output because recovery may put a moved network back, and the check has to
  // judge the output as it stands afterwards.
  const std::vector<std::string> recovered = recover_interrupted_runs(opt);
  // Reported at once on standard error, so it is seen even with --quiet or when a later phase
  // fails; the summary repeats it.
  for (const std::string& r : recovered) std::fprintf(stderr, "%s: %s\n", program_name, r.c_str());
  check_output(opt);
  // PROJ loads, and a named CRS is checked, while the sources are read
  // (read.cpp); a run that fails meanwhile waits for it to end.
  struct wait_at_the_end {
    // Declared after `opt`, so it is destroyed first and the wait ends while the options still
    // exist.
    ~wait_at_the_end() { wait_for_background_work(); }
  } wait;

  source_data d = read_sources(opt);
  t.reading = since(start);
  auto phase = std::chrono::steady_clock::now();
  // Must precede build_network, which works on the projected metres that this call stores in `d`.
  projection proj = project_all(opt, d);
  t.projecting = since(phase);
  phase = std::chrono::steady_clock::now();
  network net = build_network(opt, d, proj);
  t.building = since(phase);
  phase = std::chrono::steady_clock::now();
  write_network(opt, net, d, proj);
  t.writing = since(phase);
  t.total = since(start);
  // Has to come before tool_end_now, which ends the process.
  if (!opt.quiet) print_summary(opt, net, d, proj, t, recovered);
  // Everything is written: the data, the network and the threads of the
  // reader and the workers go with the process, not one by one.
  tool_end_now(program_name);
  return 0;
}

}  // namespace importer

int main(int argc, char** argv) { return tool_main(importer::program_name, argc, argv, importer::run); }
