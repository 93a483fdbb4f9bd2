// quorvel-query's parts: opening the network, naming places (nodes, names
// and positions), the commands and their output. quorvel-serve answers
// through the same functions: every command writes its answer into a
// string, and every fault is a tool_error, so that one process can answer
// many questions, several at once (see query_prepare and
// query_thread_search_state).
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "tool.h"

enum class query_format { text, json, geojson, csv, gpx };

struct query_block {
  uint16_t a = 0;
  uint16_t b = 0;
};

struct query_options {
  query_format format = query_format::text;
  bool format_given = false;
  bool by_time = false;
  bool by_given = false;
  std::vector<query_block> blocks;
  // isochrones --bands: upper limits in minutes (--by time) or kilometres
  // (--by distance), increasing; empty: the planner's bands.
  std::vector<double> bands;
  double buffer_m = 200.0;  // --buffer: metres around a band's links
  int count = 1;            // nearest --count
  bool steps = false;       // route --steps
  // matrix --from and --to (--to empty: all pairs of --from), as given.
  std::vector<std::string> from, to;
  int64_t max_cells = 1000000;  // matrix --max-cells
  unsigned threads = 0;         // matrix: threads for the sources (0: one a core)
  std::string output_file;      // -o: the answer goes there instead of standard output
};

// A place of a question: a node given by number, by name or by position.
struct query_place {
  std::string given;        // as typed
  uint16_t node = 0;        // the node it stands for
  std::string name;         // the name to show: the place's when found by a place's name, else the node's
  bool position = false;    // given as LON,LAT
  double lon = 0, lat = 0;  // the position given
  double snap_m = 0;        // how far the node lies from that position (metres in the projection)
};

// What a command answers: the text to write, with its kind.
struct query_answer {
  std::string body;
  const char* content_type = "text/plain; charset=utf-8";
};

// A question over a limit (matrix --max-cells): a usage error on the
// command line, 413 from the server.
struct query_limit_error : tool_error {
  explicit query_limit_error(const std::string& message) : tool_error(message, tool_status_usage) {}
};

// One leg of a trip as the planner plans it.
struct query_leg {
  query_place from, to;
  int64_t distance = 0, time = 0;                 // the leg's work-record figures
  int64_t trip_distance = 0, trip_time = 0;       // the trip's up to the end of this leg
  std::string leg_figures, trip_figures;          // as the planner's bar shows them
  std::vector<uint16_t> nodes;                    // from `from` to `to`
  std::vector<uint16_t> links;                    // links[k] joins nodes[k] and nodes[k + 1]
  std::vector<int64_t> link_distance, link_time;  // what links[k] adds to the leg
};
// Plans a trip FROM TO [VIA ...]: FROM, every VIA in turn, then TO; an
// unreachable leg is a failure.
std::vector<query_leg> query_plan(const std::vector<query_place>& given);

// Directions: a step is a run of links of one road (the same name, or the
// same ref where the name is empty), with the turn onto it; each leg ends
// with an arrive step.
struct query_step {
  std::string type;  // depart, turn or arrive
  std::string turn;  // straight, slight left, ..., u-turn; "" for depart and arrive
  std::string name, ref, kind;
  uint16_t node = 0;  // where the step starts (arrive: the place reached)
  std::string node_name;
  int64_t distance = 0, time = 0;  // network units
};
std::vector<query_step> query_steps(const std::vector<query_leg>& legs);
// The turn for a change of bearing in degrees (-180 to 180, positive to the right).
const char* query_turn_name(double change);
std::string query_steps_text(const std::vector<query_step>& steps);
nlohmann::ordered_json query_steps_json(const std::vector<query_step>& steps);
// The trip as a GPX 1.1 track with its places as waypoints, written by GDAL.
query_answer query_route_gpx(const std::vector<query_leg>& legs, const query_options& options);
// matrix --from/--to: places separated by ';', or with `files` "@FILE", one
// place a line (UTF-8). An empty list or item is a usage error.
std::vector<std::string> query_parse_list(const std::string& option, const std::string& text, bool files);
// The cells of a matrix, source-major: network distance and time, -1 where
// the destination cannot be reached. `threads` 0: one a core.
struct query_matrix_cells {
  std::vector<int64_t> distance, time;
};
query_matrix_cells query_matrix_search(const std::vector<uint16_t>& sources,
                                       const std::vector<uint16_t>& destinations, unsigned threads);
// A JSON document as the answers write it, on one line with a line end;
// bytes of texts that are not UTF-8 (a name as given) become U+FFFD.
std::string query_json_text(const nlohmann::ordered_json& document);
// A field of CSV, quoted where it must be.
std::string query_csv_field(const std::string& text);

// Reads the parameter file and loads the network, the PLACES file and the place
// list with the planner's own loaders; their messages go to standard error.
void query_open_network(const std::string& parameter_file);
// Everything the commands read besides the network, made once: the
// PLACES records, the names, the line file, the projection and the
// spatial index of the nodes. quorvel-serve calls it before it answers,
// so that the answering threads only read; the command line has each
// part made when it is first needed.
void query_prepare();
// A node number, a LON,LAT position or a place name (see query_resolve_name);
// a malformed position is a usage error, an unknown name a failure.
query_place query_resolve_place(const std::string& text);
uint16_t query_resolve_node(const std::string& text);
// A name of the place list, of the sidecar's places or of the PLACES file,
// matched without regard to case and accents; an unknown or ambiguous name
// ends the program with status 1 and a list of candidates.
// `name`, when given, receives the name to show: the place's own for a
// place, the node's for a node's name.
uint16_t query_resolve_name(const std::string& text, std::string* name = nullptr);
// The names that query_resolve_name matches, gathered once.
void query_prepare_names();
// `text` without the blanks at either end.
std::string query_trim(const std::string& text);
// The name of a node as UTF-8: its PLACES record, blanks trimmed ("" when it
// has none), with the road names whole where the record cut them and the
// line file holds them.
std::string query_node_name(uint16_t node);
// PLACES record `record` (1-based) as stored, 26 Latin-1 characters; "" for 0.
std::string query_places_record(uint16_t record);
// "A-B": two node numbers (1 to 65535); false for anything else.
bool query_parse_block(const std::string& text, query_block* block);
// Closes the links between each pair, as the Block command does.
void query_apply_blocks(const std::vector<query_block>& blocks);

// The commands. Each runs its searches on the calling thread's search state
// and returns its answer; a question without an answer is a tool_error.
query_answer query_route(const query_options& options, const std::vector<query_place>& stops);
query_answer query_search(const query_options& options, const query_place& from);
query_answer query_info(const query_options& options);
query_answer query_isochrones(const query_options& options, const std::vector<query_place>& origins);
query_answer query_nearest(const query_options& options, const std::string& at);
query_answer query_matrix(const query_options& options);

// Checks what belongs to which command (usage errors), before anything is
// loaded.
void query_check_command(const std::string& command, const std::vector<std::string>& places,
                         const query_options& options);
// Runs a command by its name with its places, as the command line and the
// server ask: route, search, info, isochrones, nearest or matrix (checked
// as query_check_command does).
query_answer query_run(const std::string& command, const std::vector<std::string>& places,
                       const query_options& options);

// The search state of the calling thread: the planner's main thread has
// the planner's own; any other thread gets work records and a candidate
// table of its own here, before its first search, kept until it ends.
void query_thread_search_state();
// One full search from `from` on the calling thread's state, as the planner
// runs it outside the Route command.
void query_search_from(uint16_t from);
// A network distance in metres and a network time in seconds, as the
// planner's bar counts them (distance_factor).
int64_t query_distance_m(int64_t distance);
double query_time_s(int64_t time);
// A place as JSON members: node, name, and lon/lat (or x/y) of the node.
void query_place_members(nlohmann::ordered_json& object, const std::string& prefix, const query_place& place);

// The sidecar named on parameter line 11, read once: an empty object when the
// line names none or the file is not there; a file that is not a JSON object
// ends the run.
const nlohmann::json& query_sidecar();
std::string query_sidecar_name();
// The network's projection as the sidecar records it (under "projection", or
// at its top level); "" when it records none.
std::string query_sidecar_crs();

// A position: network coordinates, the projection's metres, or longitude and
// latitude.
struct query_xy {
  double x = 0, y = 0;
};
// Reads the sidecar's projection and coordinates (once); a sidecar that cannot
// be read or a projection that cannot be used ends the run.
void query_geo_open();
// Whether the output is in longitude and latitude (the sidecar names the
// network's projection); else it is in network coordinates.
bool query_geo_projected();
std::string query_geo_crs_name();
// Network coordinates to the projection's metres (offset + unit), and such
// metres to the output's coordinates: longitude and latitude with a
// projection, network coordinates without.
query_xy query_geo_metres(double x, double y);
query_xy query_geo_output(query_xy metres);
// The output's coordinates of such metres as they are written: longitude and
// latitude to seven decimals (about a centimetre), network coordinates to
// hundredths.
query_xy query_geo_output_rounded(query_xy metres);
// Such a position in GeoJSON; whole network coordinates as whole numbers.
nlohmann::ordered_json query_position_json(query_xy metres);
// Longitude and latitude to the projection's metres (needs the projection).
query_xy query_geo_from_lon_lat(double lon, double lat);

// The spatial index of the nodes' true positions (snap.cpp).
// Builds the index over `points` (point i is node i + 1); query_nearest_points
// gives the `count` nearest to (x, y), nearest first, ties by node number,
// with their distances.
struct query_near {
  uint16_t node;
  double distance;
};
void query_index_points(const std::vector<query_xy>& points);
std::vector<query_near> query_nearest_points(query_xy at, int count);
// How far a point lies outside the indexed points' extent (0 inside).
double query_extent_distance_m(query_xy at);
// "LON,LAT" parsed: true with the degrees; false when the text is no
// position (a node number or a name). A text that looks like a position
// but is not one (nan, 1e999, a lone decimal number, three numbers) is a
// usage error.
bool query_parse_position(const std::string& text, double* lon, double* lat);
// The `count` nodes nearest to a position given in degrees; a position
// outside the network by more than 1 km, or a network without a projection,
// is a usage error that names `text`.
std::vector<query_near> query_nearest_nodes(const std::string& text, double lon, double lat, int count);

// GDAL registered, its messages kept for the query's own (once).
void query_gdal_start();
// GDAL's last message as " (message)", "" when it has none.
std::string query_gdal_message();
// The links' lines of the sidecar's line file (lines.cpp), in metres.
// The line of link `link` (1-based, LINKS order) from its first node to its
// second; nullptr when the file gives none.
const std::vector<query_xy>* query_link_line(uint16_t link);
// Where a node lies: where its links' lines meet it, else its position.
query_xy query_node_metres(uint16_t node);
// The link by which the last search reached `to` from its predecessor `from`
// (1-based; 0 when no link joins them).
uint16_t query_link_between(uint16_t from, uint16_t to);
// The path through `nodes` over `links` (links[k] joins nodes[k] and
// nodes[k + 1]) along the links' lines, no point twice in a row.
std::vector<query_xy> query_path_metres(const std::vector<uint16_t>& nodes,
                                        const std::vector<uint16_t>& links);
// The road of a link as the line file gives it (name, ref and the kind's
// name; all "" for files without these columns).
struct query_road {
  std::string name, ref, kind;
};
const query_road& query_link_road(uint16_t link);
// Whether the line file has the road columns.
bool query_lines_have_roads();

// isochrones --bands (bands.cpp).
// "5,10,20,40": positive and increasing, else a usage error.
std::vector<double> query_parse_bands(const std::string& text);
// The band (1 = the first) of a node's search value, 0 beyond the last band.
int query_band_of(int64_t value, bool by_time, const std::vector<double>& bands);
// One GeoJSON Feature per band: the union of its links' and nodes' buffers,
// without what nearer bands cover. `band` holds each node's band (0: none).
nlohmann::ordered_json query_band_features(const std::vector<int>& band, const query_options& options);
