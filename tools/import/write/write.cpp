// The writing phase: every file of the network directory, written into the
// temporary directory that replace.cpp swaps into place when complete.
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "gdal.h"
#include "help_file.h"
#include "import.h"
#include "latin1.h"
#include "network/files.h"
#include "write/lines_file.h"

namespace fs = std::filesystem;

namespace importer {

namespace {

// Turns a finished network into the files of its directory. write_network drives the rest: it
// checks the output, makes a temporary directory, builds each file's bytes from the same `net`,
// and moves the directory into place as its last step, so the order of its calls matters. The
// names below are shared by the code that writes the files and by parameter_file, which refers to
// them, so a changed name stays the same in both. The sidecar and the help page take their
// attributions from one function and so agree.
const char* const links_file = "LINKS";
const char* const nodes_file = "NODES";
const char* const colours_file = "COLOURS";
const char* const colours_bw_file = "COLOURBW";
const char* const places_file = "PLACES";
const char* const roadtypes_file = "ROADTYPE";
const char* const place_list_file = "PLACELST";
const char* const border_file = "BORDER";
const char* const help_file_name = "hlpidx.dat";

// COLOURS: the user's colours (--colours) or the default palette; COLOURBW:
// the default palette's two colours.
std::string colour_file(const options& opt, const network& net, bool mono) {
  // Kinds are numbered from 1, so the array has one slot more than there are kinds and slot 0
  // stays zero.
  std::array<int, kind_count + 1> speed{};
  for (int k = 1; k <= kind_count; ++k) speed[k] = net.speed[k];
  return palette::colour_file_text(mono ? palette::default_colours(true) : opt.colours, speed);
}

// The data's attributions: the sources' own, then those of --attribution.
std::vector<std::string> attribution_of(const options& opt, const source_data& d) {
  // Order is kept, and an --attribution that repeats one already in the list is added only once.
  // With sources giving A, B and options B, C, the result is A, B, C.
  std::vector<std::string> attribution = d.attribution;
  for (const std::string& a : opt.attribution)
    if (std::find(attribution.begin(), attribution.end(), a) == attribution.end()) attribution.push_back(a);
  return attribution;
}

std::string parameter_file(const options& opt, const network& net, bool mono) {
  parameter_file_contents c;
  c.links = links_file;
  c.nodes = nodes_file;
  // The colour file is the one difference between the two parameter files; both describe the same
  // network.
  c.speed_colour = mono ? colours_bw_file : colours_file;
  c.places = places_file;
  c.road_types = roadtypes_file;
  c.time_percentage = opt.time_percentage;
  c.distance_factor = net.distance_factor;
  c.coordinate_factor = net.coordinate_factor;
  // Optional files are named under the same conditions by which write_network writes them. Change
  // both places together, or the parameter file names a file that is not there.
  if (!net.place_list.empty()) c.place_list = place_list_file;
  if (!net.border.empty()) c.border = border_file;
  c.sidecar = opt.name + ".geo.json";
  return parameter_file_text(c);
}

std::string sidecar(const options& opt, const network& net, const source_data& d, const projection& proj) {
  // An ordered_json keeps its keys in the order of insertion, so the order of the assignments
  // below is the order in the file.
  nlohmann::ordered_json j;
  j["format"] = "quorvel network geography";
  j["version"] = 1;
  j["generator"] = std::string("quorvel-import ") + QUORVEL_VERSION;
  j["name"] = opt.name;
  j["projection"] = {{"definition", proj.definition},
                     {"description", proj.description},
                     {"centre_lon_lat", {proj.centre_lon, proj.centre_lat}}};
  // The two scales describe the same place: with a coordinate_factor of 2, a stored x of 30 is
  // shown as 60 in units of 50 m, and both are 3000 m from the offset.
  j["coordinates"] = {{"unit_m", 100},
                      {"offset_m", {net.offset_x, net.offset_y}},
                      {"meaning", "projected metres = offset_m + 100 * (x, y)"},
                      {"coordinate_factor", net.coordinate_factor},
                      {"shown_unit_m", 100 / net.coordinate_factor},
                      {"shown_meaning",
                       "Coord and the node line show (x, y) * coordinate_factor, "
                       "in units of shown_unit_m metres"}};
  j["positions"] = {{"merged_nodes", net.merged_nodes},
                    {"junctions", net.junctions},
                    {"moved_nodes", net.moved_nodes},
                    {"dropped_shape_nodes", net.dropped_shape_nodes},
                    {"largest_distance_m", std::round(net.largest_distance_m * 10) / 10},
                    {"mean_distance_m", std::round(net.mean_distance_m * 10) / 10},
                    {"meaning",
                     "every node on a 100 m cell of its own: nodes of one junction (in one cell or touching "
                     "cells, joined by short links) merged into one, shape points whose cell was taken "
                     "dropped, other nodes whose cell was taken moved to the nearest free cell; distances "
                     "from each node's true place to its cell's centre; link lengths come from the roads' "
                     "own geometry, a merged link's carried into the links that continue it"}};
  j["geometry"] = {{"file", lines_file_name(opt)}, {"format", "FlatGeobuf"}, {"link_field", "link"}};
  // A factor of 1 gives a unit of 10 m, which agrees with query_band_of in bands.cpp, where
  // kilometres are distance * factor / 100.
  j["distance"] = {{"unit_m", net.distance_factor * 10},
                   {"distance_factor", net.distance_factor},
                   {"meaning",
                    "LINKS lengths are tenths of the unit, rounded to whole units; "
                    "measured on the WGS 84 ellipsoid along the roads before simplification"}};
  // At a distance factor of 1 the unit is 10 m, which takes 0.72 s at 50 km/h, or 0.012 minutes:
  // the 60 / 5000 that query_band_of uses.
  j["time"] = {{"time_percentage", opt.time_percentage},
               {"meaning", "a time unit is the time to drive one distance unit at 50 km/h"}};
  nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
  for (int k = 1; k <= kind_count; ++k) {
    kinds.push_back({{"kind", k},
                     {"name", kind_of(k).name},
                     {"speed_kmh", net.speed[k]},
                     {"colour", opt.colours[k]},
                     {"links", net.links_per_kind[k]},
                     {"km", std::round(net.km_per_kind[k] * 10) / 10}});
  }
  j["kinds"] = kinds;
  // The range starts inside out, so the first node sets both ends of each axis. With no nodes
  // these starting values are written as they stand.
  uint16_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
  for (const nodes_file_record& n : net.nodes)
    x0 = std::min(x0, n.x), x1 = std::max(x1, n.x), y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
  j["extent"] = {{"x", {x0, x1}}, {"y", {y0, y1}}};
  j["counts"] = {{"nodes", net.nodes.size()},
                 {"links", net.links.size()},
                 {"places_records", net.place_records.size()},
                 {"place_list", net.place_list.size()},
                 {"border_segments", net.border.size()}};
  j["tolerance_m"] = net.tolerance;
  j["notes"] = net.notes;
  j["sources"] = d.sources;
  j["attribution"] = attribution_of(opt, d);
  nlohmann::ordered_json places = nlohmann::ordered_json::array();
  for (const named_place& p : net.named_places) {
    nlohmann::ordered_json e = {{"name", p.name},
                                {"kind", p.kind},
                                {"population", p.population},
                                {"node", p.node},
                                {"labelled", p.labelled}};
    // The key is left out when there is no short name, so a reader of the sidecar has to allow for
    // its absence.
    if (!p.short_name.empty()) e["short_name"] = p.short_name;
    places.push_back(std::move(e));
  }
  j["places"] = std::move(places);
  // Source names need not be UTF-8: bytes that are not are replaced.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// A file named with --help-file is used or the run fails; there is no falling back to another.
// Without the option, the places are tried in order and the first regular file wins.
fs::path find_help_file(const options& opt) {
  if (!opt.help_file.empty()) {
    if (!fs::is_regular_file(opt.help_file)) tool_fail(opt.help_file + ": no such help file (--help-file)");
    return opt.help_file;
  }
  std::vector<fs::path> tries;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path dir = exe.parent_path();
    // Looks in the program's own directory and up to three above it. For
    // /opt/q/build/bin/quorvel-import these are /opt/q/build/bin, /opt/q/build, /opt/q and /opt.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
      tries.push_back(dir / help_file_name);
  }
#ifdef QUORVEL_DEFAULT_HELP_FILE
  // Added last, so a copy found near the program comes before the path set at build time.
  tries.push_back(QUORVEL_DEFAULT_HELP_FILE);
#endif
  for (const fs::path& p : tries)
    if (fs::is_regular_file(p)) return p;
  tool_fail(
      "the help file hlpidx.dat was not found beside quorvel-import or in the build; name it "
      "with --help-file");
}

// The text of `text` in lines of a help page, the first begun with `first`,
// the others indented as far; a word too long for a line is cut.
std::vector<std::string> help_paragraph(const std::string& first, const std::string& text) {
  // Builds the lines word by word. `empty` tells whether the current line has only its prefix so
  // far: the first word then follows without a space and is never wrapped, which keeps an overlong
  // word from leaving a bare prefix line behind. Runs of white space in the text shrink to one
  // space, and an empty text still gives one line, `first` itself.
  std::vector<std::string> lines;
  const std::string indent(first.size(), ' ');
  std::string line = first;
  bool empty = true;
  // Names from the command line may hold what a page may not: control
  // characters and the opening of a colour swatch.
  std::string clean = utf8_to_latin1(text);
  for (char& c : clean)
    if (latin1_is_control(static_cast<unsigned char>(c))) c = '?';
  // Only the bracket is changed, so "[#12]" becomes "(#12]". The next search can start at the same
  // position, as the pair no longer matches there.
  for (size_t at = clean.find("[#"); at != std::string::npos; at = clean.find("[#", at)) clean[at] = '(';
  std::istringstream words(clean);
  for (std::string w; words >> w;) {
    if (!empty && line.size() + 1 + w.size() > static_cast<size_t>(help_max_columns)) {
      lines.push_back(line);
      line = indent, empty = true;
    }
    line += (empty ? "" : " ") + w;
    empty = false;
    // Only a word alone on its line can get here too long, since the test above has already
    // wrapped the others.
    if (line.size() > static_cast<size_t>(help_max_columns)) line.resize(help_max_columns);
  }
  lines.push_back(line);
  return lines;
}

// The network's own last help page: where its data came from, under which
// licences, when it was made and the summary's main figures. Lines beyond
// the page's 21 are left out, the licences coming before the figures.
void add_about_page(help_pages& pages, const options& opt, const network& net, const source_data& d) {
  const std::string number = "Help, page " + std::to_string(pages.offsets.size());
  std::string head = "ABOUT THIS NETWORK";
  // The gap pushes the page number to the right edge: the title has 18 characters and "Help, page
  // 12" has 13, so the gap is help_max_columns less 31.
  head += std::string(std::max<size_t>(1, help_max_columns - head.size() - number.size()), ' ') + number;
  // The date is in UTC, and stays an empty string if the time cannot be converted.
  char date[16] = "";
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  if (gmtime_r(&now, &day)) std::strftime(date, sizeof date, "%Y-%m-%d", &day);
  std::vector<std::string> lines = {head, ""};
  auto add = [&lines](const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  add(help_paragraph("", opt.name + ", made by quorvel-import " + QUORVEL_VERSION + " on " + date + "."));
  lines.push_back("");
  // Only the file's name is shown, not its directories: /data/roads.gpkg with the layer main
  // appears as roads.gpkg:main. The roles are padded to one width so that the names line up.
  auto sources = [&](const char* role, const std::vector<source_spec>& list) {
    for (const source_spec& s : list) {
      std::string name = fs::path(s.path).filename().string();
      if (!s.layer.empty()) name += ":" + s.layer;
      add(help_paragraph(std::string("  ") + role, name));
    }
  };
  lines.push_back("Sources:");
  sources("roads   ", opt.inputs);
  sources("places  ", opt.places);
  sources("border  ", opt.borders);
  lines.push_back("Licences:");
  const std::vector<std::string> attribution = attribution_of(opt, d);
  if (attribution.empty()) lines.push_back("  none given (name them with --attribution)");
  for (const std::string& a : attribution) add(help_paragraph("  ", a));
  lines.push_back("Figures:");
  char figures[400];
  std::snprintf(figures, sizeof figures, "%zu nodes, %zu links, %zu places listed, %zu border segments.",
                net.nodes.size(), net.links.size(), net.place_list.size(), net.border.size());
  add(help_paragraph("  ", figures));
  std::snprintf(
      figures, sizeof figures,
      "%llu nodes merged into %llu junctions, %llu moved to a free cell; from the true place "
      "at most %.0f m, mean %.0f m.",
      static_cast<unsigned long long>(net.merged_nodes), static_cast<unsigned long long>(net.junctions),
      static_cast<unsigned long long>(net.moved_nodes), net.largest_distance_m, net.mean_distance_m);
  add(help_paragraph("  ", figures));
  // Cutting from the end makes the order of the sections above their order of importance: the
  // figures go first, then the last licences.
  if (lines.size() > static_cast<size_t>(help_max_lines)) lines.resize(help_max_lines);
  const std::string where = help_file_name + std::string(": the page about the network");
  for (const std::string& l : lines) help_add_line(pages, l, l.size(), where);
}

// Removes the temporary directory unless it was moved into place.
struct temporary_output {
  // Runs on every way out of write_network that unwinds the stack, an exception from a filesystem
  // call included, and also after move_into_place.
  ~temporary_output() { discard_temporary_output(); }
};

}  // namespace

std::string lines_file_name(const options& opt) { return opt.name + ".lines.fgb"; }

// A missing output or an empty directory passes without --force. Anything else needs --force and
// must also look like a network directory: no subdirectories and at least one .qvl file.
void check_output(const options& opt) {
  fs::path out(opt.output);
  std::error_code ec;
  if (fs::exists(out, ec)) {
    if (!fs::is_directory(out)) tool_fail(opt.output + " exists and is not a directory");
    if (fs::is_empty(out, ec)) return;
    if (!opt.force) tool_fail(opt.output + " exists and is not empty; use --force to replace it");
    // Only a network directory is replaced: a mistyped -o never removes other files.
    bool network = false;
    // Every entry is looked at, even after a .qvl file is found, because a single subdirectory is
    // enough to refuse.
    for (const auto& e : fs::directory_iterator(out, ec)) {
      if (e.is_directory())
        tool_fail(opt.output + " holds directories; --force replaces network directories only");
      std::string ext = e.path().extension().string();
      // Case is ignored because the black-and-white parameter file is written with the extension
      // .QVL. The cast to unsigned char is needed since tolower is undefined for negative values.
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      network |= ext == ".qvl";
    }
    if (!network)
      tool_fail(opt.output + " holds no network (no .qvl file); --force replaces network directories only");
  }
}

void write_network(const options& opt, const network& net, const source_data& d, const projection& proj) {
  check_output(opt);
  // Declared before the directory is made, so that a failure partway through making it is cleaned
  // up as well.
  temporary_output guard;
  const fs::path dir = make_temporary_output(opt);
  std::error_code ec;

  // Looked for before the first file is written, so that a missing help file ends the run before
  // that work is done.
  fs::path help = find_help_file(opt);
  progress_bar bar(opt, "writing", 10);
  auto put = [&](const std::string& name, const std::string& bytes) {
    output_file f((dir / name).string());
    f.put(bytes);
    f.close();
  };
  // Only the links, nodes and road types go through network_scrambled; the other files are written
  // as their builders return them.
  put(links_file, network_scrambled(links_file_of(net.links)));
  bar.update(1);
  put(nodes_file, network_scrambled(nodes_file_bytes(net.nodes)));
  bar.update(2);
  put(roadtypes_file, network_scrambled(road_types_file_of(net.links)));
  bar.update(3);
  for (bool mono : {false, true}) put(mono ? colours_bw_file : colours_file, colour_file(opt, net, mono));
  {
    // Unlike the place list and the border, this file is written even with no records, because
    // parameter_file always names it.
    std::string bytes;
    for (const std::string& r : net.place_records) bytes += places_record(r);
    put(places_file, bytes);
  }
  if (!net.place_list.empty()) {
    std::string text;
    for (const net_place& p : net.place_list) text += place_list_line(p.record, p.x, p.y);
    put(place_list_file, text);
  }
  bar.update(5);
  if (!net.border.empty()) {
    std::vector<border_file_record> records;
    for (const net_border& b : net.border) records.push_back({b.x1, b.y1, b.x2, b.y2});
    put(border_file, border_file_bytes(records));
  }
  bar.update(6);
  put(opt.name + ".qvl", parameter_file(opt, net, false));
  put(opt.name + "BW.QVL", parameter_file(opt, net, true));
  // GDAL loads only for a line that the importer's own simplification leaves.
  write_lines_file((dir / lines_file_name(opt)).string(), net, proj,
                   [](const std::vector<line_point>& pts, double tolerance, std::vector<line_point>& out) {
                     return gdal().simplify_preserve_topology(pts, tolerance, out);
                   });
  put(opt.name + ".geo.json", sidecar(opt, net, d, proj));
  {
    // The lock is held from reading the standard help pages until the finished copy is written,
    // and is released at the end of this block, before the move.
    std::lock_guard<std::mutex> hold(output_directory_lock());
    // The standard pages, then the network's own.
    help_pages pages = help_read(help.string());
    add_about_page(pages, opt, net, d);
    // Comes after the last added line and before the write. The help file that was found is only a
    // source; the result goes to the temporary directory under the fixed name.
    help_end(pages, help.string());
    // Like the network's other files, not synced: the directory goes into
    // place whole (replace.cpp), and a run cut short leaves no network.
    help_write((dir / help_file_name).string(), pages, false);
  }
  bar.done();

  // Must stay last: until here this function has written only into the temporary directory, so an
  // earlier failure leaves an existing network as it was.
  move_into_place(dir.string());
}

}  // namespace importer
