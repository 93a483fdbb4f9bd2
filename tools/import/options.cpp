// The command line of quorvel-import: one table drives the parsing and the
// option part of --help.
#include "options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "import.h"
#include "text.h"
#include "tool.h"

namespace importer {

namespace {

// Turns the whole of `value` into an int from `lo` to `hi`, or ends in a usage error that names
// `option` and quotes the text. The value is read as a long and checked before the cast, so the
// cast cannot change it. With bounds 0 to 100, "42" gives 42, while "42x", "4.2" and "101" are
// refused. Like strtol, it takes leading blanks and a sign.
int parse_int(const std::string& option, const std::string& value, int lo, int hi) {
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  // The empty string needs its own test: strtol then stops at the terminating null, so `*end`
  // looks like a complete number and the result would be 0.
  if (value.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    tool_usage_error(option + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not " + tool_quote(value));
  return static_cast<int>(v);
}

// The counterpart of parse_int for fractions, with the same rule that the whole text must be the
// number. The bounds lose any fraction in the message, so they should be whole numbers.
double parse_double(const std::string& option, const std::string& value, double lo, double hi) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  // The range test is written as a negated "inside" because strtod also reads "nan": a NaN fails
  // both comparisons and is refused, whereas `v < lo || v > hi` would let it through.
  if (value.empty() || *end != '\0' || errno != 0 || !(v >= lo && v <= hi))
    tool_usage_error(option + " needs a number from " + std::to_string(static_cast<int>(lo)) + " to " +
                     std::to_string(static_cast<int>(hi)) + ", not " + tool_quote(value));
  return v;
}

// Keeps empty pieces, so the result has one element more than `s` has separators: "a,,b" gives
// "a", "" and "b", and an empty string gives one empty piece. Callers decide themselves what an
// empty piece means.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    // When the separator ends the string, `start` equals the size here; substr allows that and
    // yields the last, empty piece.
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// Looks up a kind for an option that cannot go on without one. Kinds count from 1, so 0 is free to
// mean "no such name", and the result can index `kept` and `speed` directly.
int need_kind(const std::string& option, const std::string& name) {
  int k = kind_by_name(name);
  if (!k)
    tool_usage_error(option + ": unknown road kind " + tool_quote(name) +
                     " (the kinds are listed in --help)");
  return k;
}

// The main roads, and the car ferries that join them.
void set_main_roads(bool* kept) {
  // Relies on the numbering of the kinds: everything up to kind_tertiary_link is a main road, and
  // the ferry stands apart. A kind inserted before that point becomes a main road too. Each entry
  // is assigned, true or false, so this replaces a selection and does not add to it.
  for (int k = 1; k <= kind_count; ++k) kept[k] = k <= kind_tertiary_link || k == kind_ferry;
}

// Applies the items of --roads from left to right to a selection that starts empty.
// "motorway,trunk" keeps just those two, "+service" keeps the main roads and service, and
// "all,-track" keeps everything but tracks. The work is done on a local array and copied at the
// end, so a repeated --roads replaces the earlier one.
void parse_roads(options& o, const std::string& value) {
  bool kept[kind_count + 1] = {};
  bool first = true;
  for (const std::string& item : split(value, ',')) {
    if (item.empty()) continue;
    if (item[0] == '+' || item[0] == '-') {
      // A list that opens with a sign changes the default selection, so the main roads are filled
      // in first; without this "-ferry" would have nothing to remove from. Later signed items work
      // on what the list has built so far.
      if (first) set_main_roads(kept);
      kept[need_kind("--roads", item.substr(1))] = item[0] == '+';
    } else if (item == "main") {
      set_main_roads(kept);
    } else if (item == "all") {
      for (int k = 1; k <= kind_count; ++k) kept[k] = true;
    } else {
      kept[need_kind("--roads", item)] = true;
    }
    // Reached only by items that are not empty, so in ",+service" the signed item still counts as
    // the first.
    first = false;
  }
  // A list can be well formed and still leave nothing, as "motorway,-motorway" does. Index 0 is no
  // kind and is not looked at.
  bool any = false;
  for (int k = 1; k <= kind_count; ++k) any |= kept[k];
  if (!any) tool_usage_error("--roads " + tool_quote(value) + " keeps no road kind");
  // Copies kind_count + 1 entries, the unused index 0 included, so `o.kept` must have at least
  // that size.
  std::copy(std::begin(kept), std::end(kept), std::begin(o.kept));
}

// Splits FILE:LAYER, but only when the text as a whole is not an existing path, so a file with a
// colon in its name can still be given. "roads.gpkg:streets" becomes path "roads.gpkg" and layer
// "streets". Whether the path left over exists is not tested here; check_inputs looks at it before
// reading.
source_spec parse_source(const std::string& value) {
  source_spec s{value, ""};
  struct stat st;
  if (stat(value.c_str(), &st) != 0) {
    // The last colon separates, so earlier ones stay in the path. With nothing before or after it,
    // as in ":streets" or "roads.gpkg:", the text is kept whole and the layer stays empty.
    size_t colon = value.rfind(':');
    if (colon != std::string::npos && colon > 0 && colon + 1 < value.size()) {
      s.path = value.substr(0, colon);
      s.layer = value.substr(colon + 1);
    }
  }
  return s;
}

// Derives NAME from the output directory for runs without --name: "out/region" gives "region".
// What is left after the filter below meets the rule that --name sets for names typed by the user,
// with no blanks or slashes.
std::string default_name(const std::string& output) {
  std::string base = std::filesystem::path(output).lexically_normal().filename().string();
  if (base.empty() || base == "." || base == "..")
    base = std::filesystem::absolute(output).lexically_normal().filename().string();
  std::string name;
  // Other characters are dropped, not replaced: "my.region v2" becomes "myregionv2". The cast
  // matters because isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : base)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') name += c;
  return name.empty() ? "network" : name;
}

// print_help writes this text, then the option table, then help_tail. Options are described in the
// table beside their actions, so a new one needs no change here.
const char* const help_head =
    "Usage: quorvel-import [options] INPUT... -o DIR\n"
    "\n"
    "Builds a network directory that the planner opens as it is: LINKS, NODES,\n"
    "ROADTYPE, the SPEED/COLOR files COLOURS and COLOURBW, PLACES, PLACELST,\n"
    "BORDER, NAME.qvl and NAMEBW.QVL (the parameter files for colour and\n"
    "two-colour screens), NAME.geo.json (projection, offsets, units, sources,\n"
    "attribution and the named places), NAME.lines.fgb (the links' road geometry,\n"
    "for quorvel-query) and the help file hlpidx.dat: the standard pages and a\n"
    "last page about the network (sources, licences, date and figures).\n"
    "\n"
    "INPUT is an OpenStreetMap file (.osm.pbf, .osm, .osm.bz2, .osm.gz) or any line\n"
    "source that GDAL reads (GeoJSON, Shapefile, GeoPackage, FlatGeobuf, CSV with\n"
    "a WKT column, ...). FILE:LAYER reads one layer of FILE only.\n"
    "\n";

const char* const help_tail =
    "\n"
    "Exit status: 0 when the network was written, 1 when it could not be (bad\n"
    "input, an output that may not be replaced, data that does not fit), 2 for a\n"
    "bad command line, 128 + the signal's number when interrupted (SIGINT or\n"
    "SIGTERM; the temporary directory is removed).\n"
    "\n"
    "Examples:\n"
    "  quorvel-import luxembourg-latest.osm.pbf -o luxembourg\n"
    "  quorvel-import roads.gpkg --class-field klass --class-map 1=motorway,2=primary \\\n"
    "      --name-field namn --crs EPSG:3006 --places towns.shp --border coast.geojson \\\n"
    "      --attribution 'Road data: example agency, CC BY 4.0' -o region\n";

// Column of the help texts in the option part of --help.
constexpr int help_column = 27;

// The options; `help_wanted` and `version_wanted` are set by --help and
// --version.
std::vector<tool_option> option_table(options& o, bool& help_wanted, bool& version_wanted) {
  // These helpers build the table's actions. Each captures a reference to a field of the caller's
  // options, not a copy, so an action works after its helper has returned but must not outlive
  // that object. `set` overwrites, so the last value given stays.
  auto set = [](std::string& field) { return [&field](const std::string& v) { field = v; }; };
  // The argument is ignored, since flags take none. `value` is a parameter because some flags
  // switch a default off, as --no-osm-places does.
  auto on = [](bool& field, bool value) { return [&field, value](const std::string&) { field = value; }; };
  auto whole = [](int& field, const char* name, int lo, int hi) {
    return [&field, name, lo, hi](const std::string& v) { field = parse_int(name, v, lo, hi); };
  };
  // The division comes after the range check, so the bounds and the error message stay in the
  // user's units: --border-margin 5 is checked against 0 to 100 and stored as 0.05.
  auto number = [](double& field, const char* name, double lo, double hi, double divisor) {
    return [&field, name, lo, hi, divisor](const std::string& v) {
      field = parse_double(name, v, lo, hi) / divisor;
    };
  };
  // Appends where `set` overwrites, which is what makes --places and --border repeatable.
  auto source = [](std::vector<source_spec>& list) {
    return [&list](const std::string& v) { list.push_back(parse_source(v)); };
  };
  // The entries stand in the order of the --help sections, with tool_help_text holding the
  // headings between them. Parsing and help both use this list, so a default changed elsewhere
  // must be changed in the description here as well.
  return {
      tool_help_text("Output:"),
      {"-o, --output", "DIR",
       "the directory to write; it is written beside DIR\nand renamed into place when complete",
       set(o.output)},
      {"--name", "NAME", "NAME of NAME.qvl (default: the directory's name)",
       [&o](const std::string& v) {
         // An empty name is refused because parse_options takes an empty `o.name` to mean that
         // --name was not given.
         if (v.empty() || v.find_first_of("/\\ \t\n") != std::string::npos)
           tool_usage_error("--name needs a file name without blanks or slashes, not " + tool_quote(v));
         o.name = v;
       }},
      {"--force", nullptr, "replace DIR when it exists and is not empty", on(o.force, true)},
      {"--help-file", "FILE",
       "the standard help pages (default: the build's);\nthe page about the network is added",
       set(o.help_file)},
      {"--colours", "FILE",
       "the colours of COLOURS from FILE: 40 lines as the\n"
       "importer writes COLOURS, each a speed, a colour 0 to\n"
       "15 and a description; only the colours are taken\n"
       "(the speeds come from --speed). Default: the\n"
       "palette of the help's legend page. COLOURBW always\n"
       "has the default two colours",
       [&o](const std::string& v) {
         // The exception is turned into the tool's own failure message here, so it does not leave
         // the parser.
         try {
           o.colours = palette::read_colours_file(v);
         } catch (const palette::bad_file& e) {
           tool_fail(e.what());
         }
       }},
      {"--attribution", "TEXT",
       "the data's attribution for NAME.geo.json (repeatable;\nOpenStreetMap inputs add theirs by "
       "themselves)",
       [&o](const std::string& v) { o.attribution.push_back(v); }},
      tool_help_text("\nRoads:"),
      {"--roads", "LIST",
       "kinds to keep, comma-separated: kind names, 'main'\n"
       "(motorway to tertiary, their links and car ferries,\nthe default),\n"
       "'all', and +KIND or -KIND to add or remove one.\n"
       "Kinds: motorway motorway_link trunk trunk_link primary\n"
       "primary_link secondary secondary_link tertiary\n"
       "tertiary_link unclassified residential living_street\n"
       "service track ferry",
       [&o](const std::string& v) { parse_roads(o, v); }},
      {"--speed", "KIND=KMH",
       "travel speed of a kind (repeatable). Defaults:\n"
       "motorway 110, motorway_link 60, trunk 90, trunk_link 50,\n"
       "primary 70, primary_link 50, secondary 60,\n"
       "secondary_link 40, tertiary 50, tertiary_link 40,\n"
       "unclassified 40, residential 30, living_street 10,\n"
       "service 20, track 15, ferry 20",
       [&o](const std::string& v) {
         size_t eq = v.find('=');
         if (eq == std::string::npos) tool_usage_error("--speed needs KIND=KMH, not " + tool_quote(v));
         int k = need_kind("--speed", v.substr(0, eq));
         // The option text passed on includes the kind, so a bad speed in "motorway=fast" is
         // reported for "--speed motorway". The lower bound of 1 keeps a speed of zero out.
         o.speed[k] = parse_int("--speed " + v.substr(0, eq), v.substr(eq + 1), 1, 300);
         // Lets later code tell a speed the user chose from the default set in parse_options, even
         // when the two are equal.
         o.speed_given[k] = true;
       }},
      {"--bbox", "W,S,E,N",
       "keep only what lies inside this box (degrees west,\nsouth, east, north): roads are cut where they "
       "leave it",
       [&o](const std::string& v) {
         // Both area options fill the same `o.cut`, so a second area is refused rather than mixed
         // with the first.
         if (o.cut.given) tool_usage_error("--bbox and --polygon: give one area");
         parse_bbox(v, o.cut);
       }},
      {"--polygon", "FILE",
       "keep only what lies inside the outline in FILE: a\nGeoJSON Polygon or MultiPolygon, or a .poly file",
       [&o](const std::string& v) {
         if (o.cut.given) tool_usage_error("--bbox and --polygon: give one area");
         read_polygon(v, o.cut);
       }},
      {"--tolerance", "METRES",
       "how far a simplified road may stray from its real\nshape (Douglas-Peucker; default 40)",
       number(o.tolerance, "--tolerance", 0, 100000, 1)},
      {"--max-tolerance", "METRES",
       "how far the tolerance may be raised to fit the\nplanner's limits before kinds are dropped (default "
       "400)",
       number(o.max_tolerance, "--max-tolerance", 0, 100000, 1)},
      {"--min-component", "N", "drop pieces of network with fewer than N nodes",
       whole(o.min_component, "--min-component", 0, 1000000)},
      {"--strongly-connected", nullptr,
       "keep only the largest part in which every node can be\n"
       "reached from every other (drops one-way roads cut off\n"
       "at the edge of the data, from or to which no route\n"
       "leads)",
       on(o.strongly_connected, true)},
      {"--time-percentage", "N",
       "weight of time in the route cost, 0 (shortest) to\n100 (fastest, the default): parameter line 6",
       whole(o.time_percentage, "--time-percentage", 0, 100)},
      {"--max-nodes", "N", "fit into fewer nodes or links than the planner's\n32767 and 65535",
       whole(o.max_nodes, "--max-nodes", 2, 32767), "--max-nodes N, --max-links N"},
      {"--max-links", "N", nullptr, whole(o.max_links, "--max-links", 1, 65535)},
      tool_help_text("\n"
                     "One-way roads: oneway=yes, true or 1 are one-way along the line, -1 against it;\n"
                     "reversible and alternating roads count as two-way; roundabouts and motorways are\n"
                     "one-way unless oneway=no says otherwise. Ways closed to cars (access, motorcar or\n"
                     "motor_vehicle no or private) and areas (area=yes) are left out. A GDAL layer\n"
                     "without the one-way field is two-way throughout; the summary warns when a\n"
                     "source's roads come out mostly one-way.\n"
                     "\n"
                     "Fields of GDAL line sources (the defaults are the OpenStreetMap tag names):"),
      {"--class-field", "F", "road class (default highway)",
       [&o](const std::string& v) { o.class_field = v, o.class_field_given = !v.empty(); }},
      {"--name-field", "F", "street name (default name)", set(o.name_field)},
      {"--ref-field", "F", "road number (default ref)", set(o.ref_field)},
      {"--oneway-field", "F", "one-way (default oneway; a layer without it is two-way)",
       [&o](const std::string& v) { o.oneway_field = v, o.oneway_field_given = !v.empty(); }},
      {"--junction-field", "F", "roundabout=junction (default junction)", set(o.junction_field)},
      {"--speed-field", "F",
       "speed in km/h; sets each kind's speed to the\n"
       "length-weighted mean of its roads, and without a class\n"
       "field picks the kind from the speed",
       set(o.speed_field)},
      {"--class-map", "V=KIND,...",
       "class values to kinds (repeatable); OpenStreetMap\nhighway values map by themselves",
       [&o](const std::string& v) {
         for (const std::string& item : split(v, ',')) {
           // Splits at the last '=', since a class value may contain one and a kind name does not:
           // "a=b=primary" maps "a=b" to primary. A value with a comma cannot be given, because
           // the list is split there first.
           size_t eq = item.rfind('=');
           if (eq == std::string::npos)
             tool_usage_error("--class-map needs VALUE=KIND, not " + tool_quote(item));
           // A value mapped twice keeps the later kind. Unlike in --roads, an empty item, such as
           // one after a trailing comma, is an error because it has no '='.
           o.class_map[item.substr(0, eq)] = need_kind("--class-map", item.substr(eq + 1));
         }
       }},
      {"--oneway-map", "V=DIR,...",
       "one-way values: DIR is forward, backward, both or\n"
       "closed (repeatable); adds to the OpenStreetMap values.\n"
       "An empty V maps features without a value (=both)",
       [&o](const std::string& v) {
         for (const std::string& item : split(v, ',')) {
           size_t eq = item.rfind('=');
           // An item without '=' gets an empty direction, which matches none of the words below
           // and so ends in the same error as a misspelt one.
           std::string dir = eq == std::string::npos ? "" : item.substr(eq + 1);
           // Codes: 1 is open along the line, -1 against it, 0 both ways and 2 closed. 9 only
           // marks an unknown word and does not reach the map.
           int d = dir == "forward"    ? 1
                   : dir == "backward" ? -1
                   : dir == "both"     ? 0
                   : dir == "closed"   ? 2
                                       : 9;
           if (d == 9)
             tool_usage_error("--oneway-map needs VALUE=forward, backward, both or closed, not " +
                              tool_quote(item));
           // With "=both" the key is the empty string, the entry for features without a value.
           o.oneway_map[item.substr(0, eq)] = d;
         }
       }},
      {"--default-kind", "KIND", "kind of features whose class is missing or unknown",
       [&o](const std::string& v) { o.default_kind = need_kind("--default-kind", v); }},
      {"--source-crs", "CRS",
       "the CRS of sources whose files do not say it (CSV,\n"
       "Shapefiles without .prj, GeoJSON in a national grid);\n"
       "files that declare a CRS keep their own",
       set(o.source_crs)},
      tool_help_text("\nProjection:"),
      {"--crs", "CRS",
       "a metric projected CRS (EPSG:27700, EPSG:28992,\n"
       "EPSG:3006, a PROJ string, ...). Default: a transverse\n"
       "Mercator projection centred on the data. Coordinates\n"
       "are written in units of 100 m; with --crs they are the\n"
       "CRS's own coordinates when those fit. The planner shows\n"
       "them in metres, tens or hundreds of metres (parameter\n"
       "line 8), whichever keeps every figure to 5 digits.",
       set(o.crs)},
      tool_help_text("\nPlaces (the labelled places of the map):"),
      {"--places", "FILE[:LAYER]",
       "a point source with names (repeatable); OpenStreetMap\nfiles give their place nodes",
       source(o.places)},
      {"--no-osm-places", nullptr, "leave out the place nodes of OpenStreetMap inputs",
       on(o.osm_places, false)},
      {"--place-kinds", "LIST", "OpenStreetMap place values to take (default\ncity,town,village,suburb)",
       [&o](const std::string& v) { o.place_kinds = split(v, ','); }},
      {"--place-name-field", "F", "(default name)", set(o.place_name_field)},
      {"--place-population-field", "F", "(default population)", set(o.place_population_field)},
      {"--place-kind-field", "F", "(default: place, featureCode or feature_code,\nwhichever the layer has)",
       set(o.place_kind_field)},
      {"--place-short-name-field", "F", "a shorter name for labels (default short_name)",
       set(o.place_short_name_field)},
      {"--all-places", nullptr, "keep places whose labels would overlap on the full map",
       on(o.declutter, false)},
      {"--max-places", "N", "keep the N largest places at most",
       whole(o.max_places, "--max-places", 0, 1000000)},
      tool_help_text("\nBorder (coast and boundary lines of the map):"),
      {"--border", "FILE[:LAYER]",
       "any line or polygon source, TopoJSON included\n"
       "(repeatable); of an OpenStreetMap file every way\n"
       "and multipolygon ring is taken",
       source(o.borders)},
      {"--no-osm-border", nullptr, "leave out the boundaries and coastlines of\nOpenStreetMap inputs",
       on(o.osm_borders, false)},
      {"--admin-level", "N", "boundaries of OpenStreetMap road files up to this\nadmin_level (default 4)",
       whole(o.admin_level, "--admin-level", 1, 12)},
      {"--border-margin", "PERCENT", "how far beyond the roads border and places are kept\n(default 5)",
       number(o.border_margin, "--border-margin", 0, 100, 100)},
      tool_help_text(""),
      {"--quiet", nullptr, "no summary; --no-progress: no progress bars", on(o.quiet, true)},
      {"--no-progress", nullptr, nullptr, on(o.progress, false)},
      {"-h, --help", nullptr, "", on(help_wanted, true), "--help, --version"},
      {"--version", nullptr, nullptr, on(version_wanted, true)},
  };
}

}  // namespace

// The options object and the two flags are there only to give the table's actions something to
// refer to; their values are not used.
void print_help() {
  options o;
  bool help = false, version = false;
  std::fputs(help_head, stdout);
  tool_print_options(stdout, option_table(o, help, version), help_column);
  std::fputs(help_tail, stdout);
}

// Sets the defaults, lets the table's actions overwrite them, then checks what only the complete
// command line can show, such as a missing input. For --help and --version it returns early with
// `exit_now` set to 0, and the caller must test that before using the rest.
options parse_options(int argc, char** argv) {
  options o;
  // The defaults must be in place before tool_parse_options runs, or they would wipe out what
  // --roads and --speed have set.
  set_main_roads(o.kept);
  for (int k = 1; k <= kind_count; ++k) o.speed[k] = kind_of(k).speed;
  bool help = false, version = false;
  std::vector<std::string> rest = tool_parse_options(option_table(o, help, version), argc, argv);
  // Tested before the checks for input and output, so --help works on its own. It also comes
  // before --version and wins when both are given.
  if (help) {
    print_help();
    o.exit_now = 0;
    return o;
  }
  if (version) {
    std::printf("quorvel-import %s\n", QUORVEL_VERSION);
    o.exit_now = 0;
    return o;
  }
  // The arguments left over are the inputs, and FILE:LAYER is split for them as it is for --places
  // and --border.
  for (const std::string& input : rest) o.inputs.push_back(parse_source(input));
  if (o.inputs.empty()) tool_usage_error("no input given");
  if (o.output.empty()) tool_usage_error("no output directory given: use -o DIR");
  // Keeps the upper limit from lying below the starting tolerance: --tolerance 500 alone would
  // otherwise stand above the default limit of 400, so the limit becomes 500.
  if (o.max_tolerance < o.tolerance) o.max_tolerance = o.tolerance;
  // Noted before the default is filled in, because afterwards `o.name` no longer shows whether the
  // user chose it, and check_output_names is told which it was.
  const bool name_given = !o.name.empty();
  if (!name_given) o.name = default_name(o.output);
  check_output_names(o, name_given);
  return o;
}

}  // namespace importer
