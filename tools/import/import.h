// quorvel-import: turns map data into a network directory for the planner.
//
// The importer runs in phases: the sources are read into a common form
// (vertices in longitude/latitude, ways made of vertex indices, places and
// border lines), projected, turned into a network that fits the planner's
// limits, and written to a temporary directory that is renamed when complete.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/files.h"
#include "tool.h"
#include "write/palette.h"

namespace importer {

// ---------------------------------------------------------------- road kinds
constexpr int kind_count = 16;
enum kind_id : uint8_t {
  kind_none = 0,
  kind_motorway = 1,
  kind_motorway_link,
  kind_trunk,
  kind_trunk_link,
  kind_primary,
  kind_primary_link,
  kind_secondary,
  kind_secondary_link,
  kind_tertiary,
  kind_tertiary_link,
  kind_unclassified,
  kind_residential,
  kind_living_street,
  kind_service,
  kind_track,
  kind_ferry
};
struct kind_info {
  const char* name;  // the OpenStreetMap highway value (or "ferry")
  int speed;         // default speed, km/h (the colours are the palette's, palette.h)
  int drop_rank;     // order in which kinds are dropped to fit (1 = first)
};
const kind_info& kind_of(int kind);         // kind 1..16
int kind_by_name(const std::string& name);  // 0 when unknown
// The kinds an OpenStreetMap highway value maps to ("road" counts as
// unclassified); 0 for values that are no road for cars.
int kind_from_highway(const std::string& value);

// ---------------------------------------------------------------- options
// The area an import is cut to while reading (--bbox, --polygon), in
// longitude and latitude: roads are cut where they leave it, places
// outside it left out.
using ring = std::vector<std::pair<double, double>>;
struct area {
  bool given = false;
  double west = -180, south = -90, east = 180, north = 90;  // the outline's box
  std::vector<ring> rings;                                  // --polygon (even-odd: holes too)
  std::string description;                                  // the option, for messages
  bool inside(double lon, double lat) const;
};
// Both refuse what they cannot use with a usage error (status 2).
void parse_bbox(const std::string& value, area& a);
void read_polygon(const std::string& path, area& a);

struct source_spec {
  std::string path;
  std::string layer;  // empty: every layer
};
struct options {
  std::vector<source_spec> inputs;
  std::string output;
  std::string name;                // NAME of NAME.qvl; default from the output directory
  size_t name_shortened_from = 0;  // the default NAME's length before it was cut to fit; 0 if not
  bool force = false;              // replace an existing output directory
  bool quiet = false;
  bool progress = true;  // progress bars when standard error is a terminal

  bool kept[kind_count + 1] = {};  // --roads
  int speed[kind_count + 1] = {};  // km/h per kind
  bool speed_given[kind_count + 1] = {};
  std::string crs;          // --crs; empty: transverse Mercator on the data
  std::string source_crs;   // --source-crs: the CRS of OGR inputs that declare none
  double tolerance = 40.0;  // metres, Douglas-Peucker
  double max_tolerance = 400.0;
  int min_component = 0;            // nodes; smaller components are dropped
  bool strongly_connected = false;  // keep only the largest strongly connected part
  int time_percentage = 100;        // parameter line 6
  area cut;                         // --bbox, --polygon
  int max_nodes = 32767;
  int max_links = 65535;

  // Field names of OGR line sources (empty: not used).
  std::string class_field = "highway", name_field = "name", ref_field = "ref", oneway_field = "oneway",
              speed_field, junction_field = "junction";
  bool class_field_given = false;
  bool oneway_field_given = false;
  std::map<std::string, int> class_map;   // class value -> kind
  std::map<std::string, int> oneway_map;  // value -> +1, 0, -1, or 2 (closed)
  int default_kind = 0;                   // kind of features without a class

  // Places.
  std::vector<source_spec> places;
  bool osm_places = true;  // place nodes of OSM inputs
  std::string place_name_field = "name", place_population_field = "population", place_kind_field,
              place_short_name_field = "short_name";
  std::vector<std::string> place_kinds = {"city", "town", "village", "suburb"};
  bool declutter = true;
  int max_places = 0;  // 0: no limit

  // Border.
  std::vector<source_spec> borders;
  bool osm_borders = true;      // boundaries and coastlines of OSM inputs
  int admin_level = 4;          // boundaries up to this admin_level
  double border_margin = 0.05;  // share of the extent

  std::vector<std::string> attribution;
  std::string help_file;
  palette::colours colours = palette::default_colours(false);  // of COLOURS; --colours FILE
  int exit_now = -1;                                           // --help or --version: end with this status
};
// Parses the command line; --help and --version print and set exit_now.
options parse_options(int argc, char** argv);
void print_help();

// ---------------------------------------------------------------- the data read
// Where a road point lies on the ellipsoid, in fixed point: 1e-7 degrees,
// as OpenStreetMap stores it (its points are kept exactly, and so is any
// source's point given to 7 decimals or fewer; a finer one is rounded to
// within 6 mm). Eight bytes a point, not sixteen.
struct location {
  int32_t lon_e7 = 0, lat_e7 = 0;
  double lon() const { return lon_e7 / 1e7; }
  double lat() const { return lat_e7 / 1e7; }
  static location of(double lon, double lat) {
    return {static_cast<int32_t>(std::lround(lon * 1e7)), static_cast<int32_t>(std::lround(lat * 1e7))};
  }
};
// A road point in projected metres, set by project_all.
struct vertex {
  double x = 0, y = 0;
};
// A road as read: its vertices are source_data::way_vertices from `first`
// on, `count` of them (at least two), so that a way holds no storage of
// its own.
struct way {
  uint64_t first = 0;
  uint32_t count = 0;
  uint8_t kind = 0;
  int8_t direction = 0;  // 0 both ways, +1 along the vertices, -1 against them
  uint32_t name = 0;     // index into data::strings (0 = none)
  uint32_t ref = 0;
  float speed = 0;         // km/h from a speed field, 0 = none
  float duration_min = 0;  // a ferry's crossing time from its duration tag, minutes (0: none)
};
struct place {
  std::string name;        // UTF-8
  std::string kind;        // city, town, ... as the source says it
  std::string short_name;  // UTF-8, a shorter form the source gives ("" none)
  int64_t population = 0;  // 0: not known
  double lon = 0, lat = 0, x = 0, y = 0;
};
// A point of a border line: as read, then projected.
struct border_point {
  double lon = 0, lat = 0;  // degrees, WGS 84
  double x = 0, y = 0;      // projected metres, set by project_all
};
struct line {
  std::vector<border_point> points;
};
struct read_stats {
  uint64_t features = 0;          // features or ways looked at
  uint64_t ways = 0;              // kept as roads
  uint64_t skipped_geometry = 0;  // not a line (roads) / unusable
  uint64_t skipped_access = 0;    // closed to cars
  std::map<std::string, uint64_t> unmapped_classes;
  uint64_t missing_vertices = 0;  // OSM ways with nodes not in the file
  uint64_t zero_length = 0;       // lines whose points all coincide
  uint64_t outside = 0;           // road points outside --bbox or --polygon
};
// What one source gave, for the summary.
struct source_count {
  std::string name;      // base name of the file
  std::string role;      // "roads", "places" or "border"
  uint64_t items = 0;    // roads, places or lines taken from it
  uint64_t one_way = 0;  // roads among them that are one-way
  uint64_t points = 0;   // point features of a roads source (no lines)
  bool osm = false;      // read with libosmium
};
struct source_data {
  // Every road vertex read, where it lies (until the ways are measured:
  // then it is let go) and, from project_all on, projected.
  std::vector<location> locations;
  std::vector<vertex> vertices;
  std::vector<way> ways;
  std::vector<uint32_t> way_vertices;  // the vertices of all ways (way::first)
  std::vector<place> places;
  std::vector<line> border;
  // The metres from each vertex of a way to the next, measured once on the
  // ellipsoid (measure_ways): way w's step k, from its vertex k to k + 1,
  // is steps[first_step[w] + k].
  std::vector<double> steps;
  std::vector<uint64_t> first_step;
  std::vector<std::string> strings{""};
  std::map<std::string, uint32_t> string_index;
  read_stats stats;
  std::vector<std::string> sources;      // base names, for the sidecar
  std::vector<source_count> counts;      // one per source, in the order read
  std::vector<std::string> attribution;  // collected from the sources
  bool osm_input = false;
  uint32_t intern(const std::string& s);
  // The vertices of a way.
  std::span<const uint32_t> vertices_of(const way& w) const {
    return {way_vertices.data() + w.first, w.count};
  }
  std::span<const uint32_t> vertices_of(uint32_t w) const { return vertices_of(ways[w]); }
  std::span<uint32_t> vertices_of(const way& w) { return {way_vertices.data() + w.first, w.count}; }
  // A way with these vertices (two or more) after the ways read.
  void add_way(way w, std::span<const uint32_t> vertices);
  // Gives way `w` these vertices instead: they go after all others, its old
  // ones are left unused.
  void set_vertices(way& w, std::span<const uint32_t> vertices);
};

// Reads every input, place and border source; fails when no road is left.
source_data read_sources(const options& opt);
// Refuses inputs that do not exist, may not be read or are no files.
void check_inputs(const options& opt);
bool is_osm_file(const std::string& path);
// What an OpenStreetMap file is read for: roads (with the place nodes,
// boundaries and coastlines that the options take from road inputs), or
// only places (--places), or only border lines (--border).
enum class osm_role { roads, places, border };
void read_osm(const options& opt, const std::string& path, osm_role role, source_data& d,
              source_count& count);
// Sources that GDAL reads: see gdal.h.

// ---------------------------------------------------------------- projection
struct projection {
  std::string definition;   // what PROJ was given for the target
  std::string description;  // human-readable
  double centre_lon = 0, centre_lat = 0;
  // The CRS as the links' FlatGeobuf records it, from PROJ: its name
  // ("unknown" for the importer's own transverse Mercator), its authority
  // and code where it has an id (empty otherwise), its WKT2 2019 on one line.
  std::string crs_name, crs_org, crs_code, crs_wkt;
};
// Chooses the target projection and fills x, y of every vertex, place and border point.
projection project_all(const options& opt, source_data& d);
// Geodesic distance in metres on the WGS 84 ellipsoid.
double geodesic_metres(double lon1, double lat1, double lon2, double lat2);

// ---------------------------------------------------------------- the network
// Nodes and links as the files store them: nodes_file_record and
// stored_link (network/files.h).
struct net_place {
  std::string record;  // 26 Latin-1 bytes
  uint16_t x = 0, y = 0;
};
struct net_border {
  uint16_t x1, y1, x2, y2;
};
// A named place the importer read that lies within the network, labelled
// or not, for the sidecar (the query finds nodes by these names).
struct named_place {
  std::string name, short_name;  // UTF-8
  std::string kind;              // city, town, village, suburb, ... or "administrative"
  int64_t population = 0;
  uint32_t node = 0;  // nearest node, 1-based
  bool labelled = false;
};
// Projected metres.
struct point_m {
  double x, y;
};
struct network {
  std::vector<nodes_file_record> nodes;
  std::vector<stored_link> links;
  std::vector<std::string> place_records;  // PLACES, 26 bytes each
  std::vector<net_place> place_list;
  std::vector<net_border> border;
  int speed[kind_count + 1] = {};
  int distance_factor = 1;            // parameter line 7: distance unit in tens of metres
  int coordinate_factor = 100;        // parameter line 8: 100 shows metres, 10 tens, 1 hundreds
  double offset_x = 0, offset_y = 0;  // metres subtracted before dividing by 100
  std::vector<named_place> named_places;
  std::vector<point_m> node_position_m;  // where each node really lies (it may sit a cell or two away)
  // The source geometry of every link in LINKS order, from its first node
  // to its second (not yet simplified).
  std::vector<std::vector<point_m>> link_geometry;
  // The road of every link in LINKS order, for the lines file: its name and
  // ref as the source gives them and its kind's name ("" where there is none).
  struct road {
    std::string name, ref, kind;
  };
  std::vector<road> link_roads;
  // Summary.
  double tolerance = 0;
  std::vector<std::string> notes;  // what was changed to fit
  uint64_t links_per_kind[kind_count + 1] = {};
  double km_per_kind[kind_count + 1] = {};
  double longest_path_m = 0, longest_time_min = 0;
  uint64_t places_offered = 0, places_hidden = 0;
  // Why places were not labelled: a larger place's label in the way, cut at
  // the edge of the first view, the same place from two sources, not a
  // settlement, beyond --max-places.
  uint64_t places_overlap = 0, places_edge = 0, places_twice = 0, places_not_settlement = 0,
           places_beyond_max = 0;
  uint64_t places_near_larger = 0;           // within the label's reach of a larger place left out
  std::vector<uint32_t> largest_unlabelled;  // into named_places: settlements, most important first
  uint64_t self_loops = 0, small_components = 0, split_links = 0, cut_off = 0;
  // Car ferries: landings joined to a road nearby, ferries that reach no
  // two roads, and those in the network ("name (km)").
  uint64_t ferries_joined = 0, ferries_left_out = 0;
  std::vector<std::string> ferries_kept;
  // The nodes' places on the 100 m cells: nodes merged into junctions,
  // nodes moved to a free cell, shape points dropped, and the largest and
  // mean distance of a node (merged ones too) from its true place.
  uint64_t merged_nodes = 0, junctions = 0, moved_nodes = 0, dropped_shape_nodes = 0;
  double largest_distance_m = 0, mean_distance_m = 0;
  // The largest part in which every node reaches every other, before
  // --strongly-connected (nodes), and the nodes before it was applied.
  uint64_t strong_nodes = 0, nodes_before_strong = 0;
};
network build_network(const options& opt, source_data& d, const projection& proj);

// ---------------------------------------------------------------- names
// UTF-8 to Latin-1, characters outside it transliterated (or '?');
// control characters become blanks.
std::string to_latin1(const std::string& utf8);
// Pads or cuts a Latin-1 text to exactly n bytes.
std::string fit(const std::string& latin1, size_t n);

// ---------------------------------------------------------------- output
// Refuses an output directory that cannot be written or replaced.
void check_output(const options& opt);
// NAME.lines.fgb, the longest name among the files of a network.
std::string lines_file_name(const options& opt);
void write_network(const options& opt, const network& net, const source_data& d, const projection& proj);
// The lock of the output directory: the writers make their files under it,
// and the signal thread takes it for good before it removes the temporary
// directory (replace.cpp).
std::mutex& output_directory_lock();
// A file written with stdio; any failure, the close's included, ends the run
// with a message naming the file. It is made under output_directory_lock().
class output_file {
 public:
  explicit output_file(const std::string& path);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();
  void put(const void* data, size_t n);
  void put(const std::string& s) { put(s.data(), s.size()); }
  void close();

 private:
  std::string path_;
  FILE* f_;
};

// ---------------------------------------------------------------- replace
// SIGINT and SIGTERM remove the temporary directory and end with 128 + signal.
void install_signal_handlers();
// Checks, before anything is read, that every name the import writes fits
// the file system where the output goes: the output directory's own name,
// and the longest file in the temporary directory and in the output. A
// NAME given with --name that does not fit is refused, as is a DIR (status
// 2); a default NAME is shortened to fit (options::name_shortened_from).
void check_output_names(options& opt, bool name_given);
// Cleans up after an interrupted earlier run of the same output: unfinished
// networks are removed, a network moved aside is put back when the output
// is missing. Returns what was done, for the summary.
std::vector<std::string> recover_interrupted_runs(const options& opt);
// The temporary directory beside the output, with a short name.
std::string make_temporary_output(const options& opt);
// Swaps the written directory into place (in one step where the file
// system can) and removes the old network.
void move_into_place(const std::string& temporary);
// Removes the temporary directory, if any (after a failure).
void discard_temporary_output();

// ---------------------------------------------------------------- progress
// A progress bar on standard error, shown only when it is a terminal.
class progress_bar {
 public:
  progress_bar(const options& opt, const char* phase, uint64_t total);
  ~progress_bar();
  void update(uint64_t done);
  void done();

 private:
  bool active_;
  const char* phase_;
  uint64_t total_;
  int shown_ = -1;
};

}  // namespace importer
