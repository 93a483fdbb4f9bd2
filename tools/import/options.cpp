// The command line of quorvel-import.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "import.h"

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "unknown"
#endif

namespace importer {

void fail(const std::string& message) { throw import_error(message); }

void print_help() {
  std::printf(
      "Usage: quorvel-import [options] INPUT... -o DIR\n"
      "\n"
      "Builds a network directory that the planner opens as it is: LINKS, NODES,\n"
      "ROADTYPES, the SPEED/COLOR files COLOURS and COLOURBW, PLACES, PLACELST,\n"
      "BORDER, NAME.qvl and NAMEBW.QVL (the parameter files for colour and\n"
      "two-colour screens), NAME.geo.json (projection, offsets, units, sources and\n"
      "attribution) and the help file hlpidx.dat.\n"
      "\n"
      "INPUT is an OpenStreetMap file (.osm.pbf, .osm, .osm.bz2, .osm.gz) or any line\n"
      "source that GDAL reads (GeoJSON, Shapefile, GeoPackage, FlatGeobuf, CSV with\n"
      "a WKT column, ...). FILE:LAYER reads one layer of FILE only.\n"
      "\n"
      "Output:\n"
      "  -o, --output DIR         the directory to write; it is written beside DIR\n"
      "                           and renamed into place when complete\n"
      "  --name NAME              NAME of NAME.qvl (default: the directory's name)\n"
      "  --force                  replace DIR when it exists and is not empty\n"
      "  --help-file FILE         the help file to copy (default: the one the build made)\n"
      "  --colours FILE           the colours of COLOURS from FILE: 40 lines as the\n"
      "                           importer writes COLOURS, each a speed, a colour 0 to\n"
      "                           15 and a description; only the colours are taken\n"
      "                           (the speeds come from --speed). Default: the\n"
      "                           palette of the help's legend page. COLOURBW always\n"
      "                           has the default two colours\n"
      "  --attribution TEXT       the data's attribution for NAME.geo.json (repeatable;\n"
      "                           OpenStreetMap inputs add theirs by themselves)\n"
      "\n"
      "Roads:\n"
      "  --roads LIST             kinds to keep, comma-separated: kind names, 'main'\n"
      "                           (motorway to tertiary and their links, the default),\n"
      "                           'all', and +KIND or -KIND to add or remove one.\n"
      "                           Kinds: motorway motorway_link trunk trunk_link primary\n"
      "                           primary_link secondary secondary_link tertiary\n"
      "                           tertiary_link unclassified residential living_street\n"
      "                           service track ferry\n"
      "  --speed KIND=KMH         travel speed of a kind (repeatable). Defaults:\n"
      "                           motorway 110, motorway_link 60, trunk 90, trunk_link 50,\n"
      "                           primary 70, primary_link 50, secondary 60,\n"
      "                           secondary_link 40, tertiary 50, tertiary_link 40,\n"
      "                           unclassified 40, residential 30, living_street 10,\n"
      "                           service 20, track 15, ferry 20\n"
      "  --tolerance METRES       how far a simplified road may stray from its real\n"
      "                           shape (Douglas-Peucker; default 40)\n"
      "  --max-tolerance METRES   how far the tolerance may be raised to fit the\n"
      "                           planner's limits before kinds are dropped (default 400)\n"
      "  --min-component N        drop pieces of network with fewer than N nodes\n"
      "  --strongly-connected     keep only the largest part in which every node can be\n"
      "                           reached from every other (drops one-way roads cut off\n"
      "                           at the edge of the data, from or to which no route\n"
      "                           leads)\n"
      "  --time-percentage N      weight of time in the route cost, 0 (shortest) to\n"
      "                           100 (fastest, the default): parameter line 6\n"
      "  --max-nodes N, --max-links N\n"
      "                           fit into fewer nodes or links than the planner's\n"
      "                           32767 and 65535\n"
      "\n"
      "One-way roads: oneway=yes, true or 1 are one-way along the line, -1 against it;\n"
      "reversible and alternating roads count as two-way; roundabouts and motorways are\n"
      "one-way unless oneway=no says otherwise. Ways closed to cars (access, motorcar or\n"
      "motor_vehicle no or private) and areas (area=yes) are left out.\n"
      "\n"
      "Fields of GDAL line sources (the defaults are the OpenStreetMap tag names):\n"
      "  --class-field F          road class (default highway)\n"
      "  --name-field F           street name (default name)\n"
      "  --ref-field F            road number (default ref)\n"
      "  --oneway-field F         one-way (default oneway)\n"
      "  --junction-field F       roundabout=junction (default junction)\n"
      "  --speed-field F          speed in km/h; sets each kind's speed to the\n"
      "                           length-weighted mean of its roads, and without a class\n"
      "                           field picks the kind from the speed\n"
      "  --class-map V=KIND,...   class values to kinds (repeatable); OpenStreetMap\n"
      "                           highway values map by themselves\n"
      "  --oneway-map V=DIR,...   one-way values: DIR is forward, backward, both or\n"
      "                           closed (repeatable); adds to the OpenStreetMap values\n"
      "  --default-kind KIND      kind of features whose class is missing or unknown\n"
      "  --source-crs CRS         the sources' CRS when their files do not say it\n"
      "\n"
      "Projection:\n"
      "  --crs CRS                a metric projected CRS (EPSG:27700, EPSG:28992,\n"
      "                           EPSG:3006, a PROJ string, ...). Default: a transverse\n"
      "                           Mercator projection centred on the data. Coordinates\n"
      "                           are written in units of 100 m; with --crs they are the\n"
      "                           CRS's own coordinates when those fit.\n"
      "\n"
      "Places (the labelled places of the map):\n"
      "  --places FILE[:LAYER]    a point source with names (repeatable)\n"
      "  --no-osm-places          leave out the place nodes of OpenStreetMap inputs\n"
      "  --place-kinds LIST       OpenStreetMap place values to take (default\n"
      "                           city,town,village,suburb)\n"
      "  --place-name-field F     (default name)\n"
      "  --place-population-field F  (default population)\n"
      "  --place-kind-field F     (default: none)\n"
      "  --all-places             keep places whose labels would overlap on the full map\n"
      "  --max-places N           keep the N largest places at most\n"
      "\n"
      "Border (coast and boundary lines of the map):\n"
      "  --border FILE[:LAYER]    any line or polygon source, TopoJSON included\n"
      "                           (repeatable)\n"
      "  --no-osm-border          leave out the boundaries and coastlines of\n"
      "                           OpenStreetMap inputs\n"
      "  --admin-level N          OpenStreetMap boundaries up to this admin_level\n"
      "                           (default 4)\n"
      "  --border-margin PERCENT  how far beyond the roads border and places are kept\n"
      "                           (default 5)\n"
      "\n"
      "  --quiet                  no summary; --no-progress: no progress bars\n"
      "  --help, --version\n"
      "\n"
      "Examples:\n"
      "  quorvel-import luxembourg-latest.osm.pbf -o luxembourg\n"
      "  quorvel-import roads.gpkg --class-field klass --class-map 1=motorway,2=primary \\\n"
      "      --name-field namn --crs EPSG:3006 --places towns.shp --border coast.geojson \\\n"
      "      --attribution 'Road data: example agency, CC BY 4.0' -o region\n");
}

namespace {

int parse_int(const std::string& option, const std::string& value, int lo, int hi) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    fail(option + " needs a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi) + ", not '" + value + "'");
  return (int)v;
}

double parse_double(const std::string& option, const std::string& value, double lo, double hi) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || errno != 0 || !(v >= lo && v <= hi))
    fail(option + " needs a number from " + std::to_string((int)lo) + " to " +
         std::to_string((int)hi) + ", not '" + value + "'");
  return v;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

int need_kind(const std::string& option, const std::string& name) {
  int k = kind_by_name(name);
  if (!k) fail(option + ": unknown road kind '" + name + "' (see --help for the kinds)");
  return k;
}

void set_main_roads(bool* kept) {
  for (int k = 1; k <= kind_count; ++k) kept[k] = k <= kind_tertiary_link;
}

void parse_roads(options& o, const std::string& value) {
  bool kept[kind_count + 1] = {};
  bool first = true;
  for (const std::string& item : split(value, ',')) {
    if (item.empty()) continue;
    if (item[0] == '+' || item[0] == '-') {
      if (first) set_main_roads(kept);
      kept[need_kind("--roads", item.substr(1))] = item[0] == '+';
    } else if (item == "main") {
      set_main_roads(kept);
    } else if (item == "all") {
      for (int k = 1; k <= kind_count; ++k) kept[k] = true;
    } else {
      kept[need_kind("--roads", item)] = true;
    }
    first = false;
  }
  bool any = false;
  for (int k = 1; k <= kind_count; ++k) any |= kept[k];
  if (!any) fail("--roads '" + value + "' keeps no road kind");
  std::copy(std::begin(kept), std::end(kept), std::begin(o.kept));
}

source_spec parse_source(const std::string& value) {
  source_spec s{value, ""};
  struct stat st;
  if (stat(value.c_str(), &st) != 0) {
    size_t colon = value.rfind(':');
    if (colon != std::string::npos && colon > 0 && colon + 1 < value.size()) {
      s.path = value.substr(0, colon);
      s.layer = value.substr(colon + 1);
    }
  }
  return s;
}

std::string default_name(const std::string& output) {
  std::string base = std::filesystem::path(output).lexically_normal().filename().string();
  if (base.empty() || base == "." || base == "..")
    base = std::filesystem::absolute(output).lexically_normal().filename().string();
  std::string name;
  for (char c : base)
    if (std::isalnum((unsigned char)c) || c == '_' || c == '-') name += c;
  return name.empty() ? "network" : name;
}

}  // namespace

options parse_options(int argc, char** argv) {
  options o;
  set_main_roads(o.kept);
  for (int k = 1; k <= kind_count; ++k) o.speed[k] = kind_of(k).speed;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool has_inline = false;
    if (a.rfind("--", 0) == 0) {
      size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
        has_inline = true;
      }
    }
    auto arg = [&]() -> std::string {
      if (has_inline) return value;
      if (i + 1 >= args.size()) fail(a + " needs a value (see --help)");
      return args[++i];
    };
    auto flag = [&]() {
      if (has_inline) fail(a + " takes no value");
    };
    if (a == "--help" || a == "-h") {
      print_help();
      o.exit_now = 0;
      return o;
    } else if (a == "--version") {
      std::printf("quorvel-import %s\n", QUORVEL_VERSION);
      o.exit_now = 0;
      return o;
    } else if (a == "-o" || a == "--output") {
      o.output = arg();
    } else if (a == "--name") {
      o.name = arg();
      if (o.name.empty() || o.name.find_first_of("/\\ \t\n") != std::string::npos)
        fail("--name needs a file name without blanks or slashes, not '" + o.name + "'");
    } else if (a == "--force") {
      flag(), o.force = true;
    } else if (a == "--quiet") {
      flag(), o.quiet = true;
    } else if (a == "--no-progress") {
      flag(), o.progress = false;
    } else if (a == "--roads") {
      parse_roads(o, arg());
    } else if (a == "--speed") {
      std::string v = arg();
      size_t eq = v.find('=');
      if (eq == std::string::npos) fail("--speed needs KIND=KMH, not '" + v + "'");
      int k = need_kind("--speed", v.substr(0, eq));
      o.speed[k] = parse_int("--speed " + v.substr(0, eq), v.substr(eq + 1), 1, 300);
      o.speed_given[k] = true;
    } else if (a == "--tolerance") {
      o.tolerance = parse_double(a, arg(), 0, 100000);
    } else if (a == "--max-tolerance") {
      o.max_tolerance = parse_double(a, arg(), 0, 100000);
    } else if (a == "--min-component") {
      o.min_component = parse_int(a, arg(), 0, 1000000);
    } else if (a == "--strongly-connected") {
      flag(), o.strongly_connected = true;
    } else if (a == "--time-percentage") {
      o.time_percentage = parse_int(a, arg(), 0, 100);
    } else if (a == "--max-nodes") {
      o.max_nodes = parse_int(a, arg(), 2, 32767);
    } else if (a == "--max-links") {
      o.max_links = parse_int(a, arg(), 1, 65535);
    } else if (a == "--crs") {
      o.crs = arg();
    } else if (a == "--source-crs") {
      o.source_crs = arg();
    } else if (a == "--class-field") {
      o.class_field = arg(), o.class_field_given = !o.class_field.empty();
    } else if (a == "--name-field") {
      o.name_field = arg();
    } else if (a == "--ref-field") {
      o.ref_field = arg();
    } else if (a == "--oneway-field") {
      o.oneway_field = arg();
    } else if (a == "--junction-field") {
      o.junction_field = arg();
    } else if (a == "--speed-field") {
      o.speed_field = arg();
    } else if (a == "--class-map") {
      for (const std::string& item : split(arg(), ',')) {
        size_t eq = item.rfind('=');
        if (eq == std::string::npos) fail("--class-map needs VALUE=KIND, not '" + item + "'");
        o.class_map[item.substr(0, eq)] = need_kind("--class-map", item.substr(eq + 1));
      }
    } else if (a == "--oneway-map") {
      for (const std::string& item : split(arg(), ',')) {
        size_t eq = item.rfind('=');
        std::string dir = eq == std::string::npos ? "" : item.substr(eq + 1);
        int d = dir == "forward" ? 1 : dir == "backward" ? -1 : dir == "both" ? 0 : dir == "closed" ? 2 : 9;
        if (d == 9)
          fail("--oneway-map needs VALUE=forward, backward, both or closed, not '" + item + "'");
        o.oneway_map[item.substr(0, eq)] = d;
      }
    } else if (a == "--default-kind") {
      o.default_kind = need_kind(a, arg());
    } else if (a == "--places") {
      o.places.push_back(parse_source(arg()));
    } else if (a == "--no-osm-places") {
      flag(), o.osm_places = false;
    } else if (a == "--place-kinds") {
      o.place_kinds = split(arg(), ',');
    } else if (a == "--place-name-field") {
      o.place_name_field = arg();
    } else if (a == "--place-population-field") {
      o.place_population_field = arg();
    } else if (a == "--place-kind-field") {
      o.place_kind_field = arg();
    } else if (a == "--all-places") {
      flag(), o.declutter = false;
    } else if (a == "--max-places") {
      o.max_places = parse_int(a, arg(), 0, 1000000);
    } else if (a == "--border") {
      o.borders.push_back(parse_source(arg()));
    } else if (a == "--no-osm-border") {
      flag(), o.osm_borders = false;
    } else if (a == "--admin-level") {
      o.admin_level = parse_int(a, arg(), 1, 12);
    } else if (a == "--border-margin") {
      o.border_margin = parse_double(a, arg(), 0, 100) / 100.0;
    } else if (a == "--attribution") {
      o.attribution.push_back(arg());
    } else if (a == "--help-file") {
      o.help_file = arg();
    } else if (a == "--colours") {
      try {
        o.colours = palette::read_colours_file(arg());
      } catch (const palette::bad_file& e) {
        fail(e.what());
      }
    } else if (a.size() > 1 && a[0] == '-') {
      fail("unknown option " + a + " (see --help)");
    } else {
      o.inputs.push_back(parse_source(a));
    }
  }
  if (o.inputs.empty()) fail("no input given (see --help)");
  if (o.output.empty()) fail("no output directory given: use -o DIR (see --help)");
  if (o.max_tolerance < o.tolerance) o.max_tolerance = o.tolerance;
  if (o.name.empty()) o.name = default_name(o.output);
  return o;
}

}  // namespace importer
