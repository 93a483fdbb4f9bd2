// quorvel-query's parts: opening the network, naming nodes, the three
// commands and their output.
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

enum class query_format { text, json, geojson, csv };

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
};

// Reads the parameter file and loads the network, the PLACES file and the place
// list with the planner's own loaders; their messages go to standard error.
void query_open_network(const std::string& parameter_file);
// A node number, or a place name (see query_resolve_name).
uint16_t query_resolve_node(const std::string& text);
// A name of the place list, of the sidecar's places or of the PLACES file,
// matched without regard to case and accents; an unknown or ambiguous name
// ends the program with status 1 and a list of candidates.
uint16_t query_resolve_name(const std::string& text);
// `text` without the blanks at either end.
std::string query_trim(const std::string& text);
// The PLACES record of a node, blanks trimmed ("" when it has none).
std::string query_node_name(uint16_t node);
// PLACES record `record` (1-based) as stored, 26 Latin-1 characters; "" for 0.
std::string query_places_record(uint16_t record);
// Closes the links between each pair, as the Block command does.
void query_apply_blocks(const std::vector<query_block>& blocks);

int query_route(const query_options& options, const std::vector<uint16_t>& stops);
int query_search(const query_options& options, uint16_t from);
int query_info(const query_options& options);
int query_isochrones(const query_options& options, const std::vector<uint16_t>& origins);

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

// isochrones --bands (bands.cpp).
// "5,10,20,40": positive and increasing, else a usage error.
std::vector<double> query_parse_bands(const std::string& text);
// The band (1 = the first) of a node's search value, 0 beyond the last band.
int query_band_of(int64_t value, bool by_time, const std::vector<double>& bands);
// One GeoJSON Feature per band: the union of its links' and nodes' buffers,
// without what nearer bands cover. `band` holds each node's band (0: none).
nlohmann::ordered_json query_band_features(const std::vector<int>& band, const query_options& options);
