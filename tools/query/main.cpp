// quorvel-query: routes, searches and isochrones from the command line, on the
// planner's own parameter file, loader and search, so that its figures are the
// planner's figures.
//
//   quorvel-query [options] PARAMFILE route FROM TO [VIA ...]
//   quorvel-query [options] PARAMFILE search FROM
//   quorvel-query [options] PARAMFILE isochrones --by distance|time ORIGIN [ORIGIN ...]
//
// The trip of `route` visits FROM, then every VIA in the order given, then TO.
// Nodes are given by number or by name (see query_resolve_node). File names in the
// parameter file are taken relative to the parameter file's own directory.
//
// Exit status: 0 on success, 1 when the network cannot be read or a question
// has no answer (unknown name, unreachable node), 2 for a bad command line.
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
#include "tool.h"

namespace {

const char* const help_head =
    "usage: quorvel-query [options] PARAMFILE COMMAND ARGS...\n"
    "\n"
    "Commands:\n"
    "  route FROM TO [VIA ...]   a trip leg by leg (FROM, each VIA in turn, then TO), as the\n"
    "                            planner's Route command plans it: kilometres and hours:minutes\n"
    "                            of every leg and of the trip, and the nodes of the route\n"
    "  search FROM               distance, time, predecessor and status of every node after\n"
    "                            one search from FROM (CSV unless --format says otherwise)\n"
    "  info                      what the network holds: nodes, links, places, extent and the\n"
    "                            settings of the parameter file (loads, searches nothing)\n"
    "  isochrones --by distance|time [--bands LIST] ORIGIN [ORIGIN ...]\n"
    "                            per node the smallest distance or time over the origins and\n"
    "                            its band: the colour entry (25 to 31) of IsoDis and IsoTim,\n"
    "                            or with --bands its number among the bands given; as GeoJSON\n"
    "                            with --bands, one polygon per band\n"
    "\n"
    "FROM, TO, VIA and ORIGIN are node numbers or names: of the place list, of every place\n"
    "the importer read (the sidecar's places), or of the nodes in the PLACES file. Case,\n"
    "accents and runs of blanks do not matter (\"sant julia\" finds \"Sant Juli\xc3\xa0 de L\xc3\xb2ria\").\n"
    "\n"
    "GeoJSON follows the links' own lines when the sidecar names a line file, else the\n"
    "nodes' positions; it is in longitude and latitude when the sidecar names the network's\n"
    "projection, else in network coordinates.\n"
    "\n"
    "Options:\n";

const char* const help_tail =
    "\n"
    "Exit status: 0 when the question was answered, 1 when the network cannot be\n"
    "read or the question has no answer (an unknown name, an unreachable node), 2\n"
    "for a bad command line.\n"
    "\n"
    "Examples:\n"
    "  quorvel-query gothenburg.qvl route Majorna G\xc3\xb6teborg\n"
    "  quorvel-query --block 116-117 --format geojson gothenburg.qvl route 15 433 232\n"
    "  quorvel-query --format csv gothenburg.qvl isochrones --by time 15 433\n"
    "  quorvel-query --format geojson gothenburg.qvl isochrones --by time --bands 5,10,20 12\n";

// Column of the help texts in the option part of --help.
constexpr int help_column = 35;

bool parse_block(const std::string& text, query_block* block) {
  size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  char* end = nullptr;
  std::string a = text.substr(0, dash), b = text.substr(dash + 1);
  if (a.empty() || b.empty()) return false;
  long va = std::strtol(a.c_str(), &end, 10);
  if (*end) return false;
  long vb = std::strtol(b.c_str(), &end, 10);
  if (*end) return false;
  if (va < 1 || va > 65535 || vb < 1 || vb > 65535) return false;
  block->a = static_cast<uint16_t>(va);
  block->b = static_cast<uint16_t>(vb);
  return true;
}

// Whether --buffer was given (it belongs to --bands).
bool buffer_given = false;

std::vector<tool_option> option_table(query_options& options, bool& help_wanted, bool& version_wanted) {
  return {
      {"--format", "text|json|geojson|csv",
       "output format (route: text, json, geojson;\nsearch and isochrones: csv, json, geojson, text)",
       [&options](const std::string& f) {
         if (f == "text")
           options.format = query_format::text;
         else if (f == "json")
           options.format = query_format::json;
         else if (f == "geojson")
           options.format = query_format::geojson;
         else if (f == "csv")
           options.format = query_format::csv;
         else
           tool_usage_error("unknown format '" + f + "' (text, json, geojson or csv)");
         options.format_given = true;
       }},
      {"--block", "A-B",
       "close the links between nodes A and B first, as the\nBlock command does (may be repeated)",
       [&options](const std::string& b) {
         query_block block;
         if (!parse_block(b, &block))
           tool_usage_error("--block takes two node numbers as A-B, not '" + b + "'");
         options.blocks.push_back(block);
       }},
      {"--by", "distance|time", "the measure of the isochrones",
       [&options](const std::string& by) {
         if (by == "distance")
           options.by_time = false;
         else if (by == "time")
           options.by_time = true;
         else
           tool_usage_error("--by takes distance or time, not '" + by + "'");
         options.by_given = true;
       }},
      {"--bands", "LIST",
       "isochrones: the upper ends of the bands, increasing, as\n5,10,20,40: minutes with --by time, "
       "kilometres with\n--by distance (default: the planner's bands)",
       [&options](const std::string& b) { options.bands = query_parse_bands(b); }},
      {"--buffer", "METRES",
       "isochrones --bands as GeoJSON: how far a band's polygon\nreaches around its links (default 200)",
       [&options](const std::string& b) {
         char* end = nullptr;
         double v = std::strtod(b.c_str(), &end);
         if (b.empty() || *end != '\0' || !(v > 0) || !(v < 1e6))
           tool_usage_error("--buffer takes a distance in metres above 0, not '" + b + "'");
         options.buffer_m = v;
         buffer_given = true;
       }},
      {"-h, --help", nullptr, "", [&help_wanted](const std::string&) { help_wanted = true; },
       "--help, --version"},
      {"--version", nullptr, nullptr, [&version_wanted](const std::string&) { version_wanted = true; }},
  };
}

int answer(int argc, char** argv) {
  query_options options;
  bool help = false, version = false;
  std::vector<tool_option> table = option_table(options, help, version);
  std::vector<std::string> words = tool_parse_options(table, argc, argv);
  if (help) {
    std::fputs(help_head, stdout);
    tool_print_options(stdout, table, help_column);
    std::fputs(help_tail, stdout);
    return 0;
  }
  if (version) {
    std::printf("quorvel-query %s\n", QUORVEL_VERSION);
    return 0;
  }
  if (words.size() < 2) tool_usage_error("a parameter file and a command are needed");
  std::string command = words[1];
  std::vector<std::string> points(words.begin() + 2, words.end());
  if (command == "route") {
    if (points.size() < 2) tool_usage_error("route needs FROM and TO");
    if (options.by_given) tool_usage_error("--by belongs to isochrones");
  } else if (command == "search") {
    if (points.size() != 1) tool_usage_error("search needs exactly one FROM");
  } else if (command == "info") {
    if (!points.empty()) tool_usage_error("info takes no further arguments");
  } else if (command == "isochrones") {
    if (points.empty()) tool_usage_error("isochrones needs at least one ORIGIN");
    if (!options.by_given) tool_usage_error("isochrones needs --by distance or --by time");
  } else {
    tool_usage_error("unknown command '" + command + "' (route, search, isochrones or info)");
  }
  if (command != "isochrones" && !options.bands.empty()) tool_usage_error("--bands belongs to isochrones");
  if (buffer_given && options.bands.empty()) tool_usage_error("--buffer belongs to isochrones --bands");
  if (command == "route" && options.format == query_format::csv)
    tool_usage_error("route is written as text, json or geojson");

  query_open_network(words[0]);
  std::vector<uint16_t> nodes;
  for (const std::string& p : points) nodes.push_back(query_resolve_node(p));
  query_apply_blocks(options.blocks);

  if (command == "route") return query_route(options, nodes);
  if (command == "search") return query_search(options, nodes[0]);
  if (command == "info") return query_info(options);
  return query_isochrones(options, nodes);
}

// The planner's code ends a run with program_exit; the loaders' fatal
// errors come through the message sink as tool errors.
int run(int argc, char** argv) {
  try {
    return answer(argc, argv);
  } catch (const program_exit_request& request) {
    return request.status;
  }
}

}  // namespace

int main(int argc, char** argv) { return tool_main("quorvel-query", argc, argv, run); }
