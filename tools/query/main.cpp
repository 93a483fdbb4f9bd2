// quorvel-query: routes, searches and isochrones from the command line, on the
// planner's own parameter file, loader and search, so that its figures are the
// planner's figures.
//
//   quorvel-query [options] PARAMFILE route FROM TO [VIA ...]
//   quorvel-query [options] PARAMFILE search FROM
//   quorvel-query [options] PARAMFILE isochrones --by distance|time ORIGIN [ORIGIN ...]
//
// The trip of `route` visits FROM, then every VIA in the order given, then TO.
// Nodes are given by number or by name (see query_names.cpp). File names in the
// parameter file are taken relative to the parameter file's own directory.
//
// Exit status: 0 on success, 1 when the network cannot be read or a question
// has no answer (unknown name, unreachable node), 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "network/network.h"
#include "platform/platform.h"
#include "query.h"
#include "route/route.h"
#include "ui/ui.h"

namespace {

const char* usage_text =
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
    "  isochrones --by distance|time ORIGIN [ORIGIN ...]\n"
    "                            per node the smallest distance or time over the origins and\n"
    "                            its band colour entry (25 to 31), as IsoDis and IsoTim do\n"
    "\n"
    "FROM, TO, VIA and ORIGIN are node numbers, or place names matched case-insensitively\n"
    "against the place list and the node names of the PLACES file.\n"
    "\n"
    "Options:\n"
    "  --format text|json|geojson|csv   output format (route: text, json, geojson;\n"
    "                                   search and isochrones: csv, json, geojson, text)\n"
    "  --block A-B                      close the links between nodes A and B first, as the\n"
    "                                   Block command does (may be repeated)\n"
    "  --by distance|time               the measure of the isochrones\n"
    "  --help, --version\n"
    "\n"
    "Examples:\n"
    "  quorvel-query gothenburg.qvl route Majorna G\xc3\xb6teborg\n"
    "  quorvel-query --block 115-123 --format geojson gothenburg.qvl route 12 407 230\n"
    "  quorvel-query --format csv gothenburg.qvl isochrones --by time 12 407\n";

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "quorvel-query: %s\n(see quorvel-query --help)\n", message.c_str());
  program_exit(2);
}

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
  block->a = (uint16_t)va;
  block->b = (uint16_t)vb;
  return true;
}

int run(int argc, char** argv) {
  query_options options;
  std::vector<std::string> words;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> std::string {
      std::string prefix = std::string(name) + "=";
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      if (i + 1 >= argc) usage_error(std::string(name) + " needs a value");
      return argv[++i];
    };
    auto is = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("quorvel-query %s\n", QUORVEL_VERSION);
      return 0;
    } else if (is("--format")) {
      std::string f = value("--format");
      if (f == "text") options.format = query_format::text;
      else if (f == "json") options.format = query_format::json;
      else if (f == "geojson") options.format = query_format::geojson;
      else if (f == "csv") options.format = query_format::csv;
      else usage_error("unknown format '" + f + "' (text, json, geojson or csv)");
      options.format_given = true;
    } else if (is("--block")) {
      std::string b = value("--block");
      query_block block;
      if (!parse_block(b, &block)) usage_error("--block takes two node numbers as A-B, not '" + b + "'");
      options.blocks.push_back(block);
    } else if (is("--by")) {
      std::string by = value("--by");
      if (by == "distance") options.by_time = false;
      else if (by == "time") options.by_time = true;
      else usage_error("--by takes distance or time, not '" + by + "'");
      options.by_given = true;
    } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      usage_error("unknown option '" + arg + "'");
    } else {
      words.push_back(arg);
    }
  }
  if (words.size() < 2) usage_error("a parameter file and a command are needed");
  std::string command = words[1];
  std::vector<std::string> points(words.begin() + 2, words.end());
  if (command == "route") {
    if (points.size() < 2) usage_error("route needs FROM and TO");
    if (options.by_given) usage_error("--by belongs to isochrones");
  } else if (command == "search") {
    if (points.size() != 1) usage_error("search needs exactly one FROM");
  } else if (command == "info") {
    if (!points.empty()) usage_error("info takes no further arguments");
  } else if (command == "isochrones") {
    if (points.empty()) usage_error("isochrones needs at least one ORIGIN");
    if (!options.by_given) usage_error("isochrones needs --by distance or --by time");
  } else {
    usage_error("unknown command '" + command + "' (route, search, isochrones or info)");
  }
  if (command == "route" && options.format == query_format::csv)
    usage_error("route is written as text, json or geojson");

  query_open_network(words[0]);
  std::vector<uint16_t> nodes;
  for (const std::string& p : points) nodes.push_back(query_resolve_node(p));
  query_apply_blocks(options.blocks);

  if (command == "route") return query_route(options, nodes);
  if (command == "search") return query_search(options, nodes[0]);
  if (command == "info") return query_info(options);
  return query_isochrones(options, nodes);
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    status = run(argc, argv);
  } catch (const program_exit_request& request) {
    status = request.status;
  }
  std::fflush(stdout);
  return status;
}
