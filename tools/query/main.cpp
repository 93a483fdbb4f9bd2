// quorvel-query: routes, searches, matrices and isochrones from the command
// line, on the planner's own parameter file, loader and search, so that its
// figures are the planner's figures.
//
//   quorvel-query [options] PARAMFILE route FROM TO [VIA ...]
//   quorvel-query [options] PARAMFILE search FROM
//   quorvel-query [options] PARAMFILE isochrones --by distance|time ORIGIN [ORIGIN ...]
//   quorvel-query [options] PARAMFILE nearest LON,LAT [--count K]
//   quorvel-query [options] PARAMFILE matrix --from LIST [--to LIST]
//
// The trip of `route` visits FROM, then every VIA in the order given, then TO.
// Places are given by number, by name or by position (see
// query_resolve_place). File names in the parameter file are taken relative
// to the parameter file's own directory.
//
// Exit status: 0 on success, 1 when the network cannot be read or a question
// has no answer (unknown name, unreachable node), 2 for a bad command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "network/network.h"
#include "options.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "state/messages.h"
#include "text.h"
#include "tool.h"

namespace {

// tool_answer_help gets this text, the option table and help_tail in that order, so the last line
// here has to lead into the options. Accented letters are spelled as UTF-8 bytes in hex escapes.
// Such an escape swallows every hex digit that follows it, so the next character must not be one:
// the r after \xb2 ends it, where an a would be read into the number.
const char* const help_head =
    "usage: quorvel-query [options] PARAMFILE COMMAND ARGS...\n"
    "\n"
    "Commands:\n"
    "  route FROM TO [VIA ...]   a trip leg by leg, as the planner's Route command plans it:\n"
    "                            FROM, then each VIA in the order given, then TO (the order of\n"
    "                            the planner's Route command, so TO comes before the VIAs);\n"
    "                            kilometres and hours:minutes of every leg and of the trip as\n"
    "                            the bar shows them, metres and seconds, and the nodes of the\n"
    "                            route; --steps adds directions road by road, --format gpx\n"
    "                            writes a GPX 1.1 track (to -o FILE or standard output)\n"
    "  search FROM               distance, time, predecessor and status of every node after\n"
    "                            one search from FROM (CSV unless --format says otherwise)\n"
    "  info                      what the network holds: nodes, links, places, extent and the\n"
    "                            settings of the parameter file (loads, searches nothing)\n"
    "  isochrones --by distance|time [--bands LIST] ORIGIN [ORIGIN ...]\n"
    "                            per node the smallest distance or time over the origins and\n"
    "                            its band: the colour entry (25 to 31) of IsoDis and IsoTim,\n"
    "                            or with --bands its number among the bands given; as GeoJSON\n"
    "                            with --bands, one polygon per band\n"
    "  nearest LON,LAT [--count K]\n"
    "                            the K nearest nodes (default 1) to a position: number, name,\n"
    "                            position and distance in metres\n"
    "  matrix --from LIST [--to LIST]\n"
    "                            distance and time between every source and destination\n"
    "                            (without --to, all pairs of --from), one search per source,\n"
    "                            the sources on all cores; LIST is places separated by ';', or\n"
    "                            @FILE with one place a line (UTF-8). CSV (from,to,distance_m,\n"
    "                            time_s, source-major; an unreachable pair left empty) or JSON\n"
    "                            (sources, destinations, distances_m and times_s rows, null\n"
    "                            where unreachable)\n"
    "\n"
    "FROM, TO, VIA and ORIGIN are node numbers or names: of the place list, of every place\n"
    "the importer read (the sidecar's places), or of the nodes in the PLACES file. Case,\n"
    "accents and runs of blanks do not matter (\"sant julia\" finds \"Sant Juli\xc3\xa0 de L\xc3\xb2ria\").\n"
    "\n"
    "They, and the places of a LIST, may also be positions: LON,LAT in WGS 84 degrees\n"
    "(-0.1278,51.5074), when the sidecar names the network's projection. A position stands\n"
    "for the node nearest to it (measured in the projection, to where the node's lines\n"
    "meet), which the answer names with its distance. A lone integer is a node number; a\n"
    "lone decimal number, nan, 1e999 or three numbers are malformed positions (status 2),\n"
    "and so is a position more than 1 km outside the network.\n"
    "\n"
    "GeoJSON follows the links' own lines when the sidecar names a line file, else the\n"
    "nodes' positions; it is in longitude and latitude when the sidecar names the network's\n"
    "projection, else in network coordinates.\n"
    "\n"
    "Options:\n";

// The closing half of the help, which begins with a blank line because the option list comes
// directly before it. The hex escape rule of help_head holds here too: in G\xc3\xb6teborg the t
// ends the second escape.
const char* const help_tail =
    "\n"
    "Units and fields:\n"
    "  distance_m, trip_distance_m   metres: network distance units x distance_factor x 10,\n"
    "                                the planner's own kilometres before they are cut\n"
    "  time_s, trip_time_s           seconds, exact (decimals): time units x distance_factor\n"
    "                                x 0.72 (a time unit drives a distance unit at 50 km/h)\n"
    "  distance_units, time_units    the search's work-record figures\n"
    "  leg, trip, leg_figures, trip_figures\n"
    "                                the bar's texts: kilometres.tenths Km hours:minutes\n"
    "  from, to, node                node numbers; from_name, to_name, name: whole names\n"
    "                                (a place found by its name shows that name)\n"
    "  from_lon, from_lat, to_lon, to_lat, lon, lat\n"
    "                                degrees (WGS 84) of the node, when the projection is known\n"
    "  from_snap_m, to_snap_m, snap_m, distance_m (nearest)\n"
    "                                metres from a position given to its node, in the\n"
    "                                projection, to a tenth\n"
    "  steps                         type (depart, turn, arrive), turn (straight, slight\n"
    "                                left/right <45 deg, left/right <135, sharp left/right <170,\n"
    "                                u-turn), name, ref, kind, node (where it starts),\n"
    "                                node_name, distance_m, time_s\n"
    "  x, y                          network coordinates (units of the parameter file)\n"
    "\n"
    "Exit status: 0 when the question was answered (an unreachable pair of a matrix\n"
    "is an answer), 1 when the network cannot be read or the question has no answer\n"
    "(an unknown name, an unreachable leg of a route), 2 for a bad command line (a\n"
    "malformed position or list, a matrix over --max-cells).\n"
    "\n"
    "Examples:\n"
    "  quorvel-query gothenburg.qvl route Majorna G\xc3\xb6teborg\n"
    "  quorvel-query gothenburg.qvl route --steps 11.9355,57.6960 Gamlestaden\n"
    "  quorvel-query --format gpx gothenburg.qvl route -o trip.gpx Majorna Angered\n"
    "  quorvel-query gothenburg.qvl nearest 11.97,57.70 --count 5\n"
    "  quorvel-query gothenburg.qvl matrix --from 'Majorna;Angered;11.97,57.70'\n"
    "  quorvel-query --block 307-308 --format geojson gothenburg.qvl route 15 433 232\n"
    "  quorvel-query --format csv gothenburg.qvl isochrones --by time 15 433\n"
    "  quorvel-query --format geojson gothenburg.qvl isochrones --by time --bands 5,10,20 12\n";

// Column of the help texts in the option part of --help.
constexpr int help_column = 35;

// Whether --buffer was given (it belongs to --bands).
bool buffer_given = false;

// Builds the table that drives both the parsing and the help text. Each entry carries a callback
// that stores its value straight into options or one of the two flags. The callbacks hold
// references, so all three objects must outlive the table. A null second member marks an option
// without a value, whose callback ignores its argument.
std::vector<tool_option> option_table(query_options& options, bool& help_wanted, bool& version_wanted) {
  // The defaults quoted in these descriptions are plain text. Nothing in the table sets them, so a
  // changed default in query_options has to be changed here by hand as well.
  return {
      {"--format", "text|json|geojson|csv|gpx",
       "output format (route: text, json, geojson, gpx;\nsearch and isochrones: csv, json, geojson, text;\n"
       "nearest: text, csv, json, geojson; matrix: csv, json)",
       [&options](const std::string& f) {
         // The names are matched exactly, so JSON in capitals is an unknown format. Whether a
         // format suits the command is not asked here, since the command may not have been read
         // yet.
         if (f == "text")
           options.format = query_format::text;
         else if (f == "json")
           options.format = query_format::json;
         else if (f == "geojson")
           options.format = query_format::geojson;
         else if (f == "csv")
           options.format = query_format::csv;
         else if (f == "gpx")
           options.format = query_format::gpx;
         else
           tool_usage_error("unknown format '" + f + "' (text, json, geojson, csv or gpx)");
         // Records that the user chose a format, which the value alone cannot show. query_matrix,
         // for one, writes JSON only when this is set and the format is json.
         options.format_given = true;
       }},
      {"--block", "A-B",
       "close the links between nodes A and B first, as the\nBlock command does (may be repeated)",
       [&options](const std::string& b) {
         // The callback runs before the network is loaded, so it can judge the form A-B but not
         // whether such nodes or links exist.
         query_block block;
         if (!query_parse_block(b, &block))
           tool_usage_error("--block takes two node numbers as A-B, not '" + b + "'");
         // Appending is what lets the option be repeated: each --block adds a pair, and answer
         // applies them together once the network is open. The line relies on tool_usage_error not
         // returning, or a malformed block would be stored.
         options.blocks.push_back(block);
       }},
      {"--by", "distance|time", "the measure of the isochrones",
       [&options](const std::string& by) {
         // The two words share one boolean, so a third measure would need another type for
         // by_time.
         if (by == "distance")
           options.by_time = false;
         else if (by == "time")
           options.by_time = true;
         else
           tool_usage_error("--by takes distance or time, not '" + by + "'");
         // Kept apart from by_time, because a boolean cannot tell a measure that was chosen from
         // its initial value.
         options.by_given = true;
       }},
      {"--bands", "LIST",
       "isochrones: the upper ends of the bands, increasing, as\n5,10,20,40: minutes with --by time, "
       "kilometres with\n--by distance (default: the planner's bands)",
       [&options](const std::string& b) { options.bands = query_parse_bands(b); }},
      {"--buffer", "METRES",
       "isochrones --bands as GeoJSON: how far a band's polygon\nreaches around its links (default 200)",
       [&options](const std::string& b) {
         // strtod leaves end at the first character it could not use, so 200 ends at the
         // terminator and passes, while 200m stops at the m and is refused.
         char* end = nullptr;
         double v = std::strtod(b.c_str(), &end);
         // The comparisons are negated so that nan is refused too: any comparison with it is
         // false, which makes !(v > 0) true. Infinity fails the upper test, and so does 1e6
         // itself, as the bound is exclusive.
         if (b.empty() || *end != '\0' || !(v > 0) || !(v < 1e6))
           tool_usage_error("--buffer takes a distance in metres above 0, not '" + b + "'");
         options.buffer_m = v;
         // The flag is only noted here. --bands may stand later on the command line, so answer
         // checks the pair after all options are read.
         buffer_given = true;
       }},
      {"--steps", nullptr, "route: directions road by road, with the turns",
       [&options](const std::string&) { options.steps = true; }},
      {"-o", "FILE", "route --format gpx: write the GPX to FILE",
       [&options](const std::string& f) {
         if (f.empty()) tool_usage_error("-o takes a file name");
         // Only the name is kept. The file is opened in answer once the result exists.
         options.output_file = f;
       }},
      {"--count", "K", "nearest: how many nodes (default 1)",
       [&options](const std::string& k) {
         // Base 10 is fixed, so 010 means ten and not octal eight. The end pointer catches
         // trailing characters, as in 5x.
         char* end = nullptr;
         long v = std::strtol(k.c_str(), &end, 10);
         // The upper bound is the largest value of the 16-bit node numbers. A number too big for
         // long comes back from strtol as the largest long, or as 65536 or more in any case, and
         // is refused by the same test.
         if (k.empty() || *end != '\0' || v < 1 || v > 65535)
           tool_usage_error("--count takes a number of nodes from 1 to 65535, not " + tool_quote(k));
         // The range test above makes this narrowing lossless.
         options.count = static_cast<int>(v);
       }},
      {"--from", "LIST", "matrix: the sources, as A;B;C or @FILE",
       [&options](const std::string& l) { options.from = query_parse_list("--from", l, true); }},
      {"--to", "LIST", "matrix: the destinations (default: the sources)",
       [&options](const std::string& l) { options.to = query_parse_list("--to", l, true); }},
      {"--max-cells", "N", "matrix: the most cells answered (default 1000000)",
       [&options](const std::string& n) {
         // Read as long long because query_matrix compares the limit with a 64-bit product of the
         // two list lengths. Zero and negative limits are refused, so a one-cell matrix can always
         // be asked for.
         char* end = nullptr;
         long long v = std::strtoll(n.c_str(), &end, 10);
         if (n.empty() || *end != '\0' || v < 1)
           tool_usage_error("--max-cells takes a positive number, not " + tool_quote(n));
         options.max_cells = v;
       }},
      {"-h, --help", nullptr, "", [&help_wanted](const std::string&) { help_wanted = true; },
       "--help, --version"},
      {"--version", nullptr, nullptr, [&version_wanted](const std::string&) { version_wanted = true; }},
  };
}

// Carries one command line from parsing to output and returns 0 on success. Failures leave through
// the tool_ functions or as exceptions, so no error status is returned from here. What can be
// judged from the words alone is checked before the network is loaded, which spares the user the
// loading time for a mistyped command.
int answer(int argc, char** argv) {
  query_options options;
  bool help = false, version = false;
  // The table refers to the three locals above, so it must stay in this scope and be declared
  // after them.
  std::vector<tool_option> table = option_table(options, help, version);
  // What remains are the words that are no options. For "gothenburg.qvl route 15 433 232",
  // words[0] is the parameter file, words[1] is route and the other three become points.
  std::vector<std::string> words = tool_parse_options(table, argc, argv);
  // Comes before the count of words, so that --help and --version work without a parameter file.
  if (tool_answer_help("quorvel-query", help, version, help_head, table, help_column, help_tail)) return 0;
  if (words.size() < 2) tool_usage_error("a parameter file and a command are needed");
  const std::string command = words[1];
  // The size test above keeps begin() + 2 within the vector. With exactly two words points is
  // empty, which suits commands such as info and matrix.
  const std::vector<std::string> points(words.begin() + 2, words.end());
  query_check_command(command, points, options);
  // Has to wait until parsing is over, since --buffer may come before --bands.
  if (buffer_given && options.bands.empty()) tool_usage_error("--buffer belongs to isochrones --bands");

  // The order of these three calls matters: blocks name nodes of the loaded network, and they must
  // be in force before query_run searches it.
  query_open_network(words[0]);
  query_apply_blocks(options.blocks);
  const query_answer answer = query_run(command, points, options);
  if (!options.output_file.empty()) {
    // Opening with "wb" empties an existing file. Because the answer is already complete, a
    // question that fails leaves the old file as it was.
    FILE* out = std::fopen(options.output_file.c_str(), "wb");
    if (out == nullptr) tool_fail(options.output_file + ": cannot be written: " + std::strerror(errno));
    // Kept in a variable so that the file is closed even after a short write.
    const bool written = std::fwrite(answer.body.data(), 1, answer.body.size(), out) == answer.body.size();
    // fclose is tested as well because it flushes the buffer, and a full disk may show only then.
    if (std::fclose(out) != 0 || !written) tool_fail(options.output_file + ": cannot be written");
    return 0;
  }
  // Written by its length, so the body goes out byte for byte with nothing added.
  std::fwrite(answer.body.data(), 1, answer.body.size(), stdout);
  return 0;
}

// The planner's code ends a run with program_exit; the loaders' fatal
// errors come through the message sink as tool errors.
int run(int argc, char** argv) {
  // Only program_exit_request is turned into a status here. Other exceptions pass on to the
  // caller, tool_main.
  try {
    return answer(argc, argv);
  } catch (const program_exit_request& request) {
    return request.status;
  }
}

}  // namespace

// run is handed over as a function, so that tool_main surrounds the whole run and receives what
// run does not catch.
int main(int argc, char** argv) { return tool_main("quorvel-query", argc, argv, run); }
